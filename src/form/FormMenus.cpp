/*
 * Builds the form's six pop-up menus as children of the form. Each menu is filled with the form's
 * direct child actions whose "menu" property holds that menu's object name. The constructor throws
 * on a name that matches no menu or on a menu left empty.
 */
#include "form/FormMenus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace dokarscan::form {

namespace {

QMenu* newMenu(QWidget& form, const char* name) {
    auto* menu = new QMenu(&form);
    // This object name is what the actions' "menu" property is matched against below.
    menu->setObjectName(QLatin1String(name));
    return menu;
}

}  // namespace

FormMenus::FormMenus(QWidget& form)
    : PopupMenu1(newMenu(form, "PopupMenu1")),
      PopupMenu2(newMenu(form, "PopupMenu2")),
      PopupMenu3(newMenu(form, "PopupMenu3")),
      PopupMenu4(newMenu(form, "PopupMenu4")),
      PopupMenu5(newMenu(form, "PopupMenu5")),
      PopupMenu6(newMenu(form, "PopupMenu6")) {
    const std::array all{PopupMenu1, PopupMenu2, PopupMenu3, PopupMenu4, PopupMenu5, PopupMenu6};
    // Only direct children are taken, and actions without a "menu" property are skipped. Each menu
    // gets its actions in the order findChildren returns them.
    for (QAction* a : form.findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        const QString name = a->property("menu").toString();
        if (name.isEmpty()) continue;
        const auto menu = std::find_if(all.begin(), all.end(), [&](QMenu* m) { return m->objectName() == name; });
        if (menu == all.end())
            throw std::logic_error("the item " + a->objectName().toStdString() + " names the menu " +
                                   name.toStdString() + ", which the form does not build");
        (*menu)->addAction(a);
    }
    for (QMenu* m : all)
        if (m->actions().isEmpty())
            throw std::logic_error("the menu " + m->objectName().toStdString() + " has no items");
}

}  // namespace dokarscan::form
