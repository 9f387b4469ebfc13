/*
 * Turns the viewer's cursor numbers into cursors: the two hands use Qt's own shapes, the turn,
 * zoom-rectangle and magnifier cursors draw their tool glyph at 32 pixels, and any unknown number
 * gets the arrow.
 */
#include "imaging/viewer/ViewerCursors.h"

#include "imaging/viewer/ViewerGlyph.h"

namespace dokarscan::imaging {

QCursor ViewerCursor(int number) {
    // Hot spots are in the 32-pixel glyph's own units: the turns click at its middle, the zoom
    // rectangle at its dashed corner and the magnifier near its lens.
    auto drawn = [](ViewerGlyph g, int hotX, int hotY) { return QCursor(DrawViewerGlyph(g, 32), hotX, hotY); };
    switch (number) {
        case kCursorHandOpened:
            return QCursor(Qt::OpenHandCursor);
        case kCursorHandClosed:
            return QCursor(Qt::ClosedHandCursor);
        case kCursorTurnRight:
            return drawn(ViewerGlyph::TurnRight, 16, 16);
        case kCursorTurn180:
            return drawn(ViewerGlyph::Turn180, 16, 16);
        case kCursorTurnLeft:
            return drawn(ViewerGlyph::TurnLeft, 16, 16);
        case kCursorZoomRect:
            return drawn(ViewerGlyph::ZoomRect, 4, 4);
        case kCursorMagnifier:
            return drawn(ViewerGlyph::Magnifier, 12, 12);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace dokarscan::imaging
