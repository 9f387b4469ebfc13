#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "control/properties/ControlState.h"
#include "control/store/CaseParts.h"
#include "platform/ui/PromptService.h"
#include "workspace/tree/CaseChange.h"
#include "workspace/tree/DocTree.h"
#include "workspace/tree/TreePorts.h"
#include "workspace/tree/TreeSelection.h"
#include "workspace/tree/TreeSelectionOwner.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::workspace {

class DocTreeBuilder;
class TreeViewHandlers;
class TreeMenu;

// The document tree with everything its rules work on: the control's state,
// the case parts wired to it, the selection and its owner, the prompts and
// the window around the tree. The form holds one; tests build one over a
// fixture state.
class TreeWorkspace : public control::CaseParts {
public:
    TreeWorkspace(control::ControlState& state, platform::ui::PromptService& prompts, TreeUi& ui);
    ~TreeWorkspace();
    TreeWorkspace(const TreeWorkspace&) = delete;
    TreeWorkspace& operator=(const TreeWorkspace&) = delete;

    control::ControlState& state;
    platform::ui::PromptService& prompts;
    TreeUi& ui;

    DocTree tree;

private:
    TreeSelectionOwner selectionOwner_;

public:
    // The selection, read only; its owner changes it.
    const TreeSelection& sel;
    TreeSelectionOwner& selectionOwner() { return selectionOwner_; }

    DocTreeBuilder& builder() { return *builder_; }
    TreeViewHandlers& handlers() { return *handlers_; }
    TreeMenu& menu() { return *menu_; }
    // The store, the tree with its selection, the window and the operator, as
    // the tree's helpers and the page commands see them.
    const TreePorts& ports() const { return portRefs_; }

    // Removes the case's check results, hides the check-help button and gives
    // the case node the document image.
    void ClearCaseCheckResults(const std::string& caseNo, NodeId caseNode);
    // Renews the tree after the case changed: its nodes, captions, check
    // results and the selection shown, as the change asks (see CaseChange).
    void caseChanged(NodeId caseNode, const std::string& caseNo, CaseChange change);

    // Paths and settings the rules read.
    const std::filesystem::path& caseRoot() const { return state.caseRoot; }
    std::string attachDir() const { return control::attachDirOf(state); }
    void log(const support::LogText& text) { ui.log(text); }
    // An error of an operation: logged and shown.
    void reportError(const std::string& what, const std::exception& e);

private:
    // What the builder, the handlers and the menu see of this workspace, by
    // role; made before them.
    class Ports;
    std::unique_ptr<Ports> ports_;
    TreePorts portRefs_;
    std::unique_ptr<DocTreeBuilder> builder_;
    std::unique_ptr<TreeViewHandlers> handlers_;
    std::unique_ptr<TreeMenu> menu_;
};

}  // namespace dokarscan::workspace
