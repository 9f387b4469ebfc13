#include "workspace/tree/TreeWorkspace.h"

#include "support/MessageLookup.h"
#include "workspace/check/CheckResultFiles.h"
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
      selectionOwner_(s.curCaseNo, s.caseRoot, tree, u),
      sel(selectionOwner_.view()),
      ports_(std::make_unique<TreeWorkspacePorts>(*this)),
      portRefs_{*ports_, *ports_, u, *ports_},
      builder_(std::make_unique<DocTreeBuilder>(portRefs_)),
      handlers_(std::make_unique<TreeViewHandlers>(portRefs_)),
      menu_(std::make_unique<TreeMenu>(portRefs_)) {}

TreeWorkspace::~TreeWorkspace() = default;

void TreeWorkspace::ClearCaseCheckResults(const std::string& caseNo, NodeId caseNode) {
    CheckResultFiles::removeAll(store.caseFolder(caseNo));
    ui.setCaseHelpVisible(false);
    if (DocTreeNode* n = tree.find(caseNode)) n->image = 2;
    ui.treeChanged();
}

void TreeWorkspace::caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) {
    switch (change) {
        case CaseChange::PagesFiled:
            if (DocTreeNode* node = tree.find(caseNode)) {
                builder_->UpdateCaseCaption(node);
                builder_->UpdateCaseListCaption();
            }
            return;
        case CaseChange::PagesImported:
            // The rebuild after the results went gives the case its own image again.
            if (!caseNo.empty()) ClearCaseCheckResults(caseNo, caseNode);
            if (DocTreeNode* node = tree.find(caseNode)) {
                builder_->BuildDocTree(node, caseNo);
                builder_->UpdateCaseCaption(node);
            } else {
                // A failed rebuild of every case is reported; the root still counts.
                try {
                    builder_->RefreshCaseList();
                } catch (const std::exception& e) {
                    reportError(support::GetMsg("作業已中止"), e);
                }
            }
            builder_->UpdateCaseListCaption();
            return;
        case CaseChange::DocumentsChanged:
            if (DocTreeNode* node = tree.find(caseNode)) {
                builder_->BuildDocTreeKeepingSelection(node, caseNo);
                builder_->UpdateCaseCaption(node);
            }
            builder_->UpdateCaseListCaption();
            ClearCaseCheckResults(caseNo, caseNode);
            handlers_->TreeView1Click();
            return;
    }
}

void TreeWorkspace::reportError(const std::string& what, const std::exception& e) {
    log(what + ": " + e.what());
    // The technical detail on a line of its own, below the operator's sentence.
    prompts.showMessage(what + "\n" + e.what());
}

}  // namespace dokarscan::workspace
