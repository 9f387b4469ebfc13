#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::test {

// Reads a PNG fixture into a 1-bit page (dark pixels black), with the
// resolution of its pHYs chunk (200 dpi without one). Throws on failure.
imaging::Page loadPngPage(const std::filesystem::path& file);

// Element widths of a symbol in modules, bar first.
using Modules = std::vector<int>;

// Code 128 symbol from its values: start value, data values, then the check
// symbol (computed unless `check` is given) and the stop.
Modules code128Modules(const std::vector<int>& values, int check = -1);
// Code 39 symbol of "*text*" with a wide element of `ratio` modules.
Modules code39Modules(const std::string& text, int ratio = 3);

// Paints the symbol with its first bar at (x, y), `module` pixels per module
// and `height` rows tall. Returns the x just after the last element.
int paintSymbol(imaging::Page& page, const Modules& modules, int x, int y, int module, int height);

// The page turned clockwise by 90, 180 or 270 degrees.
imaging::Page rotatedClockwise(const imaging::Page& page, int degrees);

}  // namespace dokarscan::test
