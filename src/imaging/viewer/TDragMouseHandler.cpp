/*
 * Pans the viewer by dragging. A press records the picture point under the pointer. Each move then
 * shifts both scroll positions by the pointer's distance from that point, and the release ends the
 * drag. The cursor shows an open hand at rest and a closed hand while the button is down.
 */
#include "imaging/viewer/TDragMouseHandler.h"

#include "imaging/viewer/ViewerCursors.h"
#include "imaging/viewer/ViewerModel.h"

namespace dokarscan::imaging {

TDragMouseHandler::TDragMouseHandler(MouseHandlerPort& viewer) : TMouseHandler(viewer) {
    viewer.SetPictureCursor(ViewerCursor(kCursorHandOpened));
}

void TDragMouseHandler::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    // On a page with no scroll bar no drag starts, and FButtonDown stays false, so MouseMove and
    // MouseUp then do nothing.
    if (!FViewer.Geometry().horzBar && !FViewer.Geometry().vertBar) return;
    if (button == Qt::RightButton) return;
    FButtonDown = true;
    startX_ = x;
    startY_ = y;
    FViewer.SetPictureCursor(ViewerCursor(kCursorHandClosed));
}

void TDragMouseHandler::MouseMove(Qt::MouseButtons, Qt::KeyboardModifiers, int x, int y) {
    if (!FButtonDown) return;
    // x is a picture coordinate, so the new position brings startX_ back under the pointer: at
    // position 100, start 300 and pointer now at 280, the position becomes 120 and the pointer
    // reads 300 again.
    FViewer.SetScrollPositions(FViewer.HorzPosition() + startX_ - x, FViewer.VertPosition() + startY_ - y);
    FViewer.RepaintNow();
}

void TDragMouseHandler::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    if (!FButtonDown) return;
    FViewer.SetPictureCursor(ViewerCursor(kCursorHandOpened));
    FButtonDown = false;
}

}  // namespace dokarscan::imaging
