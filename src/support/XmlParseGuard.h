#pragma once

#include <libxml/parser.h>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace dokarscan::support {

// Watches one parse of libxml2 from inside. The parser's cost grows with the
// square of an element's attributes, and a real document has a handful per
// element; so an element of more than kMaxAttributes is refused, however it
// gets them: written in the document in any encoding the parser decodes,
// declared as defaults, or written in the text of an entity. Each road is
// stopped before the parser builds the element. The guard also keeps the
// document's entity declarations, to say what the parser refused of them.
class XmlParseGuard {
public:
    static constexpr std::size_t kMaxAttributes = 1000;

    // `bytes` is the whole document and outlives the guard.
    explicit XmlParseGuard(std::string_view bytes) : bytes_(bytes) {}
    XmlParseGuard(const XmlParseGuard&) = delete;
    XmlParseGuard& operator=(const XmlParseGuard&) = delete;

    // Hooks the guard into `ctxt`'s handlers; the guard outlives the parse.
    void attach(xmlParserCtxtPtr ctxt);
    // Why the guard stopped the parser; empty when it did not.
    const std::string& refusal() const { return refusal_; }
    // What the parser's "entity loop" stands for in this document: entities
    // that refer to themselves, a chain nested too deeply, or entities that
    // expand too much.
    std::string entityFailure() const;

    // The most attributes a start tag of the UTF-8 text holds, counted by
    // their "=" outside quotes; comments and character data are passed over.
    static std::size_t mostAttributes(std::string_view xml);

    // The depth of entity nesting the parser follows.
    static constexpr int kMaxEntityDepth = 40;
    static constexpr const char* kTooDeep = "the entities of the XML document nest too deeply";

private:
    static void startDocument(void* ctx);
    static void startElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                             const xmlChar** attributes);
    static void attributeDecl(void* ctx, const xmlChar* elem, const xmlChar* fullname, int type, int def,
                              const xmlChar* defaultValue, xmlEnumerationPtr tree);
    static void entityDecl(void* ctx, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                           xmlChar* content);
    void refuse(xmlParserCtxtPtr ctxt, std::string why);
    static std::string tooMany();

    std::string_view bytes_;
    std::string refusal_;
    std::map<std::string, std::size_t> declared_;  // attributes declared per element
    std::map<std::string, std::string> entities_;  // "&name" or "%name" to its text
};

}  // namespace dokarscan::support
