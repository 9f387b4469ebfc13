#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "control/CaseCounts.h"
#include "control/CaseStore.h"
#include "control/ControlState.h"
#include "control/CustomDocs.h"
#include "control/DocOperations.h"
#include "control/FormLookup.h"
#include "control/UseCaseMarks.h"
#include "control/WarehouseScope.h"
#include "platform/ui/PromptService.h"
#include "workspace/DocTree.h"
#include "workspace/TreeSelection.h"
#include "workspace/TreeUi.h"

namespace dokarscan::workspace {

class DocTreeBuilder;
class TreeViewHandlers;
class TreeMenu;
class PageClassification;

// The document tree with everything its rules work on: the control's state,
// the case store and its lookups, the selection, the prompts and the window
// around the tree. The form holds one; tests build one over a fixture store.
class TreeWorkspace {
public:
    TreeWorkspace(control::ControlState& state, platform::ui::PromptService& prompts, TreeUi& ui);
    ~TreeWorkspace();
    TreeWorkspace(const TreeWorkspace&) = delete;
    TreeWorkspace& operator=(const TreeWorkspace&) = delete;

    // Takes the case root, unclassified folder and properties from the state
    // again (after the start-up and after property writes).
    void syncSettings();

    control::ControlState& state;
    platform::ui::PromptService& prompts;
    TreeUi& ui;

    control::CaseStore store;
    control::FormLookup lookup;
    control::CustomDocs customDocs;
    control::DocOperations ops;
    control::WarehouseScope scope;
    control::CaseCounts counts;
    control::UseCaseMarks useCase;

    DocTree tree;
    TreeSelection sel;

    // Removes a case's check results from disk; the case check replaces the
    // stand-in when it arrives.
    std::function<void(const std::filesystem::path& caseFolder)> clearCheckResultFiles;

    DocTreeBuilder& builder() { return *builder_; }
    TreeViewHandlers& handlers() { return *handlers_; }
    TreeMenu& menu() { return *menu_; }
    PageClassification& classification() { return *classification_; }

    // Removes the case's check results, hides the check-help button and gives
    // the case node the document image.
    void ClearCaseCheckResults(const std::string& caseNo, NodeId caseNode);

    // Paths and settings the rules read.
    const std::filesystem::path& caseRoot() const { return store.settings().caseRoot; }
    const std::string& attachDir() const { return store.settings().attachDir; }
    // Case root + case number + "/", as the selection keeps it.
    std::string caseDirText(const std::string& caseNo) const;
    void log(const std::string& text) { ui.log(text); }
    // An error of an operation: logged and shown.
    void reportError(const std::string& what, const std::exception& e);

    // The unclassified folders of either side.
    static bool isAttachFolder(const std::string& docDir) { return docDir == "Attach" || docDir == "S_Attach"; }

private:
    std::unique_ptr<DocTreeBuilder> builder_;
    std::unique_ptr<TreeViewHandlers> handlers_;
    std::unique_ptr<TreeMenu> menu_;
    std::unique_ptr<PageClassification> classification_;
};

}  // namespace dokarscan::workspace
