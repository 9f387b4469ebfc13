#pragma once

#include <functional>
#include <string>

#include "workspace/tree/TreeMenuRules.h"

namespace dokarscan::workspace {

struct TreePorts;
class TreeStorePort;
class TreeModelPort;
class TreeUi;
class TreePrompts;

// The tree's context menu: which items it offers for the selection, and the
// operations behind delete, renumber case, copies and reclassify form. It sees
// only the tree's ports by role.
class TreeMenu {
public:
    explicit TreeMenu(const TreePorts& ports);

    // The rule inputs as the selection and the store stand now.
    TreeMenuInput popupInput() const;
    TreeMenuState PopupMenu1Popup() const { return treeMenuState(popupInput()); }

    // Delete the selected case(s), document or form pages.
    void PM101Click();
    // Give the selected case another number.
    void PM102Click();
    // Move every page of the selected form to a form or a new custom document.
    void PM108Click();
    // Change the copies of the selected document.
    void PM111Click();

private:
    void deleteAllCases();
    void deleteCase();
    void deleteDocument();
    void deleteForm();
    // Runs a document or form deletion, then rebuilds the case, its caption and
    // the root's, whether the deletion went through or threw.
    void deletePages(const std::function<void()>& remove);
    // That rebuild.
    void afterPagesDeleted();

    TreeStorePort& data_;
    TreeModelPort& model_;
    TreeUi& window_;
    TreePrompts& prompts_;
};

}  // namespace dokarscan::workspace
