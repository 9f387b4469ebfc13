/*
 * Magnifier mode for the viewer. A left press on a page that is not empty hides the pointer and
 * opens a TAmplifierWindow centred on it. Moves inside the rendered page keep the window under the
 * pointer, filled with the page at 100%. Release destroys the window and brings back the magnifier
 * cursor. FButtonDown ties the three together, so moves and releases without a press do nothing.
 */
#include "imaging/viewer/TAmplifierMouseHandler.h"

#include <cmath>

#include "imaging/viewer/ViewerCursors.h"
#include "imaging/viewer/ViewerDocument.h"
#include "imaging/viewer/ViewerModel.h"

namespace dokarscan::imaging {

TAmplifierMouseHandler::TAmplifierMouseHandler(MouseHandlerPort& viewer) : TMouseHandler(viewer) {
    viewer.SetPictureCursor(ViewerCursor(kCursorMagnifier));
}

TAmplifierMouseHandler::~TAmplifierMouseHandler() {
    // A handler replaced during a press gives the pointer back.
    if (FButtonDown) FViewer.SetPictureCursor(ViewerCursor(kCursorMagnifier));
}

void TAmplifierMouseHandler::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (button != Qt::LeftButton || FViewer.Document().Empty()) return;
    FButtonDown = true;
    FViewer.SetPictureCursor(QCursor(Qt::BlankCursor));
    window_ = std::make_unique<TAmplifierWindow>();
    showMagnified(x, y);
    window_->show();
}

void TAmplifierMouseHandler::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
    if (!FButtonDown) return;
    const ViewGeometry& g = FViewer.Geometry();
    // Moves off the rendered page leave the window where it last was.
    if (x < 0 || x >= g.renderedWidth || y < 0 || y >= g.renderedHeight) return;
    showMagnified(x, y);
}

void TAmplifierMouseHandler::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button != Qt::LeftButton || !FButtonDown) return;
    window_.reset();
    FViewer.SetPictureCursor(ViewerCursor(kCursorMagnifier));
    FButtonDown = false;
}

void TAmplifierMouseHandler::showMagnified(int x, int y) {
    const int half = window_->width() / 2;
    const QPoint origin =
        FViewer.PictureArea()->mapToGlobal(QPoint(FViewer.Geometry().pictureLeft, FViewer.Geometry().pictureTop));
    // The window is centred on the pointer: view coordinates plus the page's offset on screen,
    // less the scroll positions.
    window_->move(origin.x() + x - half - FViewer.HorzPosition(), origin.y() + y - half - FViewer.VertPosition());
    // k turns view pixels into page pixels: at 50% zoom, view x 300 is page x 600.
    const double k = 100.0 / FViewer.ZoomPercent();
    const QPoint page(static_cast<int>(std::nearbyint(x * k)), static_cast<int>(std::nearbyint(y * k)));
    // From the held pictures: a page held reduced shows its part in view when
    // that covers the window, else its reduced copy.
    const PagePicture picture = FViewer.Document().PictureFor(page.x() - half, page.y() - half, page.x() + half,
                                                              page.y() + window_->height() - half, 1.0);
    window_->ShowPagePoint(picture, page);
}

}  // namespace dokarscan::imaging
