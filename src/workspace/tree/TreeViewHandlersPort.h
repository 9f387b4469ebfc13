#pragma once

#include <exception>
#include <string>
#include <vector>

#include "control/properties/ControlProperties.h"
#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::control {
class CaseStore;
class DocOperations;
class UseCaseMarks;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// What the tree's event handlers work with, and nothing more: the settings
// they read, the case store, the tree and the selection they set, the tree's
// rebuilding, the window around the tree and the operator. The tree's
// workspace implements it.
class TreeViewHandlersPort {
public:
    // Settings.
    virtual const control::ControlProperties& props() const = 0;
    // Case root + case number + "/", as the selection keeps it.
    virtual std::string caseDirText(const std::string& caseNo) const = 0;

    // The case store and the rules over it.
    virtual control::CaseStore& store() = 0;
    virtual const control::UseCaseMarks& useCase() const = 0;
    virtual control::DocOperations& ops() = 0;

    // The tree and the selection, which only the selection handler sets.
    virtual DocTree& tree() = 0;
    virtual TreeSelection& selection() = 0;

    // The whole tree again from the case list.
    virtual void rebuildAllCases() = 0;
    // The case node's documents and forms again from the store.
    virtual void rebuildCase(NodeId caseNode, const std::string& caseNo) = 0;
    virtual void updateCaseCaption(NodeId caseNode) = 0;
    // Removes the case's check results and shows the case as not checked.
    virtual void clearCheckResults(const std::string& caseNo, NodeId caseNode) = 0;
    // Selects, without showing it, the unclassified document of the selected
    // case (level 2) or its first form (level 3).
    virtual void selectAttachNode(int level) = 0;

    // The window: what a selection shows, the tree shown again after a change,
    // pending window messages, the viewers cleared, the page of the viewer
    // clicked last and the marked thumbnails' pages.
    virtual void applyClick(const TreeClickView& view) = 0;
    virtual void treeChanged() = 0;
    virtual void processEvents() = 0;
    virtual void clearViewers() = 0;
    virtual std::string currentPageFile() const = 0;
    virtual std::vector<std::string> markedPageFiles() const = 0;

    // The operator: a question (true on Yes), the log and an operation's error
    // (logged and shown).
    virtual bool confirm(const std::string& question) = 0;
    virtual void log(const std::string& text) = 0;
    virtual void reportError(const std::string& what, const std::exception& e) = 0;

protected:
    ~TreeViewHandlersPort() = default;
};

}  // namespace dokarscan::workspace
