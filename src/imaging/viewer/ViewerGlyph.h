#pragma once

#include <QIcon>
#include <QPixmap>

namespace dokarscan::imaging {

// The pictures of the viewer's tools and zoom buttons.
enum class ViewerGlyph {
    Magnifier,
    ZoomRect,
    Hand,
    TurnLeft,
    Turn180,
    TurnRight,
    AllFullPage,
    FitHeight,
    FitWidth,
    OriginalSize,
    Overview,
    Zoom50,
    Zoom25,
    LayoutOne,
    LayoutWithStrip,
};

// The glyph drawn at `size` x `size` pixels on a transparent ground.
QPixmap DrawViewerGlyph(ViewerGlyph glyph, int size);

// The desktop theme's icon for the glyph, with the drawn glyph as fallback.
QIcon ViewerIcon(ViewerGlyph glyph);

}  // namespace dokarscan::imaging
