#pragma once

#include <string>

namespace dokarscan::workspace {

// What the file import asks of the window while it files pages.
class FileImportUi {
public:
    virtual ~FileImportUi() = default;
    // The busy panel's text (the panel is shown for the whole import).
    virtual void setBusyText(const std::string& text) = 0;
    // A new case begins: the page viewers, the thumbnail strip and the loaded page list are emptied.
    virtual void clearViewers() = 0;
    // A case node for a case the import opened, under the root; it becomes the current case node.
    virtual void addCaseNode(const std::string& caseNo) = 0;
    virtual void processEvents() = 0;
    virtual void showMessage(const std::string& text) = 0;
};

}  // namespace dokarscan::workspace
