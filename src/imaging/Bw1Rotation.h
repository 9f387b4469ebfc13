#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Turns a black-and-white page by `degrees` (-90..90) about its centre; positive angles
// turn it clockwise as seen on screen (rows counted downwards), so text rising to the
// right by that angle comes out level. The result grows to hold the whole turned page:
// round(W |cos| + H |sin|) by round(W |sin| + H |cos|); uncovered corners are white.
// Built from three shears, each a pure shift of whole rows or columns, so every source
// pixel lands on exactly one destination pixel. Throws std::invalid_argument for a page
// that is not 1-bit or an angle out of range.
Page rotateBw1(const Page& page, double degrees);

// The same turn cropped back to the page's own size: the W x H region of the grown page
// whose top-left corner is ((grown W - W) div 2, (grown H - H) div 2).
Page rotateBw1KeepSize(const Page& page, double degrees);

// The `width` x `height` region of a black-and-white page whose top-left corner is at
// (left, top); parts of the region outside the page are white. Keeps the resolution.
Page copyBw1Region(const Page& page, int left, int top, int width, int height);

}  // namespace dokarscan::imaging
