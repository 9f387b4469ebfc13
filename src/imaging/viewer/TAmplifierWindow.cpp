/*
 * A borderless tooltip window showing the page at 100% around a page point, framed by a grey ring.
 * ShowPagePoint renders the window-sized rectangle centred on the point into a QImage, and
 * paintEvent draws that image and the ring.
 */
#include "imaging/viewer/TAmplifierWindow.h"

#include <QPainter>

#include "imaging/viewer/ViewRenderer.h"

namespace dokarscan::imaging {

TAmplifierWindow::TAmplifierWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // It shows without being activated, so the viewer's window stays the active one.
    setAttribute(Qt::WA_ShowWithoutActivating);
    resize(kWidth, kHeight);
}

void TAmplifierWindow::ShowPagePoint(const PagePicture& picture, QPoint pagePoint) {
    point_ = pagePoint;
    const int half = width() / 2;
    // A 1-bit page is rendered as black and white.
    const bool bw = picture.picture && picture.picture->format() == PixelFormat::Bw1;
    const std::vector<std::uint32_t> pixels =
        RenderPictureRect(picture, 100, bw, pagePoint.x() - half, pagePoint.y() - half, width(), height());
    QImage view(width(), height(), QImage::Format_RGB32);
    // Copied row by row through scanLine, which gives each row's start in the image.
    for (int y = 0; y < height(); ++y)
        std::copy_n(pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width()), width(),
                    reinterpret_cast<std::uint32_t*>(view.scanLine(y)));
    view_ = std::move(view);
    update();
}

void TAmplifierWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, view_);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), 6));
    p.setBrush(Qt::NoBrush);
    // The ring is inset by 3, half the 6-pixel pen, so it lies wholly inside the window.
    p.drawEllipse(QRect(3, 3, width() - 6, height() - 6));
}

}  // namespace dokarscan::imaging
