#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"

namespace dokarscan::workspace {

class TreeUi;

// The only writer of the tree's selection. Each change is a named operation;
// one that changes the tree as well tells the window in the same call. Every
// other part reads the selection through `view()`.
class TreeSelectionOwner {
public:
    // `curCaseNo` is the control state's selected case, `caseRoot` the folder
    // of every case; both belong to the state and outlive the owner.
    TreeSelectionOwner(std::string& curCaseNo, const std::filesystem::path& caseRoot, DocTree& tree, TreeUi& ui);
    TreeSelectionOwner(const TreeSelectionOwner&) = delete;
    TreeSelectionOwner& operator=(const TreeSelectionOwner&) = delete;

    const TreeSelection& view() const { return sel_; }

    // Case root + case number + "/", as the selection keeps it.
    std::string caseDirOf(const std::string& caseNo) const;

    // The selection handler reads the node: its case, document and form
    // nodes and what they stand for; the page list is emptied and the other
    // lists kept until the handler loads them. The root selects nothing.
    void pick(const DocTreeNode& node);
    void setContextList(std::vector<std::string> pages);
    void setDocNoList(std::vector<std::string> docs);
    void setCustomDocNoList(std::vector<std::string> docs);
    void setCaseList(std::vector<std::string> cases);
    // A right-button press over the tree waits for its release.
    void setRightDown(bool down);

    // Before and after a whole rebuild: no node is selected any more.
    void forgetNodes();
    // No case folder is worked on (a rebuild or a transfer is under way).
    void forgetCaseDir();
    // The selected case was given another number.
    void followRenumberedCase(const std::string& caseNo);
    // A case being filed gets its node under the root (a node it already has
    // starts over, empty) and becomes the selected case; the window is told
    // once. Nothing happens without a root.
    DocTreeNode* addCaseNode(const std::string& caseNo);

private:
    std::string& caseNo_;
    const std::filesystem::path& caseRoot_;
    DocTree& tree_;
    TreeUi& ui_;
    TreeSelection sel_;
};

}  // namespace dokarscan::workspace
