#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace dokarscan::imaging {

class Page;

// The magnifier's borderless window: a square of the page at its own
// resolution around a page point, inside a grey ring.
class TAmplifierWindow : public QWidget {
public:
    static constexpr int kWidth = 372, kHeight = 353;

    TAmplifierWindow();
    // Shows the page around (px, py).
    void ShowPagePoint(const Page& page, QPoint pagePoint);
    QPoint PagePoint() const { return point_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage view_;
    QPoint point_;
};

}  // namespace dokarscan::imaging
