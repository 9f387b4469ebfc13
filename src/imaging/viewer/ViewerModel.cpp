/*
 * Works out the viewer's zoom and scroll layout from page and area sizes with no widgets.
 * ComputeZoomPercent derives a zoom from zoomMode, Recompute stores it and reports whether it
 * differs from prevZoomPercent, and SetZoomPercent switches to a fixed percent. Layout reads the
 * stored zoomPercent, so it reflects whatever Recompute or SetZoomPercent set last, and turns it
 * into rendered size, scroll bars, scroll ranges and centring offsets.
 */
#include "imaging/viewer/ViewerModel.h"

#include <algorithm>
#include <cmath>

namespace dokarscan::imaging {

namespace {

// Truncates and never gives less than 1: 333 pixels at 50% gives 166.
int scaled(int size, float zoom) { return std::max(1, static_cast<int>(std::trunc(size * (zoom / 100.0)))); }

}  // namespace

float ViewerModel::ComputeZoomPercent(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar) const {
    // A page without pixels keeps the current zoom.
    if (pageWidth <= 0 || pageHeight <= 0) return zoomPercent;
    const int w = std::max(areaWidth, 1), h = std::max(areaHeight, 1);
    float zoom = zoomPercent;
    switch (zoomMode) {
        case TZoomMode::zmOriginalSize:
            zoom = 100;
            break;
        case TZoomMode::zmFullPage:
        case TZoomMode::zmFitToPage: {
            const float rx = static_cast<float>(w) / static_cast<float>(pageWidth);
            const float ry = static_cast<float>(h) / static_cast<float>(pageHeight);
            zoom = 100 * std::min(rx, ry);
            // Fit to page only shrinks, full page may enlarge: a 1000 x 2000 page in 800 x 600
            // gives min(0.8, 0.3), so 30%.
            if (zoomMode == TZoomMode::zmFitToPage) zoom = std::min(zoom, 100.0f);
            break;
        }
        case TZoomMode::zmFitWidth:
            zoom = 100.0f * static_cast<float>(w) / static_cast<float>(pageWidth);
            // The vertical bar that a taller page needs takes its width from the view.
            if (scaled(pageHeight, std::min<float>(zoom, static_cast<float>(maxZoomPercent))) > h && w > bar)
                zoom = 100.0f * static_cast<float>(w - bar) / static_cast<float>(pageWidth);
            break;
        case TZoomMode::zmFitHeight:
            zoom = 100.0f * static_cast<float>(h) / static_cast<float>(pageHeight);
            break;
        case TZoomMode::zmPercent:
            break;
    }
    return std::min(zoom, static_cast<float>(maxZoomPercent));
}

bool ViewerModel::SetZoomPercent(double value, bool pageEmpty) {
    // Values of 0.1 or less are ignored, and asking again for the current fixed percent returns
    // false, changing nothing.
    if (pageEmpty || value <= 0.1) return false;
    if (zoomMode == TZoomMode::zmPercent && static_cast<float>(value) == zoomPercent) return false;
    prevZoomPercent = zoomPercent;
    zoomPercent = static_cast<float>(std::min(value, maxZoomPercent));
    zoomMode = TZoomMode::zmPercent;
    return true;
}

bool ViewerModel::Recompute(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar) {
    zoomPercent = ComputeZoomPercent(pageWidth, pageHeight, areaWidth, areaHeight, bar);
    // Compared with the zoom the last Recompute or SetZoomPercent left.
    const bool changed = prevZoomPercent != zoomPercent;
    prevZoomPercent = zoomPercent;
    return changed;
}

ViewGeometry ViewerModel::Layout(int pageWidth, int pageHeight, int areaWidth, int areaHeight, int bar) const {
    ViewGeometry g;
    g.renderedWidth = scaled(pageWidth, zoomPercent);
    g.renderedHeight = scaled(pageHeight, zoomPercent);
    // A bar on one side narrows the other, which may then need its own.
    g.vertBar = g.renderedHeight > areaHeight;
    g.horzBar = g.renderedWidth > areaWidth - (g.vertBar ? bar : 0);
    // Area 800 x 600, bar 17, picture 810 x 590: no vertical bar at first, a horizontal one, which
    // leaves 583 rows, so the vertical bar is needed after all.
    if (g.horzBar && !g.vertBar) g.vertBar = g.renderedHeight > areaHeight - bar;
    g.viewportWidth = std::max(0, areaWidth - (g.vertBar ? bar : 0));
    g.viewportHeight = std::max(0, areaHeight - (g.horzBar ? bar : 0));
    g.horzMax = std::max(0, g.renderedWidth - g.viewportWidth);
    g.vertMax = std::max(0, g.renderedHeight - g.viewportHeight);
    // Offsets are set only on an axis where the picture is smaller than the viewport; otherwise
    // they stay at ViewGeometry's defaults.
    if (centered) {
        if (g.renderedWidth < g.viewportWidth) g.pictureLeft = (g.viewportWidth - g.renderedWidth) / 2;
        if (g.renderedHeight < g.viewportHeight) g.pictureTop = (g.viewportHeight - g.renderedHeight) / 2;
    }
    return g;
}

}  // namespace dokarscan::imaging
