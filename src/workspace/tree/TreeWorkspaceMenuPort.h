/*
 * Declares the adapter that lets the tree menu reach a TreeWorkspace through TreeMenuPort. Each
 * override answers one need of the menu: settings, the case store, tree nodes, rebuilds, the
 * window or the operator. It keeps only a reference, so the workspace must outlive it.
 */
#pragma once

#include "workspace/tree/TreeMenuPort.h"

namespace dokarscan::workspace {

// A forward declaration is enough because the port keeps only a reference; the definitions include
// the full header.
class TreeWorkspace;

// The tree menu's port over the workspace that owns the menu: the only place
// where the menu's terms meet the workspace's parts.
class TreeWorkspaceMenuPort final : public TreeMenuPort {
public:
    // Explicit, so a workspace is never turned into a port by an implicit conversion.
    explicit TreeWorkspaceMenuPort(TreeWorkspace& w) : w_(w) {}

    const control::ControlProperties& props() const override;
    const std::filesystem::path& caseRoot() const override;
    std::string attachDir() const override;

    control::CaseStore& store() override;
    control::UseCaseMarks& useCase() override;
    const control::FormLookup& lookup() const override;
    control::CustomDocs& customDocs() override;
    control::DocOperations& ops() override;

    // Nodes are handed out read-only; the menu changes the tree only through the rebuild, rename
    // and select calls below.
    const DocTreeNode* selectedNode() const override;
    const TreeSelection& selection() const override;
    const DocTreeNode* node(NodeId id) const override;

    void rebuildAllCases() override;
    void rebuildCase(NodeId caseNode, const std::string& caseNo) override;
    void updateCaseCaption(NodeId caseNode) override;
    void updateRootCaption() override;
    void followRenumberedCase(NodeId caseNode, const std::string& caseNo) override;
    void clearCheckResults(const std::string& caseNo, NodeId caseNode) override;
    void selectAndShow(NodeId id) override;

    void clearViewers() override;
    void processEvents() override;
    void singleViewerFitWidth() override;
    void showBusy(bool on, const std::string& text) override;
    DocChoice chooseClassification() override;

    bool confirm(const std::string& question) override;
    void tell(const std::string& text) override;
    std::string askText(const std::string& caption, const std::string& prompt,
                        const std::string& defaultText) override;
    void log(const std::string& text) override;
    void reportError(const std::string& what, const std::exception& e) override;

private:
    TreeWorkspace& w_;
};

}  // namespace dokarscan::workspace
