/*
 * Implements the page's size rules and construction. strideFor pads each row to 4 bytes, and
 * sizeAllowed applies the same side and byte limits as the constructor. The constructor allocates
 * and fills the pixels and gives each format its starting palette. greyRamp supplies the linear
 * grey palettes used here and when bitmaps are encoded, and setPalette limits replacement palettes
 * by format.
 */
#include "imaging/Page.h"

#include <stdexcept>
#include <string>

namespace dokarscan::imaging {

int bitsPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bw1:
            return 1;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
            return 4;
        case PixelFormat::Grey8:
        case PixelFormat::Palette8:
            return 8;
        case PixelFormat::Rgb24:
            return 24;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

std::size_t Page::strideFor(int width, PixelFormat format) {
    // Widened to size_t before multiplying. 100 Bw1 pixels are 100 bits, padded to 128 bits, so 16
    // bytes.
    std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(imaging::bitsPerPixel(format));
    return (bits + 31) / 32 * 4;
}

bool Page::sizeAllowed(int width, int height, PixelFormat format) {
    // Must match the constructor's checks, since it is meant to predict whether construction
    // throws.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
           strideFor(width, format) * static_cast<std::size_t>(height) <= kMaxBytes;
}

std::vector<PaletteEntry> Page::greyRamp(int entries) {
    std::vector<PaletteEntry> ramp(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // Spreads the greys evenly over 0..255: 16 entries give i*17, and a single entry gives 0.
        auto v = static_cast<std::uint8_t>(entries > 1 ? i * 255 / (entries - 1) : 0);
        ramp[static_cast<std::size_t>(i)] = {v, v, v};
    }
    return ramp;
}

Page::Page(int width, int height, PixelFormat format, int dpiX, int dpiY)
    : width_(width), height_(height), format_(format), dpiX_(dpiX), dpiY_(dpiY) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("page size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is out of range");
    stride_ = strideFor(width, format);
    std::size_t bytes = stride_ * static_cast<std::size_t>(height);
    if (bytes > kMaxBytes) throw std::invalid_argument("page of " + std::to_string(bytes) + " bytes is too large");
    bool indexed = format == PixelFormat::Palette4 || format == PixelFormat::Palette8;
    // Palette formats start at index 0. Other formats start at 0xFF, which is white for Bw1, the
    // grey formats and Rgb24.
    pixels_.assign(bytes, indexed ? 0 : 0xFF);
    switch (format) {
        case PixelFormat::Bw1:
            palette_ = {{0, 0, 0}, {255, 255, 255}};
            break;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
            palette_ = greyRamp(16);
            break;
        case PixelFormat::Grey8:
        case PixelFormat::Palette8:
            palette_ = greyRamp(256);
            break;
        case PixelFormat::Rgb24:
            break;
    }
}

void Page::setPalette(std::vector<PaletteEntry> palette) {
    // The cap is 0 for non-palette formats, so only an empty palette is accepted there.
    std::size_t cap = format_ == PixelFormat::Palette4 ? 16 : format_ == PixelFormat::Palette8 ? 256 : 0;
    if (palette.size() > cap) throw std::invalid_argument("palette too large for the page format");
    palette_ = std::move(palette);
}

}  // namespace dokarscan::imaging
