#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// One scan line through a barcode as run lengths: bars[j] is the width of the
// j-th black run, spaces[j] the white run between bar j and bar j + 1. The
// white before the first bar and after the last one are not kept, nor is a bar
// still open where the line ends. Unused entries are 0.
inline constexpr int kMaxRuns = 10240;
using RunArray = std::array<std::uint16_t, kMaxRuns>;

// True when the pixel (x, row) counts as white for a scan along a row: at least
// 4 of the 5 pixels in rows row - 2 .. row + 2 of that column are white.
// Pixels outside the page count as white.
bool PixelVote5Rows(const Page& page, int x, int row);
// The same for a scan along a column: at least 3 of the 5 pixels in columns
// column - 2 .. column + 2 of that row are white.
bool PixelVote5Columns(const Page& page, int column, int y);

// Scan `row` of a 1-bit page from the smaller to the larger x bound (both
// included). Returns r, the index of the last bar begun (0 when at most one
// bar was seen or the row lies outside the page).
int RowRunLengths(const Page& page, int row, int fromX, int toX, RunArray& bars, RunArray& spaces);
// The same down a column between two y bounds.
int ColumnRunLengths(const Page& page, int column, int fromY, int toY, RunArray& bars, RunArray& spaces);

// One scan line as edge positions in pixels, to a fraction of a pixel: the
// blackness of each pixel is averaged over the 2 * half + 1 lines around the
// scan line, and an edge lies where that average crosses one half (linearly
// between pixel centres). On a skewed page each line crosses an edge at another
// pixel, so the average places it between pixels; a speck in one line stays
// below the half. Edges alternate, a bar's beginning first; a bar still open at
// the line's end is left out. Returns the number of edges (always even).
int RowEdges(const Page& page, int row, int fromX, int toX, int half, std::vector<double>& edges);
// The same down a column between two y bounds, averaged over neighbouring columns.
int ColumnEdges(const Page& page, int column, int fromY, int toY, int half, std::vector<double>& edges);

// Backwards reading: the non-zero entries among 0..r are written back in
// reverse order from index 0 and the rest up to r is cleared.
void ReverseRuns(RunArray& runs, int r);

}  // namespace dokarscan::imaging
