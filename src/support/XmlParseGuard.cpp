#include "support/XmlParseGuard.h"

#include <libxml/SAX2.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <utility>

#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

XmlParseGuard& guardOf(void* ctx) { return *static_cast<XmlParseGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

}  // namespace

void XmlParseGuard::attach(xmlParserCtxtPtr ctxt) {
    ctxt->_private = this;
    ctxt->sax->startDocument = &XmlParseGuard::startDocument;
    ctxt->sax->startElementNs = &XmlParseGuard::startElement;
    ctxt->sax->attributeDecl = &XmlParseGuard::attributeDecl;
    ctxt->sax->entityDecl = &XmlParseGuard::entityDecl;
}

std::string XmlParseGuard::tooMany() {
    return "an element of the XML document has more than " + std::to_string(kMaxAttributes) + " attributes";
}

void XmlParseGuard::refuse(xmlParserCtxtPtr ctxt, std::string why) {
    if (refusal_.empty()) refusal_ = std::move(why);
    xmlStopParser(ctxt);
}

void XmlParseGuard::startDocument(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    XmlParseGuard& guard = guardOf(ctx);
    // The encoding is known now: the start tags are counted in the text the
    // parser will read, before it reads any of them.
    const xmlCharEncodingHandler* decoder =
        ctxt->input && ctxt->input->buf ? ctxt->input->buf->encoder : nullptr;
    const std::string encoding = decoder && decoder->name ? decoder->name : "UTF-8";
    std::size_t most = 0;
    if (encoding == "UTF-8") {
        most = mostAttributes(guard.bytes_);
    } else {
        try {
            most = mostAttributes(TextCodec::convert(guard.bytes_, encoding, "UTF-8", true));
        } catch (const std::exception&) {
            guard.refuse(ctxt, "the XML document's encoding \"" + encoding + "\" cannot be read");
            return;
        }
    }
    if (most > kMaxAttributes) {
        guard.refuse(ctxt, tooMany());
        return;
    }
    xmlSAX2StartDocument(ctx);
}

void XmlParseGuard::startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                                 int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                                 const xmlChar** attributes) {
    // The attributes counted here include the defaulted ones.
    if (static_cast<std::size_t>(nbAttributes) + static_cast<std::size_t>(nbNamespaces) > kMaxAttributes) {
        guardOf(ctx).refuse(static_cast<xmlParserCtxtPtr>(ctx), tooMany());
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                          attributes);
}

void XmlParseGuard::attributeDecl(void* ctx, const xmlChar* elem, const xmlChar* fullname, int type, int def,
                                  const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    XmlParseGuard& guard = guardOf(ctx);
    if (++guard.declared_[str(elem)] > kMaxAttributes) {
        xmlFreeEnumeration(tree);
        guard.refuse(static_cast<xmlParserCtxtPtr>(ctx), tooMany());
        return;
    }
    xmlSAX2AttributeDecl(ctx, elem, fullname, type, def, defaultValue, tree);
}

void XmlParseGuard::entityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId,
                               const xmlChar* systemId, xmlChar* content) {
    XmlParseGuard& guard = guardOf(ctx);
    const std::string text = str(content);
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY) {
        // The text of an entity is parsed where it is used: its start tags count as the document's.
        if (mostAttributes(text) > kMaxAttributes) {
            guard.refuse(static_cast<xmlParserCtxtPtr>(ctx), tooMany());
            return;
        }
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

std::size_t XmlParseGuard::mostAttributes(std::string_view xml) {
    std::size_t most = 0;
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
        ++i;
        if (xml.substr(i, 3) == "!--" || xml.substr(i, 8) == "![CDATA[") {
            i = xml.find(xml[i + 1] == '-' ? "-->" : "]]>", i);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (i < xml.size() && (xml[i] == '!' || xml[i] == '?' || xml[i] == '/')) continue;
        std::size_t n = 0;
        char quote = 0;
        for (; i < xml.size(); ++i) {
            const char c = xml[i];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                ++n;
            } else if (c == '>') {
                break;
            }
        }
        most = std::max(most, n);
    }
    return most;
}

}  // namespace dokarscan::support
