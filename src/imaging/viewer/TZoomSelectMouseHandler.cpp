/*
 * Zooms to a rectangle dragged with the left button. The press records one corner and moves draw a
 * QRubberBand over the viewport. The release computes the zoom that fits the rectangle into the
 * viewer, sets it, and scrolls the rectangle's top left to the view's top left. Corners are held
 * in picture coordinates, so the band is moved into viewport coordinates whenever it is drawn.
 */
#include "imaging/viewer/TZoomSelectMouseHandler.h"

#include <QRubberBand>
#include <algorithm>
#include <cstdlib>

#include "imaging/viewer/ViewerCursors.h"
#include "imaging/viewer/ViewerDocument.h"
#include "imaging/viewer/ViewerModel.h"

namespace dokarscan::imaging {

TZoomSelectMouseHandler::TZoomSelectMouseHandler(MouseHandlerPort& viewer) : TMouseHandler(viewer) {
    viewer.SetPictureCursor(ViewerCursor(kCursorZoomRect));
}

TZoomSelectMouseHandler::~TZoomSelectMouseHandler() = default;

double TZoomSelectMouseHandler::ZoomFor(double currentZoom, int viewerWidth, int viewerHeight, int w, int h) {
    // The smaller ratio makes the whole rectangle fit: a 200 x 100 rectangle in a 600 x 400 viewer
    // gives ratios 3 and 4, so at 50 percent the new zoom is 150.
    const double fit = std::min(static_cast<double>(viewerWidth) / w, static_cast<double>(viewerHeight) / h);
    return std::min(std::min(fit * currentZoom, ViewerModel::kMaxZoomPercent), kMaxZoom);
}

void TZoomSelectMouseHandler::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton) return;
    FButtonDown = true;
    start_ = end_ = QPoint(x, y);
    if (!band_) band_ = std::make_unique<QRubberBand>(QRubberBand::Rectangle, FViewer.PictureArea());
}

void TZoomSelectMouseHandler::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers, int x, int y) {
    if (!FButtonDown || !(buttons & Qt::LeftButton)) return;
    end_ = QPoint(x, y);
    // Picture coordinates are turned back into viewport coordinates by the picture's margin minus
    // the scroll offsets.
    const QPoint shift(FViewer.Geometry().pictureLeft - FViewer.HorzPosition(),
                       FViewer.Geometry().pictureTop - FViewer.VertPosition());
    band_->setGeometry(QRect(start_, end_).normalized().translated(shift));
    band_->show();
}

void TZoomSelectMouseHandler::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton || !FButtonDown) return;
    FButtonDown = false;
    if (band_) band_->hide();
    end_ = QPoint(x, y);
    const int left = std::min(start_.x(), end_.x()), top = std::min(start_.y(), end_.y());
    const int w = std::abs(end_.x() - start_.x()), h = std::abs(end_.y() - start_.y());
    if (w <= 0 || h <= 0 || FViewer.Document().Empty()) return;
    const double old = FViewer.ZoomPercent();
    const double zoom = ZoomFor(old, FViewer.ViewWidth(), FViewer.ViewHeight(), w, h);
    // Anti-aliasing is set first, so the layout that the zoom change causes already draws with it.
    FViewer.SetAntiAliased(zoom < 100);
    FViewer.SetZoomPercent(zoom);
    // k uses the zoom actually set, since the viewer may not take the asked value. UpdateView has
    // just scrolled to 0, 0, so the corner is then scrolled to its place at the new zoom.
    const double k = FViewer.ZoomPercent() / old;
    FViewer.SetScrollPositions(static_cast<int>(left * k), static_cast<int>(top * k));
}

}  // namespace dokarscan::imaging
