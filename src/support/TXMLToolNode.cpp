/*
 * Gives a found node the name a path step uses and its text, reading a held namespace declaration
 * first and the libxml2 node otherwise.
 */
#include "support/TXMLToolNode.h"

namespace dokarscan::support {

namespace {
std::string str(const xmlChar* s) { return s ? reinterpret_cast<const char*>(s) : ""; }
}  // namespace

std::string TXMLToolNode::Name() const {
    // A declaration is named after the attribute that made it: prefix "p" gives "xmlns:p", no
    // prefix gives "xmlns".
    if (ns_) return ns_->prefix ? "xmlns:" + str(ns_->prefix) : "xmlns";
    if (!node_) return {};
    if (node_->type == XML_DOCUMENT_NODE) return "#document";
    if ((node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE) && node_->ns && node_->ns->prefix)
        return str(node_->ns->prefix) + ":" + str(node_->name);
    return str(node_->name);
}

std::string TXMLToolNode::Text() const {
    if (ns_) return str(ns_->href);
    if (!node_) return {};
    // xmlNodeGetContent returns a new copy (for an element, the text of all its descendants
    // joined); it is copied into the string and freed at once, and a null result becomes ""
    // through str.
    xmlChar* content = xmlNodeGetContent(node_);
    std::string text = str(content);
    xmlFree(content);
    return text;
}

}  // namespace dokarscan::support
