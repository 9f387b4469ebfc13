#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "imaging/Page.h"
#include "imaging/PixelAccess.h"

namespace dokarscan::test {

using imaging::Page;
using imaging::PixelFormat;

// A page of the format filled with seeded noise (palette pages get a palette
// of distinct colours), so that any lost or moved pixel shows.
inline Page noisePage(PixelFormat format, int width, int height, unsigned seed = 1, int dpiX = 300, int dpiY = 300) {
    Page page(width, height, format, dpiX, dpiY);
    if (format == PixelFormat::Palette4 || format == PixelFormat::Palette8) {
        int n = format == PixelFormat::Palette4 ? 16 : 256;
        std::vector<imaging::PaletteEntry> pal;
        for (int i = 0; i < n; ++i)
            pal.push_back({static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(255 - i),
                           static_cast<std::uint8_t>(i * 11 + 5)});
        page.setPalette(pal);
    }
    std::mt19937 rng(seed);
    int maxIndex = format == PixelFormat::Bw1                                          ? 1
                   : (format == PixelFormat::Grey4 || format == PixelFormat::Palette4) ? 15
                   : format == PixelFormat::Rgb24                                      ? 0xFFFFFF
                                                                                       : 255;
    std::uniform_int_distribution<int> dist(0, maxIndex);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) imaging::setPixelIndex(page, x, y, dist(rng));
    return page;
}

// A smooth gradient (survives lossy compression with small errors).
inline Page gradientPage(PixelFormat format, int width, int height) {
    Page page(width, height, format, 200, 200);
    imaging::PixelColourSetter setter(page);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            setter.set(x, y,
                       {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                        static_cast<std::uint8_t>(128)});
    return page;
}

// A grey or colour page of any size tiled from a half-inch pattern of a
// gradient with lines of printed text and a rule, so that it looks alike at
// every resolution, as a filled-in form does. Tiling keeps large pages cheap.
inline Page tiledPage(PixelFormat format, int width, int height, int dpi) {
    const int side = std::max(1, dpi / 2);
    Page tile(side, side, format, dpi, dpi);
    imaging::PixelColourSetter setter(tile);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double u = double(x) / dpi, v = double(y) / dpi;  // inches
            const bool letters = std::fmod(v, 1.0 / 6) >= 0.03 && std::fmod(v, 1.0 / 6) < 0.10 &&
                                 std::fmod(u, 0.1) < 0.08 && std::fmod(u, 0.02) < 0.008;
            const bool rule = u >= 0.45 && u < 0.46;
            setter.set(x, y,
                       letters || rule ? imaging::Rgb{20, 20, 60}
                                       : imaging::Rgb{static_cast<std::uint8_t>(150 + 200 * u),
                                                      static_cast<std::uint8_t>(250 - 240 * v), 200});
        }
    Page page(width, height, format, dpi, dpi);
    const std::size_t bytesPerPixel = static_cast<std::size_t>(page.bitsPerPixel() / 8);
    const std::size_t tileRow = static_cast<std::size_t>(side) * bytesPerPixel;
    const std::size_t pageRow = static_cast<std::size_t>(width) * bytesPerPixel;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < pageRow; x += tileRow)
            std::memcpy(page.row(y) + x, tile.row(y % side), std::min(tileRow, pageRow - x));
    return page;
}

// Pixel-exact comparison of the visible pixels (row padding ignored).
inline ::testing::AssertionResult samePixels(const Page& a, const Page& b) {
    if (a.format() != b.format())
        return ::testing::AssertionFailure() << "formats differ: " << int(a.format()) << " vs " << int(b.format());
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure()
               << "sizes differ: " << a.width() << "x" << a.height() << " vs " << b.width() << "x" << b.height();
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (imaging::pixelIndex(a, x, y) != imaging::pixelIndex(b, x, y))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << "," << y << ") differs: " << imaging::pixelIndex(a, x, y) << " vs "
                       << imaging::pixelIndex(b, x, y);
    return ::testing::AssertionSuccess();
}

// Largest difference of any colour channel between two pages of one size.
inline int maxColourDifference(const Page& a, const Page& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            imaging::Rgb p = imaging::pixelColour(a, x, y), q = imaging::pixelColour(b, x, y);
            worst = std::max({worst, std::abs(p.red - q.red), std::abs(p.green - q.green), std::abs(p.blue - q.blue)});
        }
    return worst;
}

}  // namespace dokarscan::test
