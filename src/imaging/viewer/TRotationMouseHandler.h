#pragma once

#include "imaging/viewer/TMouseHandler.h"

namespace dokarscan::imaging {

// Modes 8, 9, 10: a left click turns the shown page clockwise by the angle.
// The handler does not save; the owner's mouse-up event writes the page back.
class TRotationMouseHandler : public TMouseHandler {
public:
    TRotationMouseHandler(MouseHandlerPort& viewer, int angle, int cursor);
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    int Angle() const { return angle_; }

private:
    int angle_;
};

}  // namespace dokarscan::imaging
