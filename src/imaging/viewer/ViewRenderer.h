#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// A picture of the page or of part of it: its pixel (x, y) shows page pixel
// (left + x / scale, top + y / scale).
struct PagePicture {
    const Page* picture = nullptr;
    double scale = 1;
    int left = 0, top = 0;
};

// As RenderViewRect, from a picture of the page (a reduced copy, or a part):
// the zoom is still the page's own. `hardBw` keeps a 1-bit page's hard black
// and white (no averaging).
std::vector<std::uint32_t> RenderPictureRect(const PagePicture& picture, float zoomPercent, bool hardBw, int left,
                                             int top, int width, int height);

// A part of a page as shown at a zoom: `width` x `height` pixels starting at
// (left, top) of the page scaled by `zoomPercent`, as 0xFFRRGGBB values row by
// row. Only the asked part is made, so a large zoom costs no more memory than
// the view; what lies beyond the page is white. Reductions are averaged for
// grey and colour pages, and for 1-bit pages when `antiAliased`; 1-bit pages
// otherwise keep hard black and white.
std::vector<std::uint32_t> RenderViewRect(const Page& page, float zoomPercent, bool antiAliased, int left, int top,
                                          int width, int height);

}  // namespace dokarscan::imaging
