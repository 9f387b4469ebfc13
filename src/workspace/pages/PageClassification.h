#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::workspace {

struct TreePorts;
class TreeStorePort;
class TreeModelPort;
class TreeUi;
class TreePrompts;

// Classification of marked pages from the thumbnail menu: into a form of the
// form table chosen in the document-choice dialog, or into a new custom
// document named by the operator. It sees only the tree's ports by role.
class PageClassification {
public:
    explicit PageClassification(const TreePorts& ports);

    // Rows the document-choice dialog offers ("form id#@#description", in the
    // order of the form table): forms in the side's scope, except the form of
    // the current page.
    std::vector<std::string> offeredRows() const;

    void PM601Click();
    void PM602Click();

private:
    // The level (2 or 3) to reselect when an unclassified document is selected; 0 otherwise.
    int attachLevelToRestore() const;
    // Renumbers the source folders, rebuilds the case and shows the selection again.
    void finish(const std::vector<std::string>& marked, int attachLevel);
    // Moves the page into the folder under `name` and lists it there; `listDoc`: the
    // move also makes the document's folder and lists it in the case.
    void movePage(const std::string& page, const std::string& docDir, const std::string& name, bool listDoc);
    // The folder of document `docNo` that `page` goes to when classified into
    // form `formId`: the copy it is in already, else the case's one; a divided
    // document gets a new copy folder when it has none to add to.
    std::string classifiedDocDir(const std::string& page, const std::string& formId, const std::string& docNo,
                                 const std::filesystem::path& caseFolder) const;

    TreeStorePort& data_;
    TreeModelPort& model_;
    TreeUi& window_;
    TreePrompts& prompts_;
};

}  // namespace dokarscan::workspace
