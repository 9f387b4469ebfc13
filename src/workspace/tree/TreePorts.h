#pragma once

#include "workspace/tree/TreeModelPort.h"
#include "workspace/tree/TreePrompts.h"
#include "workspace/tree/TreeStorePort.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::workspace {

// The ports by role that the tree's helpers (builder, handlers, menu) and the
// page commands share: the store, the tree with its selection, the window
// around the tree and the operator.
struct TreePorts {
    TreeStorePort& data;
    TreeModelPort& model;
    TreeUi& window;
    TreePrompts& prompts;
};

}  // namespace dokarscan::workspace
