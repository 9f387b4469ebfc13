#pragma once

#include <memory>

#include "imaging/viewer/TAmplifierWindow.h"
#include "imaging/viewer/TMouseHandler.h"

namespace dokarscan::imaging {

// Mode 6: while the left button is held, a window shows the page around the
// pointer at the page's own resolution; the pointer is hidden meanwhile.
class TAmplifierMouseHandler : public TMouseHandler {
public:
    explicit TAmplifierMouseHandler(MouseHandlerPort& viewer);
    ~TAmplifierMouseHandler() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) override;

    const TAmplifierWindow* Window() const { return window_.get(); }

private:
    void showMagnified(int x, int y);

    std::unique_ptr<TAmplifierWindow> window_;
};

}  // namespace dokarscan::imaging
