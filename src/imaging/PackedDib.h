#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Reads a packed device-independent bitmap: the bitmap information header,
// the colour masks or palette, then the pixel rows. `bitsOffset` is where the
// rows start counted from the header; 0 means right after the palette.
// 1-bit pages with two greys become Bw1, grey palettes become grey pages,
// 16- and 32-bit pixels become 24-bit colour. A missing resolution becomes the
// default dpi. Throws ImagingError for anything malformed or too large.
// Width and height from a packed bitmap's header alone (ImagingError as ReadPackedDib).
struct PageSizeFromHeader {
    int width = 0, height = 0;
};
PageSizeFromHeader PackedDibSize(const std::uint8_t* data, std::size_t size);

Page ReadPackedDib(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset = 0);

// The page as a packed bitmap (BITMAPINFOHEADER, palette, bottom-up rows).
std::string EncodePackedDib(const Page& page);

}  // namespace dokarscan::imaging
