#include "form/ScanProgress.h"

#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "workspace/tree/DocTreeBuilder.h"

namespace dokarscan::form {

void ScanProgress::pagesFiled(std::size_t count) {
    if (count == 0) return;
    FormTree& tree = form_.tree();
    if (workspace::DocTreeNode* node = tree.ws().tree.find(tree.ws().sel.FCaseNode)) {
        try {
            tree.ws().builder().UpdateCaseCaption(node);
            tree.ws().builder().UpdateCaseListCaption();
        } catch (const std::exception& e) {
            tree.log(std::string("case pages not counted: ") + e.what());
        }
    }
    tree.syncView();
}

}  // namespace dokarscan::form
