#pragma once

#include "imaging/viewer/TRotationMouseHandler.h"
#include "imaging/viewer/ViewerCursors.h"

namespace dokarscan::imaging {

// Turns the page by 270 degrees clockwise on a left click.
class TR270MouseHandler : public TRotationMouseHandler {
public:
    explicit TR270MouseHandler(MouseHandlerPort& viewer) : TRotationMouseHandler(viewer, 270, kCursorTurnLeft) {}
};

}  // namespace dokarscan::imaging
