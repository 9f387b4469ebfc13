#pragma once

#include <cstdint>
#include <string>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// The compressions a TIFF page is read and written with.
enum class TTiffCompression : std::uint8_t {
    tcNone = 0,
    tcPackBits = 1,
    tcCcittG3_1D = 2,
    tcCcittG3_2D = 3,
    tcCcittG4 = 4,
    tcZLib = 5,
    tcJpeg = 6,
    tcLzw = 7,
};

// "None", "Packbits", "CCITT Group 3, 1D", ... (the number for values outside the enumeration).
std::string compressionDisplayName(TTiffCompression compression);
// "Black and white", "16 shades of gray", ..., "True color".
std::string pixelFormatDisplayName(PixelFormat format);
// Whether a page of `format` may be written with `compression`.
bool compressionSuitsFormat(TTiffCompression compression, PixelFormat format);

}  // namespace dokarscan::imaging
