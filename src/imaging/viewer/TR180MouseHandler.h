#pragma once

#include "imaging/viewer/TRotationMouseHandler.h"
#include "imaging/viewer/ViewerCursors.h"

namespace dokarscan::imaging {

// Turns the page by 180 degrees clockwise on a left click.
class TR180MouseHandler : public TRotationMouseHandler {
public:
    explicit TR180MouseHandler(MouseHandlerPort& viewer) : TRotationMouseHandler(viewer, 180, kCursorTurn180) {}
};

}  // namespace dokarscan::imaging
