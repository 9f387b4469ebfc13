#pragma once

#include <tiffio.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dokarscan::test {

// A white one-strip Group 4 page of w x h written straight through libtiff,
// black along row `lineY` and along column `lineX` between rows lineY - 1000
// and lineY + 1000: a few KB on disk however large the page.
inline std::filesystem::path SparseG4Page(const std::filesystem::path& file, int w, int h, int lineX, int lineY) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    if (!tif) throw std::runtime_error("TIFFOpen " + file.string());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    const std::size_t bytes = static_cast<std::size_t>(w + 7) / 8;
    std::vector<std::uint8_t> white(bytes, 0), black(bytes, 0xFF), dot(bytes, 0);
    dot[static_cast<std::size_t>(lineX) / 8] = static_cast<std::uint8_t>(0x80 >> (lineX % 8));
    for (int y = 0; y < h; ++y) {
        std::vector<std::uint8_t>& row = y == lineY ? black : std::abs(y - lineY) < 1000 ? dot : white;
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            throw std::runtime_error("TIFFWriteScanline " + file.string());
        }
    }
    TIFFClose(tif);
    return file;
}

}  // namespace dokarscan::test
