#pragma once

#include <libxml/tree.h>

#include <string>

namespace dokarscan::support {

// A node that a TXMLTool path found: the document, an element, an attribute, or a
// namespace declaration (addressed as the attribute "xmlns" or "xmlns:p"). It stays
// valid until its tool is cleared, loaded anew or destroyed.
class TXMLToolNode {
public:
    TXMLToolNode() = default;
    explicit TXMLToolNode(xmlNodePtr node) : node_(node) {}
    explicit TXMLToolNode(xmlNsPtr declaration) : ns_(declaration) {}

    explicit operator bool() const { return node_ || ns_; }
    bool IsAttribute() const { return ns_ || (node_ && node_->type == XML_ATTRIBUTE_NODE); }
    bool IsElement() const { return node_ && node_->type == XML_ELEMENT_NODE; }
    // The name with its namespace prefix, as a path step names it.
    std::string Name() const;
    // An element's text, an attribute's value, a declaration's namespace address.
    std::string Text() const;

    xmlNodePtr Raw() const { return node_; }
    xmlNsPtr Declaration() const { return ns_; }

private:
    xmlNodePtr node_ = nullptr;
    xmlNsPtr ns_ = nullptr;
};

}  // namespace dokarscan::support
