#pragma once

#include <cstdint>

#include "imaging/TTiffCompression.h"

typedef struct tiff TIFF;

namespace dokarscan::imaging {

// The libtiff compression code a page is written with.
std::uint16_t TiffCompressionCode(TTiffCompression compression);
// The compression of the current page directory, from its code (and the
// Group 3 options); throws ETiffError for a code no page is kept with.
TTiffCompression CompressionFromFile(TIFF* tif, std::uint16_t code);

}  // namespace dokarscan::imaging
