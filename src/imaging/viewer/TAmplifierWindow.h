#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

#include "imaging/viewer/ViewRenderer.h"

namespace dokarscan::imaging {

// The magnifier's borderless window: a square of the page at its own
// resolution around a page point, inside a grey ring.
class TAmplifierWindow : public QWidget {
public:
    static constexpr int kWidth = 372, kHeight = 353;

    TAmplifierWindow();
    // Shows the page around a page point from a picture of it.
    void ShowPagePoint(const PagePicture& picture, QPoint pagePoint);
    QPoint PagePoint() const { return point_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage view_;
    QPoint point_;
};

}  // namespace dokarscan::imaging
