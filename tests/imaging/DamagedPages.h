#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <string>

#include "PagePatterns.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {

// A grey JPEG-compressed TIFF page whose middle strip has an end-of-image
// marker inside its coded data (libjpeg only warns there and fills the rest).
// Returns the start of the error text the damage must give.
inline std::string writeDamagedJpegTiff(const std::filesystem::path& file) {
    imaging::TTiffGraphic tiff;
    tiff.Assign(tiledPage(PixelFormat::Grey8, 400, 320, 200));
    tiff.SetCompression(imaging::TTiffCompression::tcJpeg);
    tiff.JpegQuality = 90;
    tiff.SaveToFile(file);
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    EXPECT_NE(tif, nullptr);
    std::uint64_t* offsets = nullptr;
    std::uint64_t* counts = nullptr;
    TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets);
    TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts);
    const std::uint32_t middle = TIFFNumberOfStrips(tif) / 2;
    const auto at = static_cast<std::size_t>(offsets[middle] + counts[middle] * 3 / 4);
    TIFFClose(tif);
    std::string bytes = readFileBytes(file);
    bytes.replace(at, 2, std::string("\xFF\xD9"));
    writeFileBytes(file, bytes);
    return "damaged page data at row " + std::to_string(middle * 8);
}

// The operator's words for the reader's "damaged page data at row N".
inline std::string damageInOperatorsWords(const std::string& readerText) {
    const std::size_t at = readerText.rfind(' ');
    return "影像資料自第" + readerText.substr(at + 1) + "列起已損壞";
}

// A colour .jpg cut at half its bytes.
inline void writeCutJpeg(const std::filesystem::path& file) {
    imaging::TJpegGraphic jpeg;
    jpeg.Assign(tiledPage(PixelFormat::Rgb24, 600, 400, 200));
    jpeg.SaveToFile(file);
    const std::string whole = readFileBytes(file);
    writeFileBytes(file, whole.substr(0, whole.size() / 2));
}

}  // namespace dokarscan::test
