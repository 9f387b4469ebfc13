/*
 * Gives the fixture's click helper its body: it selects a node in the workspace tree and then runs
 * the tree-view click handler.
 */
#include "TreeFixture.h"

#include "workspace/tree/TreeViewHandlers.h"

namespace dokarscan::workspace::test {

void TreeFixture::click(DocTreeNode* n) {
    ASSERT_NE(n, nullptr);
    ws->tree.select(n);
    ws->handlers().TreeView1Click();
}

}  // namespace dokarscan::workspace::test
