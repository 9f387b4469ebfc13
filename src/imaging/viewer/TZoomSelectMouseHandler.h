#pragma once

#include <QPoint>
#include <memory>

#include "imaging/viewer/TMouseHandler.h"

class QRubberBand;

namespace dokarscan::imaging {

// Mode 5: a rectangle dragged with the left button is zoomed to fill the view
// (at most 200 percent) and scrolled into view.
class TZoomSelectMouseHandler : public TMouseHandler {
public:
    static constexpr double kMaxZoom = 200;

    explicit TZoomSelectMouseHandler(MouseHandlerPort& viewer);
    ~TZoomSelectMouseHandler() override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) override;

    // The zoom a picture rectangle of w x h gets in a viewer of the size.
    static double ZoomFor(double currentZoom, int viewerWidth, int viewerHeight, int w, int h);

private:
    QPoint start_, end_;
    std::unique_ptr<QRubberBand> band_;
};

}  // namespace dokarscan::imaging
