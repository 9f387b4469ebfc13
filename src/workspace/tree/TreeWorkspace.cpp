#include "workspace/tree/TreeWorkspace.h"

#include "workspace/check/CheckResultFiles.h"
#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspacePorts.h"

namespace dokarscan::workspace {

TreeWorkspace::TreeWorkspace(control::ControlState& s, platform::ui::PromptService& p, TreeUi& u)
    : control::CaseParts(s),
      state(s),
      prompts(p),
      ui(u),
      sel(s.curCaseNo),
      ports_(std::make_unique<TreeWorkspacePorts>(*this)),
      builder_(std::make_unique<DocTreeBuilder>(*ports_)),
      handlers_(std::make_unique<TreeViewHandlers>(*ports_)),
      menu_(std::make_unique<TreeMenu>(*ports_)),
      classification_(std::make_unique<PageClassification>(*ports_)) {}

TreeWorkspace::~TreeWorkspace() = default;

std::string TreeWorkspace::caseDirText(const std::string& caseNo) const {
    std::string root = caseRoot().string();
    if (!root.empty() && root.back() != '/') root += '/';
    return root + caseNo + "/";
}

void TreeWorkspace::ClearCaseCheckResults(const std::string& caseNo, NodeId caseNode) {
    CheckResultFiles::removeAll(store.caseFolder(caseNo));
    ui.setCaseHelpVisible(false);
    if (DocTreeNode* n = tree.find(caseNode)) n->image = 2;
    ui.treeChanged();
}

void TreeWorkspace::reportError(const std::string& what, const std::exception& e) {
    log(what + ": " + e.what());
    // The technical detail on a line of its own, below the operator's sentence.
    prompts.showMessage(what + "\n" + e.what());
}

}  // namespace dokarscan::workspace
