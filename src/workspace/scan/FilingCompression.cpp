/*
 * Sets the TIFF compression a page is filed with from its pixel format, taking the caller's choice
 * for formats it does not name.
 */
#include "workspace/scan/FilingCompression.h"

#include <cstdint>

namespace dokarscan::workspace {

using imaging::PixelFormat;
using imaging::TTiffCompression;

void setFilingCompression(imaging::TTiffGraphic& page, int jpegQuality, TTiffCompression otherwise) {
    switch (page.format()) {
        case PixelFormat::Bw1:
            page.SetCompression(TTiffCompression::tcCcittG4);
            break;
        case PixelFormat::Grey8:
        case PixelFormat::Rgb24:
            page.SetCompression(TTiffCompression::tcJpeg);
            // The quality is only set with JPEG and is narrowed to the eight-bit field.
            page.JpegQuality = static_cast<std::uint8_t>(jpegQuality);
            break;
        // This covers palette and four-bit pages, which take the caller's compression.
        default:
            page.SetCompression(otherwise);
            break;
    }
}

}  // namespace dokarscan::workspace
