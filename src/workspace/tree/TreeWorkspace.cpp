/*
 * Wires a TreeWorkspace together and renews its tree after a case changes. The nested Ports class
 * fills the store, model and prompt roles by forwarding each call to the workspace's case parts,
 * tree, builder, handlers and prompts. The constructor builds Ports before the builder, handlers
 * and menu, and all three receive the same TreePorts bundle. caseChanged chooses, for each
 * CaseChange, which nodes to rebuild, which captions to renew, whether check results are removed
 * and whether the selection handler runs again. Errors of operations go through reportError, which
 * both logs and shows them.
 */
#include "workspace/tree/TreeWorkspace.h"

#include "support/MessageLookup.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeModelPort.h"
#include "workspace/tree/TreePrompts.h"
#include "workspace/tree/TreeStorePort.h"
#include "workspace/tree/TreeViewHandlers.h"

namespace dokarscan::workspace {

// The ports by role over this workspace (the window's port, TreeUi, the form
// implements): the only place where their terms meet the workspace's parts.
class TreeWorkspace::Ports final : public TreeStorePort, public TreeModelPort, public TreePrompts {
public:
    // Holds only a reference to the workspace, so the workspace must stay alive as long as the
    // builder, handlers and menu use these ports.
    explicit Ports(TreeWorkspace& w) : w_(w) {}

    // The store.
    const control::ControlProperties& props() const override { return w_.state.props; }
    const control::ServerTables& tables() const override { return w_.state.tables; }
    const std::filesystem::path& caseRoot() const override { return w_.caseRoot(); }
    std::string attachDir() const override { return w_.attachDir(); }
    control::CaseStore& store() override { return w_.store; }
    const control::CaseCounts& counts() const override { return w_.counts; }
    control::UseCaseMarks& useCase() override { return w_.useCase; }
    const control::FormLookup& lookup() const override { return w_.lookup; }
    control::CustomDocs& customDocs() override { return w_.customDocs; }
    control::DocOperations& ops() override { return w_.ops; }
    const control::WarehouseScope& scope() const override { return w_.scope; }

    // The tree and its selection.
    DocTree& tree() override { return w_.tree; }
    const TreeSelection& selection() const override { return w_.sel; }
    // The selection is changed only through its owner; selection() above gives just the read-only
    // view that the workspace keeps in sel.
    TreeSelectionOwner& selectionOwner() override { return w_.selectionOwner(); }
    void rebuildAllCases() override { w_.builder().RefreshCaseList(); }
    void rebuildCase(NodeId caseNode, const std::string& caseNo) override {
        // find may give null, as the checked lookups elsewhere show, and that result is passed to
        // the builder as it is.
        w_.builder().BuildDocTree(w_.tree.find(caseNode), caseNo);
    }
    void rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) override {
        w_.builder().BuildDocTreeKeepingSelection(w_.tree.find(caseNode), caseNo);
    }
    void updateCaseCaption(NodeId caseNode) override { w_.builder().UpdateCaseCaption(w_.tree.find(caseNode)); }
    void updateRootCaption() override { w_.builder().UpdateCaseListCaption(); }
    // Renames the node to the new number, renews its caption and rebuilds its documents under that
    // number. The selection owner follows the new number even when the node is not found.
    void followRenumberedCase(NodeId caseNode, const std::string& caseNo) override {
        if (DocTreeNode* n = w_.tree.find(caseNode)) {
            n->caseNo = caseNo;
            n->name = caseNo;
            w_.builder().UpdateCaseCaption(n);
            w_.builder().BuildDocTree(n, caseNo);
        }
        w_.selectionOwner().followRenumberedCase(caseNo);
    }
    void clearCheckResults(const std::string& caseNo, NodeId caseNode) override {
        w_.ClearCaseCheckResults(caseNo, caseNode);
    }
    void selectAttachNode(int level) override { w_.builder().SelectAttachNode(level); }
    // Runs the selection handler, which reads the selected node again and shows it.
    void showSelection() override { w_.handlers().TreeView1Click(); }
    void caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) override {
        w_.caseChanged(caseNode, caseNo, change);
    }

    // The operator.
    bool confirm(const std::string& question) override {
        // Only a Yes answer gives true; any other answer of the prompt service gives false.
        return w_.prompts.confirm(question) == platform::ui::PromptService::Answer::Yes;
    }
    void tell(const std::string& text) override { w_.prompts.showMessage(text); }
    std::string askText(const std::string& caption, const std::string& prompt,
                        const std::string& defaultText) override {
        return w_.prompts.inputBox(caption, prompt, defaultText);
    }
    void log(const std::string& text) override { w_.log(text); }
    void reportError(const std::string& what, const std::exception& e) override { w_.reportError(what, e); }

private:
    TreeWorkspace& w_;
};

// Members start in declaration order: the selection owner needs tree, sel needs the owner,
// portRefs_ needs ports_, and the builder, handlers and menu all get portRefs_. In portRefs_ the
// store, model and prompt roles are the one Ports object and the window role is u. Reordering the
// declarations in the header breaks this chain.
TreeWorkspace::TreeWorkspace(control::ControlState& s, platform::ui::PromptService& p, TreeUi& u)
    : control::CaseParts(s),
      state(s),
      prompts(p),
      ui(u),
      selectionOwner_(s.curCaseNo, s.caseRoot, tree, u),
      sel(selectionOwner_.view()),
      ports_(std::make_unique<Ports>(*this)),
      portRefs_{*ports_, *ports_, u, *ports_},
      builder_(std::make_unique<DocTreeBuilder>(portRefs_)),
      handlers_(std::make_unique<TreeViewHandlers>(portRefs_)),
      menu_(std::make_unique<TreeMenu>(portRefs_)) {}

TreeWorkspace::~TreeWorkspace() = default;

void TreeWorkspace::ClearCaseCheckResults(const std::string& caseNo, NodeId caseNode) {
    // The files go from the store's folder for the case. An unknown node id still removes the
    // files, hides the help and shows the tree again.
    CheckResultFiles::removeAll(store.caseFolder(caseNo));
    ui.setCaseHelpVisible(false);
    if (DocTreeNode* n = tree.find(caseNode)) n->image = 2;
    ui.treeChanged();
}

void TreeWorkspace::caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) {
    switch (change) {
        // Only the case and root captions are renewed and no nodes are rebuilt; when the case node
        // is not found, nothing is done.
        case CaseChange::PagesFiled:
            if (DocTreeNode* node = tree.find(caseNode)) {
                builder_->UpdateCaseCaption(node);
                builder_->UpdateCaseListCaption();
            }
            return;
        case CaseChange::PagesImported:
            // The rebuild after the results went gives the case its own image again.
            if (!caseNo.empty()) ClearCaseCheckResults(caseNo, caseNode);
            // When caseNode is not in the tree, every case is rebuilt from the list instead of
            // just this one.
            if (DocTreeNode* node = tree.find(caseNode)) {
                builder_->BuildDocTree(node, caseNo);
                builder_->UpdateCaseCaption(node);
            } else {
                // A failed rebuild of every case is reported; the root still counts.
                try {
                    builder_->RefreshCaseList();
                } catch (const std::exception& e) {
                    // Only this rebuild's exceptions are caught here; the single-case rebuild
                    // above lets them reach the caller.
                    reportError(support::GetMsg("作業已中止"), e);
                }
            }
            // Runs after either branch, including after a caught failure.
            builder_->UpdateCaseListCaption();
            return;
        case CaseChange::DocumentsChanged:
            if (DocTreeNode* node = tree.find(caseNode)) {
                // The selection is kept, so the handler call below shows the same node again.
                builder_->BuildDocTreeKeepingSelection(node, caseNo);
                builder_->UpdateCaseCaption(node);
            }
            builder_->UpdateCaseListCaption();
            // The results are cleared after the rebuild here, so the node ends with the image that
            // ClearCaseCheckResults sets, not the one the rebuild gives.
            ClearCaseCheckResults(caseNo, caseNode);
            // Runs last, so the views shown come from the rebuilt nodes.
            handlers_->TreeView1Click();
            return;
    }
}

void TreeWorkspace::reportError(const std::string& what, const std::exception& e) {
    // Example: what "Import" with detail "disk full" logs "Import: disk full" and shows "Import"
    // and "disk full" on two lines.
    log(what + ": " + e.what());
    // The technical detail on a line of its own, below the operator's sentence.
    prompts.showMessage(what + "\n" + e.what());
}

}  // namespace dokarscan::workspace
