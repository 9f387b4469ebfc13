#include "workspace/tree/TreeWorkspacePorts.h"

#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

const control::ControlProperties& TreeWorkspacePorts::props() const { return w_.state.props; }
const std::filesystem::path& TreeWorkspacePorts::caseRoot() const { return w_.caseRoot(); }
std::string TreeWorkspacePorts::attachDir() const { return w_.attachDir(); }
const control::ServerTable& TreeWorkspacePorts::formTable() const { return w_.state.tables.formInf; }
const control::WarehouseScope& TreeWorkspacePorts::scope() const { return w_.scope; }
const std::vector<std::string>& TreeWorkspacePorts::formIdList() const { return w_.state.tables.formIdList; }
const std::vector<std::string>& TreeWorkspacePorts::formDocNoList() const { return w_.state.tables.formDocNoList; }
std::string TreeWorkspacePorts::caseDirText(const std::string& caseNo) const { return w_.caseDirText(caseNo); }

control::CaseStore& TreeWorkspacePorts::store() { return w_.store; }
const control::CaseCounts& TreeWorkspacePorts::counts() const { return w_.counts; }
control::UseCaseMarks& TreeWorkspacePorts::useCase() { return w_.useCase; }
const control::UseCaseMarks& TreeWorkspacePorts::useCase() const { return w_.useCase; }
const control::FormLookup& TreeWorkspacePorts::lookup() const { return w_.lookup; }
control::CustomDocs& TreeWorkspacePorts::customDocs() { return w_.customDocs; }
const control::CustomDocs& TreeWorkspacePorts::customDocs() const { return w_.customDocs; }
control::DocOperations& TreeWorkspacePorts::ops() { return w_.ops; }

DocTree& TreeWorkspacePorts::tree() { return w_.tree; }
const DocTreeNode* TreeWorkspacePorts::selectedNode() const { return w_.tree.selected(); }
TreeSelection& TreeWorkspacePorts::selection() { return w_.sel; }
const TreeSelection& TreeWorkspacePorts::selection() const { return w_.sel; }
const DocTreeNode* TreeWorkspacePorts::node(NodeId id) const { return w_.tree.find(id); }
void TreeWorkspacePorts::setContextList(std::vector<std::string> pages) { w_.sel.FContextList = std::move(pages); }

void TreeWorkspacePorts::rebuildAllCases() { w_.builder().RefreshCaseList(); }

void TreeWorkspacePorts::rebuildCase(NodeId caseNode, const std::string& caseNo) {
    w_.builder().BuildDocTree(w_.tree.find(caseNode), caseNo);
}

void TreeWorkspacePorts::rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) {
    w_.builder().BuildDocTreeKeepingSelection(w_.tree.find(caseNode), caseNo);
}

void TreeWorkspacePorts::updateCaseCaption(NodeId caseNode) { w_.builder().UpdateCaseCaption(w_.tree.find(caseNode)); }

void TreeWorkspacePorts::updateRootCaption() { w_.builder().UpdateCaseListCaption(); }

void TreeWorkspacePorts::followRenumberedCase(NodeId caseNode, const std::string& caseNo) {
    if (DocTreeNode* n = w_.tree.find(caseNode)) {
        n->caseNo = caseNo;
        n->name = caseNo;
        w_.builder().UpdateCaseCaption(n);
        w_.builder().BuildDocTree(n, caseNo);
    }
    w_.sel.FCurCaseNo = caseNo;
    w_.sel.FCurCaseDir = w_.caseDirText(caseNo);
}

void TreeWorkspacePorts::clearCheckResults(const std::string& caseNo, NodeId caseNode) {
    w_.ClearCaseCheckResults(caseNo, caseNode);
}

void TreeWorkspacePorts::selectAndShow(NodeId id) {
    w_.tree.select(id);
    w_.handlers().TreeView1Click();
}

void TreeWorkspacePorts::selectAttachNode(int level) { w_.builder().SelectAttachNode(level); }
void TreeWorkspacePorts::showSelection() { w_.handlers().TreeView1Click(); }

void TreeWorkspacePorts::expandCase(NodeId caseNode) {
    if (DocTreeNode* c = w_.tree.find(caseNode)) DocTree::expandAll(c);
    w_.ui.treeChanged();
}

void TreeWorkspacePorts::resetForRefresh() { w_.ui.resetForRefresh(); }
void TreeWorkspacePorts::setCaseHelpVisible(bool visible) { w_.ui.setCaseHelpVisible(visible); }
void TreeWorkspacePorts::applyClick(const TreeClickView& view) { w_.ui.applyClick(view); }
void TreeWorkspacePorts::treeChanged() { w_.ui.treeChanged(); }
void TreeWorkspacePorts::clearViewers() { w_.ui.clearViewers(); }
void TreeWorkspacePorts::processEvents() { w_.ui.processEvents(); }
void TreeWorkspacePorts::singleViewerFitWidth() { w_.ui.singleViewerFitWidth(); }
void TreeWorkspacePorts::showBusy(bool on, const std::string& text) { w_.ui.showBusy(on, text); }
std::string TreeWorkspacePorts::currentPageFile() const { return w_.ui.currentPageFile(); }
std::vector<std::string> TreeWorkspacePorts::markedPageFiles() const { return w_.ui.markedPageFiles(); }

DocChoice TreeWorkspacePorts::chooseClassification() {
    return w_.ui.chooseDoc(w_.classification().offeredRows(), true);
}

DocChoice TreeWorkspacePorts::chooseForm(const std::vector<std::string>& rows) { return w_.ui.chooseDoc(rows, false); }

bool TreeWorkspacePorts::inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    return w_.ui.inputQuery(caption, prompt, value);
}

bool TreeWorkspacePorts::confirm(const std::string& question) {
    return w_.prompts.confirm(question) == platform::ui::PromptService::Answer::Yes;
}

void TreeWorkspacePorts::tell(const std::string& text) { w_.prompts.showMessage(text); }

std::string TreeWorkspacePorts::askText(const std::string& caption, const std::string& prompt,
                                        const std::string& defaultText) {
    return w_.prompts.inputBox(caption, prompt, defaultText);
}

void TreeWorkspacePorts::log(const std::string& text) { w_.log(text); }

void TreeWorkspacePorts::reportError(const std::string& what, const std::exception& e) { w_.reportError(what, e); }

}  // namespace dokarscan::workspace
