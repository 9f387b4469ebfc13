#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <stdexcept>
#include <string>

#include "form/FormMenus.h"
#include "testsupport/QtApplication.h"

namespace dokarscan::form::test {
namespace {

// An item of the form description: an action of the form naming its menu.
QAction* item(QWidget& form, const char* name, const char* menu) {
    auto* a = new QAction(&form);
    a->setObjectName(name);
    if (menu) a->setProperty("menu", QString::fromLatin1(menu));
    return a;
}

// One item for each of the six menus, and one in none.
void itemsOfEveryMenu(QWidget& form) {
    for (const char* menu : {"PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4", "PopupMenu5", "PopupMenu6"})
        item(form, (std::string("item of ") + menu).c_str(), menu);
    item(form, "loose", nullptr);
}

std::string refusal(QWidget& form) {
    try {
        FormMenus menus(form);
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return "";
}

TEST(FormMenusTest, EachItemGoesToTheMenuItNamesInTheFormsOrder) {
    dokarscan::test::ensureApplication();
    QWidget form;
    itemsOfEveryMenu(form);
    QAction* second = item(form, "second", "PopupMenu6");
    const FormMenus menus(form);
    const std::pair<QMenu*, const char*> expected[] = {
        {menus.PopupMenu1, "PopupMenu1"}, {menus.PopupMenu2, "PopupMenu2"}, {menus.PopupMenu3, "PopupMenu3"},
        {menus.PopupMenu4, "PopupMenu4"}, {menus.PopupMenu5, "PopupMenu5"}, {menus.PopupMenu6, "PopupMenu6"}};
    for (const auto& [menu, name] : expected) {
        EXPECT_EQ(menu->objectName(), QLatin1String(name));
        EXPECT_EQ(menu->parent(), &form);
        ASSERT_FALSE(menu->actions().isEmpty()) << name;
        EXPECT_EQ(menu->actions().front()->objectName(), QString("item of ") + name);
    }
    EXPECT_EQ(menus.PopupMenu6->actions().size(), 2);
    EXPECT_EQ(menus.PopupMenu6->actions().back(), second);
    EXPECT_TRUE(form.findChild<QAction*>("loose")->associatedObjects().isEmpty()) << "an item of no menu stays out";
}

// A menu renamed in the form description or in the code is refused when the
// form is built, instead of a right click opening nothing.
TEST(FormMenusTest, AnItemOfAMenuNotBuiltOrAMenuWithoutItemsIsRefused) {
    dokarscan::test::ensureApplication();
    {
        QWidget form;
        itemsOfEveryMenu(form);
        item(form, "PM701", "PopupMenu7");
        EXPECT_EQ(refusal(form), "the item PM701 names the menu PopupMenu7, which the form does not build");
    }
    {
        QWidget form;
        for (const char* menu : {"PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4", "PopupMenu6"})
            item(form, "an item", menu);
        EXPECT_EQ(refusal(form), "the menu PopupMenu5 has no items");
    }
}

}  // namespace
}  // namespace dokarscan::form::test
