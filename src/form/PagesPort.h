#pragma once

#include "form/FormBasics.h"

namespace dokarscan::imaging {
class TImageScrollBox;
}

namespace dokarscan::form {

// What the thumbnail strip and the page commands see of the form: the
// viewers they fill and the tree they show again.
class PagesPort : public virtual FormBasics {
public:
    // ISB1..ISB8 (n = 1..8).
    virtual imaging::TImageScrollBox* viewer(int n) = 0;
    // The viewer clicked last (none before the first).
    virtual imaging::TImageScrollBox* currentViewer() = 0;
    // The viewer becomes the current one, as if clicked.
    virtual void makeViewerCurrent(imaging::TImageScrollBox& v) = 0;
    // A turned page back to its file; false (with a message) when it was not written.
    virtual bool writeBack(imaging::TImageScrollBox& v) = 0;
    // Keeps the viewer's scroll and zoom for its menus.
    virtual void storeViewerState(imaging::TImageScrollBox& v) = 0;
    // The tree's selection is shown again (after a thumbnail's drag).
    virtual void showSelectionAgain() = 0;
    // The smoothing box is ticked.
    virtual bool smoothing() const = 0;
    // The thumbnail menu's classification items, carried out by the tree.
    virtual void PM601Click() = 0;
    virtual void PM602Click() = 0;

protected:
    ~PagesPort() = default;
};

}  // namespace dokarscan::form
