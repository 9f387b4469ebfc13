#pragma once

#include "workspace/pages/PageClassificationPort.h"
#include "workspace/tree/DocTreeBuilderPort.h"
#include "workspace/tree/TreeMenuPort.h"
#include "workspace/tree/TreeViewHandlersPort.h"

namespace dokarscan::workspace {

class TreeWorkspace;

// The ports of the workspace's helpers that see no more than they need (the
// tree's builder and event handlers, the context menu, the classification of
// marked pages), over the workspace that owns them: the only place where
// their terms meet the workspace's parts.
class TreeWorkspacePorts final : public DocTreeBuilderPort,
                                 public TreeViewHandlersPort,
                                 public TreeMenuPort,
                                 public PageClassificationPort {
public:
    explicit TreeWorkspacePorts(TreeWorkspace& w) : w_(w) {}

    // Settings.
    const control::ControlProperties& props() const override;
    const std::filesystem::path& caseRoot() const override;
    std::string attachDir() const override;
    const control::ServerTable& formTable() const override;
    const control::WarehouseScope& scope() const override;
    const std::vector<std::string>& formIdList() const override;
    const std::vector<std::string>& formDocNoList() const override;
    std::string caseDirText(const std::string& caseNo) const override;

    // The case store.
    control::CaseStore& store() override;
    const control::CaseCounts& counts() const override;
    control::UseCaseMarks& useCase() override;
    const control::UseCaseMarks& useCase() const override;
    const control::FormLookup& lookup() const override;
    control::CustomDocs& customDocs() override;
    const control::CustomDocs& customDocs() const override;
    control::DocOperations& ops() override;

    // The tree and its selection.
    DocTree& tree() override;
    const DocTreeNode* selectedNode() const override;
    TreeSelection& selection() override;
    const TreeSelection& selection() const override;
    const DocTreeNode* node(NodeId id) const override;
    void setContextList(std::vector<std::string> pages) override;
    void rebuildAllCases() override;
    void rebuildCase(NodeId caseNode, const std::string& caseNo) override;
    void rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) override;
    void updateCaseCaption(NodeId caseNode) override;
    void updateRootCaption() override;
    void followRenumberedCase(NodeId caseNode, const std::string& caseNo) override;
    void clearCheckResults(const std::string& caseNo, NodeId caseNode) override;
    void selectAndShow(NodeId id) override;
    void selectAttachNode(int level) override;
    void showSelection() override;
    void expandCase(NodeId caseNode) override;

    // The window.
    void resetForRefresh() override;
    void setCaseHelpVisible(bool visible) override;
    void applyClick(const TreeClickView& view) override;
    void treeChanged() override;
    void clearViewers() override;
    void processEvents() override;
    void singleViewerFitWidth() override;
    void showBusy(bool on, const std::string& text) override;
    std::string currentPageFile() const override;
    std::vector<std::string> markedPageFiles() const override;
    DocChoice chooseClassification() override;
    DocChoice chooseForm(const std::vector<std::string>& rows) override;
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;

    // The operator.
    bool confirm(const std::string& question) override;
    void tell(const std::string& text) override;
    std::string askText(const std::string& caption, const std::string& prompt, const std::string& defaultText) override;
    void log(const std::string& text) override;
    void reportError(const std::string& what, const std::exception& e) override;

private:
    TreeWorkspace& w_;
};

}  // namespace dokarscan::workspace
