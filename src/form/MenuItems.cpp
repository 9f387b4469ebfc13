/*
 * Pairs a popup menu's actions with the names its rules use and checks the pairing once, when
 * built; apply then sets each action's visibility and enabling from the tree menu state, looked up
 * by name.
 */
#include "form/MenuItems.h"

#include <QAction>
#include <stdexcept>
#include <string>

#include "workspace/tree/TreeMenuRules.h"

namespace dokarscan::form {

MenuItems::MenuItems(std::vector<QAction*> actions, std::span<const char* const> names)
    : actions_(std::move(actions)), names_(names) {
    if (actions_.size() != names_.size()) throw std::logic_error("menu items and their rules' names differ in number");
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (!actions_[i] || actions_[i]->objectName() != QLatin1String(names_[i]))
            throw std::logic_error(std::string("menu item out of its rules: ") + names_[i]);
}

void MenuItems::apply(const workspace::TreeMenuState& state) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        actions_[i]->setVisible(state.shows(names_[i]));
        // An item whose enabling the state does not name keeps its current enabled state.
        if (auto on = state.enabling(names_[i])) actions_[i]->setEnabled(*on);
    }
}

}  // namespace dokarscan::form
