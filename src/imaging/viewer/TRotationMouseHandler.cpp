#include "imaging/viewer/TRotationMouseHandler.h"

#include <QApplication>

#include "imaging/ImageUtilities.h"
#include "imaging/viewer/ViewerCursors.h"
#include "imaging/viewer/ViewerDocument.h"

namespace dokarscan::imaging {

namespace {

// Shows the wait cursor for the life of the object, also when a turn fails.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

TRotationMouseHandler::TRotationMouseHandler(MouseHandlerPort& viewer, int angle, int cursor)
    : TMouseHandler(viewer), angle_(angle) {
    viewer.SetPictureCursor(ViewerCursor(cursor));
}

void TRotationMouseHandler::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button == Qt::LeftButton) FButtonDown = true;
}

void TRotationMouseHandler::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
    if (button != Qt::LeftButton || !FButtonDown) return;
    FButtonDown = false;
    if (FViewer.Document().Empty()) return;
    {
        WaitCursor wait;
        // The turn is written back to the file, so it works on the whole page.
        FViewer.Document().LoadWhole();
        RotateImage(FViewer.Graphic(), angle_);
    }
    FViewer.UpdateView(true);
}

}  // namespace dokarscan::imaging
