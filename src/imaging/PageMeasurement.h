#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Registration marks on black-and-white form pages: solid dots ("ANCHOR") or the corners
// of a printed frame ("FRAME"); "NONE" means the form has none. In the mark search a pixel
// is white when it is set, lies outside the page, or lies on the first row or column.

struct MarkPoint {
    int x = 0;
    int y = 0;
    bool operator==(const MarkPoint&) const = default;
};

// Page corners of the search: 1 top-left, 2 bottom-left, 3 top-right, 4 bottom-right.
enum MarkCorner { kTopLeft = 1, kBottomLeft = 2, kTopRight = 3, kBottomRight = 4 };

// How far from a dot's centre the four diagonal probes of the "ANCHOR" test sit, for a
// dot of radius `spotSize` pixels: 10 up to the 200-dpi dot (spot size 12), then growing
// with the dot so the probes stay outside it at higher resolutions.
int anchorProbeDistance(int spotSize);

// The mark nearest to the page corner `corner` inside the search rectangle that starts at
// (x0, y0) and reaches to the row `yLimit` and column `xLimit` (each side pulled in by the
// spot size). Without a candidate, the page corner itself: (0, 0), (0, height),
// (width, 0) or (width, height). A kind other than "ANCHOR" or "FRAME" finds nothing.
// Throws std::invalid_argument for a page that is not 1-bit or a corner outside 1..4.
MarkPoint SearchBlackSpots(const Page& page, int x0, int y0, std::string_view kind, int corner, int spotSize,
                           int yLimit, int xLimit);

// The three marks of a page and the distances between them.
struct AnchorMarks {
    MarkPoint topLeft;
    MarkPoint topRight;
    MarkPoint bottomLeft;
    int width = 0;   // topRight.x - topLeft.x
    int height = 0;  // bottomLeft.y - topLeft.y
};

// Finds the marks of `kind`. For "NONE" only topLeft (0, 0), width and height (the page
// size) are set; the other fields keep what they held.
void FindAnchors(const Page& page, std::string_view kind, AnchorMarks& marks);

// Pixels of columns left .. right - 1 and rows top .. bottom - 1 (clipped to the page)
// whose colour is black.
std::int64_t CountBlackPixels(const Page& page, int left, int top, int right, int bottom);

// The angle at the top-left mark between the left edge (to the bottom-left mark) and the
// top edge (to the top-right mark), in degrees: 90 for a square corner. NaN when two marks
// share the row or column the formula divides by.
float AngleFrom3Points(MarkPoint topLeft, MarkPoint bottomLeft, MarkPoint topRight);

// Fits the page to the form's registered size (texts in centimetres) when the marks form a
// square corner (89..91 degrees) and their distances differ from that size: the page is
// resized so the distances match. Returns the size message ("原長" old height ",原寬" old
// width ",長變動" new height ",寬變動" new width) or "" when nothing was changed. Throws
// std::invalid_argument when a size text is not a number or the fitted size is out of
// range.
std::string CheckFormSize(Page& page, MarkPoint topLeft, MarkPoint topRight, std::string_view heightCm,
                          std::string_view widthCm, MarkPoint bottomLeft);

// Where a page viewer zooms and scrolls to show a form field, and where the field's frame
// lies in the viewer. `fieldText` holds "left,top,right,bottom" in centimetres from
// `origin` (the page's top-left mark); positions are page pixels at the X resolution.
struct FieldZoom {
    int left = 0, top = 0, right = 0, bottom = 0;                      // the field on the page, in pixels
    double zoom = 100;                                                 // percent, at most 100
    bool antiAliased = false;                                          // drawn smoothed below 100 percent
    int scrollX = 0, scrollY = 0;                                      // viewer scroll positions
    int frameLeft = 0, frameTop = 0, frameWidth = 0, frameHeight = 0;  // in the viewer
};

// Leaves a margin of 0.3 inch at the left and 0.2 inch above the field. Throws
// std::invalid_argument when the text does not hold four numbers.
FieldZoom MeasureFieldZoom(std::string_view fieldText, MarkPoint origin, int dpiX, int dpiY, int viewerWidth,
                           int viewerHeight);

}  // namespace dokarscan::imaging
