#pragma once

#include <libxml/tree.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/TXMLToolNode.h"
#include "support/TXMLToolNodeList.h"

namespace dokarscan::support {

// A failure raised by TXMLTool while RaiseErrors is on.
class XMLToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Addresses the nodes of an XML document by slash-separated paths:
//   "/form/item"      the first child element item of the root element form
//   "item[2]"         the third item (0-based among namesakes), relative to the current path
//   "@ver"            an attribute ("@ver[0]" is the same attribute)
//   "/a/b/../c"       is "/a/c"
//   "/form//item"     makes "/form" the current path, then reads "/form/item"
// Writing creates missing elements and attributes. While RaiseErrors is off every
// failure inside an operation is swallowed and the operation gives what it has.
// Documents are parsed without network access, DTD loading or external entities;
// the document's own entities are expanded once, within a budget, at loading.
class TXMLTool {
public:
    // An empty document (see Clear).
    TXMLTool();
    // A text that begins (trimmed) with "<xml " is loaded as XML text; anything else
    // is a file name, loaded when the file exists (else the document stays empty).
    static std::unique_ptr<TXMLTool> CreateFrom(const std::string& fileOrXml);
    ~TXMLTool();
    TXMLTool(const TXMLTool&) = delete;
    TXMLTool& operator=(const TXMLTool&) = delete;

    bool RaiseErrors() const { return raiseErrors_; }
    void SetRaiseErrors(bool on) { raiseErrors_ = on; }
    const std::string& CurrentPath() const { return currentPath_; }

    // Empties the document and the list cache and declares version "1.0", encoding
    // UTF-8, standalone "yes", tab-indented output. The current path stays.
    void Clear();
    // A missing file fails with: File "name" not exists.
    void LoadFromFile(const std::string& fileName);
    void LoadFromXML(const std::string& xml);
    // Writes the document indented, in its declared encoding (UTF-8 for a new one),
    // through a temporary file. Throws XMLToolError when it cannot be written.
    void SaveToFile(const std::string& fileName);

    // The absolute path that `path` stands for; may change the current path ("//").
    std::string ResolvePath(const std::string& path);

    bool NodeExists(const std::string& path);
    bool IsAttribute(const std::string& path);
    // The node at `path`, created with every missing element and attribute on the
    // way; an empty node when that fails.
    TXMLToolNode GetNode(const std::string& path);
    // Sets an element's text or an attribute's value, creating what is missing. For
    // "@xmlns" / "@xmlns:p" a missing declaration makes the parent element anew in
    // that namespace. Lists handed out before are dropped from the cache.
    void SetValue(const std::string& path, std::string_view value);
    void SetValue(const std::string& path, long long value);
    void SetValue(const std::string& path, const char* value) { SetValue(path, std::string_view(value)); }
    // The child names of the node at `path` as a cached list: asking again for the
    // same path (letter case aside) gives the same list with its cursor where it was.
    std::shared_ptr<TXMLToolNodeList> SelectNodes(const std::string& path);
    // Children visited to index them by name since the document was loaded or
    // cleared: a cost figure, proportional to the document when each parent is
    // indexed once.
    std::size_t IndexedChildren() const { return indexedChildren_; }

private:
    struct DocDeleter {
        void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
    };

    // Walks a resolved path; throws std::runtime_error with a plain reason.
    TXMLToolNode walk(const std::string& resolved, bool force);
    // walk, with the failure worded for the caller.
    TXMLToolNode findNode(const std::string& resolved, bool force);
    void setValue(const std::string& path, std::string_view value);
    void parse(const std::string& bytes, const std::string& url, const char* encoding);
    // The child elements of `parent` named `name`, in order; the children of a
    // parent are walked once and kept until the document changes.
    const std::vector<xmlNodePtr>& namesakes(xmlNodePtr parent, const std::string& name);
    xmlNodePtr childAt(xmlNodePtr parent, const std::string& name, int index);
    // Keeps the index in step with a child just added to `parent`.
    void indexChild(xmlNodePtr parent, xmlNodePtr child);
    // Drops the index of `node` and every element below it.
    void forgetChildren(xmlNodePtr node);

    std::unique_ptr<xmlDoc, DocDeleter> doc_;
    std::string currentPath_;
    std::map<std::string, std::shared_ptr<TXMLToolNodeList>> cache_;
    std::unordered_map<xmlNodePtr, std::unordered_map<std::string, std::vector<xmlNodePtr>>> children_;
    std::size_t indexedChildren_ = 0;
    bool raiseErrors_ = false;
    std::shared_ptr<TXMLTool*> self_;
};

}  // namespace dokarscan::support
