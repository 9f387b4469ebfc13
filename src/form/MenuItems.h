#pragma once

#include <span>
#include <vector>

class QAction;

namespace dokarscan::workspace {
struct TreeMenuState;
}

namespace dokarscan::form {

// A popup menu's items as the generated members of the form, paired with the
// names its rules use: a renamed item fails to build instead of escaping the
// menu's rules.
class MenuItems {
public:
    // `actions` in the order of `names`; throws std::logic_error when an
    // action is missing or named otherwise.
    MenuItems(std::vector<QAction*> actions, std::span<const char* const> names);

    // Shows the items the state shows and sets the enabling it names.
    void apply(const workspace::TreeMenuState& state) const;

private:
    std::vector<QAction*> actions_;
    std::span<const char* const> names_;
};

}  // namespace dokarscan::form
