/*
 * Declares one object that implements the store, tree-model and operator-prompt interfaces
 * together over a single TreeWorkspace, so code that needs any of these roles can take a narrow
 * interface while every call still lands on the same workspace. It keeps no state of its own
 * beyond its reference to that workspace.
 */
#pragma once

#include "workspace/tree/TreeModelPort.h"
#include "workspace/tree/TreePrompts.h"
#include "workspace/tree/TreeStorePort.h"

namespace dokarscan::workspace {

class TreeWorkspace;

// The ports by role over the workspace that owns them (the window's port,
// TreeUi, the form implements): the only place where their terms meet the
// workspace's parts.
class TreeWorkspacePorts final : public TreeStorePort, public TreeModelPort, public TreePrompts {
public:
    // Only a reference is kept, so the workspace must outlive this object; nothing here takes
    // ownership or copies it.
    explicit TreeWorkspacePorts(TreeWorkspace& w) : w_(w) {}

    // The store.
    const control::ControlProperties& props() const override;
    const control::ServerTables& tables() const override;
    const std::filesystem::path& caseRoot() const override;
    std::string attachDir() const override;
    control::CaseStore& store() override;
    const control::CaseCounts& counts() const override;
    control::UseCaseMarks& useCase() override;
    const control::FormLookup& lookup() const override;
    control::CustomDocs& customDocs() override;
    control::DocOperations& ops() override;
    const control::WarehouseScope& scope() const override;

    // The tree and its selection.
    DocTree& tree() override;
    const TreeSelection& selection() const override;
    TreeSelectionOwner& selectionOwner() override;
    void rebuildAllCases() override;
    void rebuildCase(NodeId caseNode, const std::string& caseNo) override;
    void rebuildCaseKeepingSelection(NodeId caseNode, const std::string& caseNo) override;
    void updateCaseCaption(NodeId caseNode) override;
    void updateRootCaption() override;
    void followRenumberedCase(NodeId caseNode, const std::string& caseNo) override;
    void clearCheckResults(const std::string& caseNo, NodeId caseNode) override;
    void selectAttachNode(int level) override;
    void showSelection() override;
    void caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change) override;

    // The operator.
    bool confirm(const std::string& question) override;
    void tell(const std::string& text) override;
    std::string askText(const std::string& caption, const std::string& prompt, const std::string& defaultText) override;
    void log(const std::string& text) override;
    void reportError(const std::string& what, const std::exception& e) override;

private:
    // Because it is a reference member, the class cannot be copy-assigned and always refers to the
    // workspace it was built with.
    TreeWorkspace& w_;
};

}  // namespace dokarscan::workspace
