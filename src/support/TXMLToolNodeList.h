#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dokarscan::support {

class TXMLTool;

// The children of one node as names, with a cursor: "@" + name for attributes
// first, then child elements and processing instructions in document order, the
// second and later of a name written name[1], name[2], ... A list outlives changes
// of its tool's document (it then shows what was there when it was made).
class TXMLToolNodeList {
public:
    // Whether a path finds an attribute in the tool's document; false once the tool is gone.
    using AttributeTest = std::function<bool(const std::string& path)>;

    TXMLToolNodeList(AttributeTest isAttribute, std::string basePath);

    // The path the list was made for, ending with "/".
    const std::string& BasePath() const { return basePath_; }
    const std::vector<std::string>& Strings() const { return names_; }
    std::size_t Count() const { return names_.size(); }
    int Index() const { return index_; }

    // False when empty; else the cursor goes to the first entry.
    bool First();
    // False when empty or at the last entry; else the cursor moves on.
    bool Next();
    bool IsEmpty() const { return names_.empty(); }
    bool HasCurrent() const { return index_ >= 0 && static_cast<std::size_t>(index_) < names_.size(); }
    // The entry under the cursor, and the base path followed by it; empty without one.
    std::string CurrentName() const;
    std::string CurrentPath() const;
    // Whether CurrentPath finds an attribute in the tool's document.
    bool CurrentIsAttribute() const;

private:
    friend class TXMLTool;
    void fill(std::vector<std::string> names);

    AttributeTest isAttribute_;
    std::string basePath_;
    std::vector<std::string> names_;
    int index_ = -1;
};

}  // namespace dokarscan::support
