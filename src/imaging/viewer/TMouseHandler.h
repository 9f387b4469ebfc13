#pragma once

#include <Qt>

#include "imaging/viewer/MouseHandlerPort.h"

namespace dokarscan::imaging {

// What a viewer's mouse mode does with the mouse. The viewer calls its
// handler first and fires its own events second. X and Y are picture
// coordinates: the rendered page's pixel under the pointer, which moves with
// scrolling. The base behaviour only tracks the press.
class TMouseHandler {
public:
    explicit TMouseHandler(MouseHandlerPort& viewer) : FViewer(viewer) {}
    virtual ~TMouseHandler() = default;
    TMouseHandler(const TMouseHandler&) = delete;
    TMouseHandler& operator=(const TMouseHandler&) = delete;

    virtual void BeforeViewChange() {}
    virtual void AfterViewChange() {}
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) { FButtonDown = true; }
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) { FButtonDown = false; }
    virtual void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {}
    virtual void DblClick() {}
    virtual void Click() {}

    bool ButtonDown() const { return FButtonDown; }

protected:
    MouseHandlerPort& FViewer;
    bool FButtonDown = false;
};

}  // namespace dokarscan::imaging
