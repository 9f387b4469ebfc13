#pragma once

#include "imaging/viewer/TRotationMouseHandler.h"
#include "imaging/viewer/ViewerCursors.h"

namespace dokarscan::imaging {

// Turns the page by 90 degrees clockwise on a left click.
class TR90MouseHandler : public TRotationMouseHandler {
public:
    explicit TR90MouseHandler(MouseHandlerPort& viewer) : TRotationMouseHandler(viewer, 90, kCursorTurnRight) {}
};

}  // namespace dokarscan::imaging
