#pragma once

#include <cstdint>

#include "imaging/Page.h"

namespace dokarscan::imaging {

class TiffHandle;

// Decodes each JPEG strip of the current page once, straight into the page (at
// `scale` / 8 of its size); throws ETiffError naming the first row of the strip
// that failed.
void ReadTiffJpegStrips(const TiffHandle& handle, Page& page, std::uint16_t photometric, int scale,
                        std::uint32_t rowsPerStrip);

}  // namespace dokarscan::imaging
