#pragma once

#include "imaging/viewer/TZoomMode.h"

namespace dokarscan::imaging {

// Where the rendered page lies in a viewer and which scroll bars it needs.
struct ViewGeometry {
    int renderedWidth = 0, renderedHeight = 0;  // the page at the zoom, at least 1 x 1
    bool horzBar = false, vertBar = false;
    int viewportWidth = 0, viewportHeight = 0;  // the area left beside the scroll bars
    int pictureLeft = 0, pictureTop = 0;        // offset of a centred picture in the viewport
    int horzMax = 0, vertMax = 0;               // largest scroll positions
};

// The toolkit-free zoom and scroll state of a page viewer. The area is the
// viewer's client size with no scroll bar shown; `bar` is a scroll bar's width.
class ViewerModel {
public:
    static constexpr double kMaxZoomPercent = 1000;

    TZoomMode zoomMode = TZoomMode::zmOriginalSize;
    float zoomPercent = 100;
    float prevZoomPercent = 100;
    double maxZoomPercent = kMaxZoomPercent;
    bool centered = false;

    // The zoom that the mode gives for a page in the area. Every result is
    // held to maxZoomPercent, so a thin tall page at fit width stays bounded.
    float ComputeZoomPercent(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar) const;

    // The zoom setter: false (nothing changed) for 0.1 or less, an empty page,
    // or the same value already in percent mode. Else the zoom (held to the
    // maximum) is taken and the mode becomes zmPercent.
    bool SetZoomPercent(double value, bool pageEmpty);

    // Recomputes the zoom of the mode; true when it differs from the previous
    // view's (prevZoomPercent follows it).
    bool Recompute(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar);

    // The layout of the page at the current zoom.
    ViewGeometry Layout(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar) const;
};

}  // namespace dokarscan::imaging
