/*
 * Checks that MenuItems accepts a list of actions only when each one is present and carries the
 * expected name in the expected order, and that apply() copies a workspace::TreeMenuState onto
 * those actions. A mismatch is refused at construction with std::logic_error, so a wrong menu
 * fails when it is built rather than when it is later used.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QObject>
#include <stdexcept>

#include "form/MenuItems.h"
#include "testsupport/QtApplication.h"
#include "workspace/tree/TreeMenuRules.h"

namespace dokarscan::form::test {
namespace {

// The action is parented to `owner`, so Qt deletes it when `owner` goes out of scope at the end of
// the test.
QAction* item(QObject& owner, const char* name) {
    auto* a = new QAction(&owner);
    a->setObjectName(name);
    return a;
}

// The names and their order are what the constructor compares against, position by position.
constexpr const char* kNames[] = {"PM1", "PM2", "PM3"};

TEST(MenuItemsTest, AnItemMissingOrNamedOtherwiseIsRefusedAtOnce) {
    dokarscan::test::ensureApplication();
    QObject owner;
    QAction* a = item(owner, "PM1");
    QAction* b = item(owner, "PM2");
    EXPECT_THROW(MenuItems({a, b}, kNames), std::logic_error);                       // one missing
    EXPECT_THROW(MenuItems({a, b, item(owner, "PM3x")}, kNames), std::logic_error);  // renamed
    EXPECT_THROW(MenuItems({a, b, nullptr}, kNames), std::logic_error);              // none
    EXPECT_THROW(MenuItems({b, a, item(owner, "PM3")}, kNames), std::logic_error);   // out of order
    // Only the exact names in the exact order pass.
    EXPECT_NO_THROW(MenuItems({a, b, item(owner, "PM3")}, kNames));
}

TEST(MenuItemsTest, TheStateShowsItsItemsAndLeavesUnnamedEnablingAlone) {
    dokarscan::test::ensureApplication();
    QObject owner;
    QAction* a = item(owner, "PM1");
    QAction* b = item(owner, "PM2");
    QAction* c = item(owner, "PM3");
    // PM3 starts disabled so the test can show that apply() leaves it that way.
    c->setEnabled(false);
    const MenuItems items({a, b, c}, kNames);
    workspace::TreeMenuState state;
    state.visible = {"PM1", "PM3"};
    // Only PM1 appears in `enabled`; PM3 has no entry, so its current enabled state must stay as
    // it is.
    state.enabled = {{"PM1", false}};
    items.apply(state);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->isEnabled());
    // PM2 is not listed in `visible`, so apply() hides it.
    EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(c->isEnabled());  // kept
}

}  // namespace
}  // namespace dokarscan::form::test
