/*
 * Implements the tree's role ports over a TreeWorkspace by forwarding each call. Settings, tables
 * and paths come from its state, the store's rules from its case parts, rebuilds and captions from
 * its builder, and questions from its prompt service. The selection is handed out read-only; it
 * changes only through selectionOwner() or through showSelection, which runs the selection
 * handler. caseChanged hands each case change to the workspace, which decides what to renew.
 */
#include "workspace/tree/TreeWorkspacePorts.h"

#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

const control::ControlProperties& TreeWorkspacePorts::props() const { return w_.state.props; }
const control::ServerTables& TreeWorkspacePorts::tables() const { return w_.state.tables; }
const std::filesystem::path& TreeWorkspacePorts::caseRoot() const { return w_.caseRoot(); }
std::string TreeWorkspacePorts::attachDir() const { return w_.attachDir(); }
control::CaseStore& TreeWorkspacePorts::store() { return w_.store; }
const control::CaseCounts& TreeWorkspacePorts::counts() const { return w_.counts; }
control::UseCaseMarks& TreeWorkspacePorts::useCase() { return w_.useCase; }
const control::FormLookup& TreeWorkspacePorts::lookup() const { return w_.lookup; }
control::CustomDocs& TreeWorkspacePorts::customDocs() { return w_.customDocs; }
control::DocOperations& TreeWorkspacePorts::ops() { return w_.ops; }
const control::WarehouseScope& TreeWorkspacePorts::scope() const { return w_.scope; }

DocTree& TreeWorkspacePorts::tree() { return w_.tree; }
const TreeSelection& TreeWorkspacePorts::selection() const { return w_.sel; }
TreeSelectionOwner& TreeWorkspacePorts::selectionOwner() { return w_.selectionOwner(); }

void TreeWorkspacePorts::rebuildAllCases() { w_.builder().RefreshCaseList(); }

void TreeWorkspacePorts::rebuildCase(NodeId caseNode, const std::string& caseNo) {
    // The result of find goes to the builder unchecked, as in the other rebuild calls here.
    w_.builder().BuildDocTree(w_.tree.find(caseNode), caseNo);
}

void TreeWorkspacePorts::rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) {
    w_.builder().BuildDocTreeKeepingSelection(w_.tree.find(caseNode), caseNo);
}

void TreeWorkspacePorts::updateCaseCaption(NodeId caseNode) { w_.builder().UpdateCaseCaption(w_.tree.find(caseNode)); }

void TreeWorkspacePorts::updateRootCaption() { w_.builder().UpdateCaseListCaption(); }

// The node is renamed and rebuilt first; the selection owner follows the new number even when the
// id is not found.
void TreeWorkspacePorts::followRenumberedCase(NodeId caseNode, const std::string& caseNo) {
    if (DocTreeNode* n = w_.tree.find(caseNode)) {
        n->caseNo = caseNo;
        n->name = caseNo;
        w_.builder().UpdateCaseCaption(n);
        w_.builder().BuildDocTree(n, caseNo);
    }
    w_.selectionOwner().followRenumberedCase(caseNo);
}

void TreeWorkspacePorts::clearCheckResults(const std::string& caseNo, NodeId caseNode) {
    w_.ClearCaseCheckResults(caseNo, caseNode);
}

void TreeWorkspacePorts::selectAttachNode(int level) { w_.builder().SelectAttachNode(level); }
// Runs the selection handler, which reads the selected node and shows it.
void TreeWorkspacePorts::showSelection() { w_.handlers().TreeView1Click(); }

void TreeWorkspacePorts::caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) {
    // TreeWorkspace::caseChanged chooses, for each kind of change, the rebuild, the captions and
    // whether check results are cleared.
    w_.caseChanged(caseNode, caseNo, change);
}

bool TreeWorkspacePorts::confirm(const std::string& question) {
    // Only a Yes answer gives true.
    return w_.prompts.confirm(question) == platform::ui::PromptService::Answer::Yes;
}

void TreeWorkspacePorts::tell(const std::string& text) { w_.prompts.showMessage(text); }

std::string TreeWorkspacePorts::askText(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) {
    return w_.prompts.inputBox(caption, prompt, defaultText);
}

void TreeWorkspacePorts::log(const std::string& text) { w_.log(text); }

// Logged as "what: detail" and shown with the detail on a line of its own.
void TreeWorkspacePorts::reportError(const std::string& what, const std::exception& e) { w_.reportError(what, e); }

}  // namespace dokarscan::workspace
