#pragma once

class QMenu;
class QWidget;

namespace dokarscan::form {

// The form's pop-up menus, each holding the actions of the form description
// whose "menu" property names it. The helpers are handed the menus they open,
// so none is looked up by its name.
class FormMenus {
public:
    // The menus become children of `form` and take its direct child actions.
    // Throws std::logic_error when an action names a menu not built here or a
    // menu gets no action: a renamed menu stops every form from being built
    // instead of opening empty or not at all.
    explicit FormMenus(QWidget& form);

    QMenu* const PopupMenu1;  // the tree's
    QMenu* const PopupMenu2;  // the viewer layouts, behind ViewModeBtn
    QMenu* const PopupMenu3;  // the colours: its button is never shown
    QMenu* const PopupMenu4;  // the page list's: the list is never shown
    QMenu* const PopupMenu5;  // the page viewers'
    QMenu* const PopupMenu6;  // the thumbnails'
};

}  // namespace dokarscan::form
