#pragma once

#include <string>

#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::workspace {

struct TreePorts;
class TreeStorePort;
class TreeModelPort;
class TreePrompts;

// The tree's event handlers: the selection handler, which alone decides the
// current case, document and form (its owner writes them), the key and right-button handling, and the
// drag and drop of marked pages onto a form node.
class TreeViewHandlers {
public:
    explicit TreeViewHandlers(const TreePorts& ports);

    // The selection handler: reads the selected node and shows it.
    void TreeView1Click();
    // A key released over the tree.
    void TreeView1KeyUp();
    // Right-button press over `node` (0: empty space): the node becomes the selection.
    void TreeView1RightDown(NodeId node);
    // Right-button release over `node`; true when the context menu is to open
    // (after the selection handler ran).
    bool TreeView1RightUp(NodeId node);

    // Whether a drag from `fromPageViewer` may drop on the node.
    bool TreeView1DragOver(bool fromPageViewer, NodeId node) const;
    // Moves the marked pages into the document of the form node.
    void TreeView1DragDrop(NodeId node);

    // Every line of every page list of the case (documents and unclassified folders).
    int countAllCasePages(const std::string& caseNo) const;

private:
    TreeClickView clickView();
    void fillFromCaseNode(TreeClickView& view);
    void fillDocViews(TreeClickView& view);
    // The views of the selected document folder: its page list (the pages of
    // formId only, or all when empty) and the case's custom document list.
    void loadDocPages(TreeClickView& view, int count, const std::string& formId);
    TreeStorePort& data_;
    TreeModelPort& model_;
    TreeUi& window_;
    TreePrompts& prompts_;
};

}  // namespace dokarscan::workspace
