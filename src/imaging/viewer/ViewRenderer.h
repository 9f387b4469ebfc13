#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// A part of a page as shown at a zoom: `width` x `height` pixels starting at
// (left, top) of the page scaled by `zoomPercent`, as 0xFFRRGGBB values row by
// row. Only the asked part is made, so a large zoom costs no more memory than
// the view; what lies beyond the page is white. Reductions are averaged for grey and colour pages, and for 1-bit
// pages when `antiAliased`; 1-bit pages otherwise keep hard black and white.
std::vector<std::uint32_t> RenderViewRect(const Page& page, float zoomPercent, bool antiAliased, int left, int top,
                                          int width, int height);

}  // namespace dokarscan::imaging
