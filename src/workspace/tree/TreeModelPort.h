#pragma once

#include <string>

#include "workspace/tree/CaseChange.h"
#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeSelection.h"

namespace dokarscan::workspace {

class TreeSelectionOwner;

// The document tree, its selection and what rebuilds or reselects them, as
// the tree's helpers and the page commands use them. The tree's workspace
// implements it.
class TreeModelPort {
public:
    virtual DocTree& tree() = 0;
    // The selection as every part reads it.
    virtual const TreeSelection& selection() const = 0;
    // Its owner, for the parts that change it (the builder, the selection
    // handler and the classification's page list).
    virtual TreeSelectionOwner& selectionOwner() = 0;

    // The whole tree again from the case list.
    virtual void rebuildAllCases() = 0;
    // The case node's documents and forms again from the store.
    virtual void rebuildCase(NodeId caseNode, const std::string& caseNo) = 0;
    // The same, with the selection kept on what it stood for (or on the case
    // when that is gone).
    virtual void rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) = 0;
    virtual void updateCaseCaption(NodeId caseNode) = 0;
    // The root's caption with the current counts.
    virtual void updateRootCaption() = 0;
    // The case node and the selection follow a case given another number.
    virtual void followRenumberedCase(NodeId caseNode, const std::string& caseNo) = 0;
    // Removes the case's check results and shows the case as not checked.
    virtual void clearCheckResults(const std::string& caseNo, NodeId caseNode) = 0;
    // Selects, without showing it, the unclassified document of the selected
    // case (level 2) or its first form (level 3).
    virtual void selectAttachNode(int level) = 0;
    // Shows the selected node again (the selection handler).
    virtual void showSelection() = 0;
    // Everything the tree renews after the case changed, in the workspace's
    // order (see CaseChange).
    virtual void caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) = 0;

protected:
    ~TreeModelPort() = default;
};

}  // namespace dokarscan::workspace
