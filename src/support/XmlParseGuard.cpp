/*
 * Guards a libxml2 parse by replacing four SAX callbacks: each runs its check first and either
 * refuses, stopping the parser and keeping the first reason, or passes on to the standard SAX2
 * handler. Attribute counts are limited three ways: by scanning the whole text at document start,
 * per element as it is parsed, and per element name in attribute declarations. Internal entity
 * texts are scanned and recorded so entityFailure can later measure nesting depth and expanded
 * length. attach has to run on the context before parsing, and the guard has to outlive the parse,
 * since the context's _private points at it.
 */
#include "support/XmlParseGuard.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

// The context's _private, set by attach, leads each static callback back to its guard.
XmlParseGuard& guardOf(void* ctx) { return *static_cast<XmlParseGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }

// The entities a text refers to ("&name" or "%name"), character references aside.
std::vector<std::string> referencesOf(const std::string& text) {
    std::vector<std::string> refs;
    // Each & or % up to the next ';' is taken as a name unless the name holds a blank, quote or
    // markup sign; "&#38;" and "&;" are skipped. Example: "a &x; %y; & z;" gives "&x" and "%y".
    for (std::size_t i = text.find_first_of("&%"); i != std::string::npos; i = text.find_first_of("&%", i + 1)) {
        const std::size_t end = text.find(';', i + 1);
        if (end == std::string::npos || end == i + 1 || text[i + 1] == '#') continue;
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name.find_first_of(" \t\r\n&%<>\"'") == std::string::npos) refs.push_back(text[i] + name);
    }
    return refs;
}

// Keys keep their sign, so "&x" is shown as "&x;".
std::string shown(const std::string& key) { return "\"" + key + ";\""; }

}  // namespace

void XmlParseGuard::attach(xmlParserCtxtPtr ctxt) {
    // Only these four handlers are replaced; the rest stay as the context set them.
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
    // Only the first reason is kept; a refusal after that still stops the parser but keeps the
    // earlier text.
    if (refusal_.empty()) refusal_ = std::move(why);
    xmlStopParser(ctxt);
}

void XmlParseGuard::startDocument(void* ctx) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    XmlParseGuard& guard = guardOf(ctx);
    // The encoding is known now: the start tags are counted in the text the
    // parser will read, before it reads any of them.
    const xmlCharEncodingHandler* decoder = ctxt->input && ctxt->input->buf ? ctxt->input->buf->encoder : nullptr;
    const std::string encoding = decoder && decoder->name ? decoder->name : "UTF-8";
    std::size_t most = 0;
    if (encoding == "UTF-8") {
        most = mostAttributes(guard.bytes_);
    } else {
        try {
            // Lossy, so bytes that do not convert become "?" instead of failing; an encoding name
            // iconv does not know still throws and refuses.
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
    // On refusal the standard start handler is skipped, so no document is begun.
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
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
}

void XmlParseGuard::attributeDecl(void* ctx, const xmlChar* elem, const xmlChar* fullname, int type, int def,
                                  const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    XmlParseGuard& guard = guardOf(ctx);
    // declared_ counts declarations per element name across the whole DTD, so repeated
    // declarations for one element add up.
    if (++guard.declared_[str(elem)] > kMaxAttributes) {
        // The handler owns the enumeration tree; when it is not passed on it has to be freed here.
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
    // Only internal entities carry their text here; external ones pass through unrecorded.
    if (type == XML_INTERNAL_GENERAL_ENTITY || type == XML_INTERNAL_PARAMETER_ENTITY) {
        // The text of an entity is parsed where it is used: its start tags count as the document's.
        if (mostAttributes(text) > kMaxAttributes) {
            guard.refuse(static_cast<xmlParserCtxtPtr>(ctx), tooMany());
            return;
        }
        // The & or % sign keeps a general and a parameter entity of the same name apart.
        std::string key(1, type == XML_INTERNAL_GENERAL_ENTITY ? '&' : '%');
        key += str(name);
        guard.entities_.try_emplace(key, text);  // the first declaration binds
    }
    xmlSAX2EntityDecl(ctx, name, type, publicId, systemId, content);
}

std::size_t XmlParseGuard::mostAttributes(std::string_view xml) {
    std::size_t most = 0;
    // Counts '=' signs outside quotes in each start tag: "<a x='1' y="=">" counts 2. Comments and
    // CDATA sections are skipped whole; end tags, declarations and processing instructions count
    // nothing.
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
        ++i;
        if (xml.substr(i, 3) == "!--" || xml.substr(i, 8) == "![CDATA[") {
            // xml[i + 1] is '-' only after "!--", so it picks the closing marker; the outer loop
            // then looks for the next '<' after it.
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
        // A tag left open at the end of the text still counts what it had.
        most = std::max(most, n);
    }
    return most;
}

std::string XmlParseGuard::entityFailure() const {
    // Depth first over the declared entities: a reference back into the open
    // chain is a loop; otherwise each entity's depth and expanded length.
    struct Measured {
        int depth = 0;
        std::uint64_t length = 0;
    };
    // Lengths stop at 2^62 so repeated expansion cannot wrap a 64-bit count.
    constexpr std::uint64_t kCap = std::uint64_t(1) << 62;
    std::map<std::string, Measured> done;
    std::map<std::string, bool> open;
    struct Frame {
        std::string key;
        std::vector<std::string> refs;
        std::size_t next = 0;
        Measured m;
    };
    // Each declared entity not yet measured roots a depth-first walk kept on an explicit stack
    // rather than by recursion.
    for (const auto& [root, rootText] : entities_) {
        if (done.count(root)) continue;
        std::vector<Frame> stack{{root, referencesOf(rootText), 0, {}}};
        open[root] = true;
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.refs.size()) {
                const std::string ref = f.refs[f.next++];
                const auto declared = entities_.find(ref);
                if (declared == entities_.end()) continue;  // predefined or unknown: no nesting
                // open marks the entities on the current chain; meeting one again is a loop, as
                // when &a refers to &b and &b to &a.
                if (open[ref]) return "the entity " + shown(ref) + " of the XML document refers to itself";
                // An entity already measured is not walked again, so each is measured once however
                // often it is shared.
                if (!done.count(ref)) {
                    open[ref] = true;
                    stack.push_back({ref, referencesOf(declared->second), 0, {}});
                }
                continue;
            }
            // Its own text, each reference to a declared entity replaced by that entity's.
            Measured m;
            m.length = entities_.at(f.key).size();
            for (const std::string& ref : f.refs) {
                const auto d = done.find(ref);
                if (d == done.end()) continue;
                m.depth = std::max(m.depth, d->second.depth);
                // Each reference "&x" takes ref.size() + 1 characters in the text ("&x;") and is
                // replaced by x's expanded length. Example: "&b;&b;" (6 characters) with b
                // expanding to 1000 gives 6 - 3 + 1000 - 3 + 1000 = 2000.
                m.length = std::min(kCap, m.length - (ref.size() + 1) + d->second.length);
            }
            // An entity with no declared references has depth 1; each level of nesting adds one.
            ++m.depth;
            done[f.key] = m;
            open[f.key] = false;
            stack.pop_back();
        }
    }
    std::string deepest, largest;
    for (const auto& [key, m] : done) {
        // On ties the entity first in key order wins, since only a strictly greater value replaces
        // it.
        if (deepest.empty() || m.depth > done[deepest].depth) deepest = key;
        if (largest.empty() || m.length > done[largest].length) largest = key;
    }
    // Depth is checked before length, so an entity both too deep and too large is named for its
    // depth.
    if (!deepest.empty() && done[deepest].depth > kMaxEntityDepth)
        return std::string(kTooDeep) + " (" + shown(deepest) + " goes " + std::to_string(done[deepest].depth) +
               " levels deep, more than " + std::to_string(kMaxEntityDepth) + ")";
    // With no entity measured the message names none.
    if (largest.empty()) return "the entities of the XML document expand too much";
    return "the entities of the XML document expand too much (" + shown(largest) + " alone stands for " +
           std::to_string(done[largest].length) + " characters)";
}

}  // namespace dokarscan::support
