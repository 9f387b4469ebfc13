#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/DecodeTarget.h"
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

// As ReadPackedDib, for `part` of the page or a picture of no more than
// `reduction`: the rows are averaged down while they are decoded, so the page
// is never held whole (the whole page is read when neither asks for less).
struct ReducedDib {
    struct Whole {
        int width = 0, height = 0;
        PixelFormat format = PixelFormat::Bw1;
        int dpiX = 0, dpiY = 0;
    } whole;
    Page page;
    std::optional<DecodePart> part;  // what the page holds, when reduced
};
ReducedDib ReadPackedDibReduced(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset,
                                const std::optional<DecodePart>& part, const std::optional<DecodeTarget>& reduction);

// The page as a packed bitmap (BITMAPINFOHEADER, palette, bottom-up rows).
std::string EncodePackedDib(const Page& page);

}  // namespace dokarscan::imaging
