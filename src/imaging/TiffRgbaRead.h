#pragma once

#include <functional>

#include "imaging/Page.h"

namespace dokarscan::imaging {

class TiffHandle;

// Reads the page through libtiff's RGBA interface in bands of rows, so that a
// large page never needs a full 32-bit raster. A page libtiff cannot read this
// way is an error: left as created it would pass for a blank page.
void ReadTiffRgba(const TiffHandle& handle, Page& page, const std::function<void(int)>& progress);

}  // namespace dokarscan::imaging
