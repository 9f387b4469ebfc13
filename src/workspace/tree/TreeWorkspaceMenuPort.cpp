/*
 * Implements the menu's port by forwarding every call to the owning TreeWorkspace. Settings and
 * paths come from its state, store operations from its case parts, rebuilds and captions from its
 * builder, window actions from its TreeUi, and questions from its prompt service. Node ids are
 * looked up in the workspace tree at the moment of each call. selectAndShow both selects a node
 * and runs the selection handler, so the views follow the node the menu picked.
 */
#include "workspace/tree/TreeWorkspaceMenuPort.h"

#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

const control::ControlProperties& TreeWorkspaceMenuPort::props() const { return w_.state.props; }
const std::filesystem::path& TreeWorkspaceMenuPort::caseRoot() const { return w_.caseRoot(); }
std::string TreeWorkspaceMenuPort::attachDir() const { return w_.attachDir(); }

control::CaseStore& TreeWorkspaceMenuPort::store() { return w_.store; }
control::UseCaseMarks& TreeWorkspaceMenuPort::useCase() { return w_.useCase; }
const control::FormLookup& TreeWorkspaceMenuPort::lookup() const { return w_.lookup; }
control::CustomDocs& TreeWorkspaceMenuPort::customDocs() { return w_.customDocs; }
control::DocOperations& TreeWorkspaceMenuPort::ops() { return w_.ops; }

// Reads the tree's own selected node; selection() below gives the case, document and form as the
// workspace keeps them.
const DocTreeNode* TreeWorkspaceMenuPort::selectedNode() const { return w_.tree.selected(); }
const TreeSelection& TreeWorkspaceMenuPort::selection() const { return w_.sel; }
const DocTreeNode* TreeWorkspaceMenuPort::node(NodeId id) const { return w_.tree.find(id); }

void TreeWorkspaceMenuPort::rebuildAllCases() { w_.builder().RefreshCaseList(); }

void TreeWorkspaceMenuPort::rebuildCase(NodeId caseNode, const std::string& caseNo) {
    // The result of find is passed to the builder unchecked, so an unknown id reaches it as
    // whatever find returns.
    w_.builder().BuildDocTree(w_.tree.find(caseNode), caseNo);
}

void TreeWorkspaceMenuPort::updateCaseCaption(NodeId caseNode) {
    w_.builder().UpdateCaseCaption(w_.tree.find(caseNode));
}

void TreeWorkspaceMenuPort::updateRootCaption() { w_.builder().UpdateCaseListCaption(); }

void TreeWorkspaceMenuPort::followRenumberedCase(NodeId caseNode, const std::string& caseNo) {
    // The case node is renamed, given its caption and rebuilt under the new number before the
    // selection takes that number and its folder text.
    if (DocTreeNode* n = w_.tree.find(caseNode)) {
        n->caseNo = caseNo;
        n->name = caseNo;
        w_.builder().UpdateCaseCaption(n);
        w_.builder().BuildDocTree(n, caseNo);
    }
    w_.sel.FCurCaseNo = caseNo;
    w_.sel.FCurCaseDir = w_.caseDirText(caseNo);
}

void TreeWorkspaceMenuPort::clearCheckResults(const std::string& caseNo, NodeId caseNode) {
    w_.ClearCaseCheckResults(caseNo, caseNode);
}

void TreeWorkspaceMenuPort::selectAndShow(NodeId id) {
    // Selecting alone does not renew the views; running the selection handler right after makes
    // the shown case, document and pages follow the new node.
    w_.tree.select(id);
    w_.handlers().TreeView1Click();
}

void TreeWorkspaceMenuPort::clearViewers() { w_.ui.clearViewers(); }
void TreeWorkspaceMenuPort::processEvents() { w_.ui.processEvents(); }
void TreeWorkspaceMenuPort::singleViewerFitWidth() { w_.ui.singleViewerFitWidth(); }
void TreeWorkspaceMenuPort::showBusy(bool on, const std::string& text) { w_.ui.showBusy(on, text); }

DocChoice TreeWorkspaceMenuPort::chooseClassification() {
    return w_.ui.chooseDoc(w_.classification().offeredRows(), true);
}

bool TreeWorkspaceMenuPort::confirm(const std::string& question) {
    // Only a Yes answer gives true.
    return w_.prompts.confirm(question) == platform::ui::PromptService::Answer::Yes;
}

void TreeWorkspaceMenuPort::tell(const std::string& text) { w_.prompts.showMessage(text); }

std::string TreeWorkspaceMenuPort::askText(const std::string& caption, const std::string& prompt,
                                           const std::string& defaultText) {
    return w_.prompts.inputBox(caption, prompt, defaultText);
}

void TreeWorkspaceMenuPort::log(const std::string& text) { w_.log(text); }

void TreeWorkspaceMenuPort::reportError(const std::string& what, const std::exception& e) {
    // Logged and shown, as TreeWorkspace::reportError does.
    w_.reportError(what, e);
}

}  // namespace dokarscan::workspace
