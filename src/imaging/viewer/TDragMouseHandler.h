#pragma once

#include "imaging/viewer/TMouseHandler.h"

namespace dokarscan::imaging {

// Mode 0: drag the view with the open hand; the page point taken at the press
// stays under the pointer. Does nothing on a page that fits the view, or with
// the right button.
class TDragMouseHandler : public TMouseHandler {
public:
    explicit TDragMouseHandler(MouseHandlerPort& viewer);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) override;

private:
    int startX_ = 0, startY_ = 0;
};

}  // namespace dokarscan::imaging
