#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Straight-line removal on black-and-white pages: form frames, table rules and underlines
// are whitened so that the marks inside a form can be counted. Every judgement reads the
// page as it is; removals are painted only onto the target, so one removed line never
// changes the judgement of another. Pixels outside the page, on its first row or on its
// first column count as white.
//
// Corner limit L: a run of 26 to 90 pixels is removed only when at both of its ends, on
// the same side, at most L of the 25 rows (columns) beyond the line are free, as where the
// line meets the sides of a frame.

// Judges the runs of row `y` between x1 and x2 and paints the ones to remove onto `target`
// (a 1-bit page of the same size) as white bands 8 pixels high.
void EraseHorizontalLines(const Page& page, Page& target, int y, int cornerLimit, int x1, int x2);

// The same for column `x` between y1 and y2, with bands 6 pixels wide; a run still open at
// the end is removed on its length alone.
void EraseVerticalLines(const Page& page, Page& target, int x, int cornerLimit, int y1, int y2);

// Line removal of a whole 1-bit page in place (other pages unchanged): horizontal runs
// when the page has at least 16 rows, vertical runs when it has at least 16 columns.
void RemoveLines(Page& page, int cornerLimit);

}  // namespace dokarscan::imaging
