/*
 * Checks that a reduced read of a page file, and a read of part of it, give the k x k block
 * averages of the same file read whole. TIFF files of many layouts are written with libtiff by
 * writeTiff, PNG and bitmap pages by the program's own writers, and one run-length bitmap byte by
 * byte, each into a temporary directory. expectReducedAsWhole then loads each file whole, reduced
 * to a 60 x 40 target, and as two parts, and compares them through blockAverages and
 * worstDifference. The last test checks that ReducedReadBytesOfStream sizes a read from the file
 * header alone.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <fstream>
#include <functional>
#include <string>

#include "PagePatterns.h"
#include "imaging/GraphicFormats.h"
#include "imaging/PictureSize.h"
#include "imaging/PixelAccess.h"
#include "imaging/TBitmapGraphic.h"
#include "imaging/TPngGraphic.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

using imaging::DecodePart;
using imaging::FileGraphic;
using imaging::Rgb;

// Tiles of 64 x 48 and strips of 16 rows do not divide 300 x 200 evenly (300 = 4 * 64 + 44, 200 =
// 4 * 48 + 8 = 12 * 16 + 8), so every TIFF layout has partial bands at its edges.
constexpr int kWidth = 300, kHeight = 200;

// Each block of `part` averaged k x k, as a reduced read must give it, from a page read whole.
std::vector<Rgb> blockAverages(const Page& whole, const DecodePart& part) {
    // Block counts are rounded up, so blocks at the right and bottom may be narrower than k: a
    // part 5 wide at k = 2 gives 3 blocks, the last only one column wide.
    const int k = part.factor;
    std::vector<Rgb> out;
    for (int by = 0; by < (part.height + k - 1) / k; ++by)
        for (int bx = 0; bx < (part.width + k - 1) / k; ++bx) {
            // n counts only the pixels that fall inside the part, so an edge block is averaged
            // over fewer pixels; it is never 0, because each block starts inside the part.
            int sum[3] = {0, 0, 0}, n = 0;
            for (int y = part.top + by * k; y < std::min(part.top + part.height, part.top + (by + 1) * k); ++y)
                for (int x = part.left + bx * k; x < std::min(part.left + part.width, part.left + (bx + 1) * k); ++x) {
                    const Rgb c = imaging::pixelColour(whole, x, y);
                    sum[0] += c.red, sum[1] += c.green, sum[2] += c.blue, ++n;
                }
            // Adding n / 2 before the division rounds to the nearest value: a sum of 5 over 2
            // pixels gives (5 + 1) / 2 = 3, not 2.
            out.push_back({static_cast<std::uint8_t>((sum[0] + n / 2) / n),
                           static_cast<std::uint8_t>((sum[1] + n / 2) / n),
                           static_cast<std::uint8_t>((sum[2] + n / 2) / n)});
        }
    return out;
}

// Largest channel difference between a reduced read and the averages of the whole read.
int worstDifference(const Page& reduced, const Page& whole, const DecodePart& part) {
    const std::vector<Rgb> expected = blockAverages(whole, part);
    // A size mismatch is recorded as a failure and 255, the largest possible channel difference,
    // is returned, so the caller's bound also fails and the loop below never indexes past the end
    // of expected.
    EXPECT_EQ(static_cast<std::size_t>(reduced.width()) * static_cast<std::size_t>(reduced.height()), expected.size());
    if (static_cast<std::size_t>(reduced.width()) * static_cast<std::size_t>(reduced.height()) != expected.size())
        return 255;
    int worst = 0;
    for (int y = 0; y < reduced.height(); ++y)
        for (int x = 0; x < reduced.width(); ++x) {
            const Rgb a = imaging::pixelColour(reduced, x, y);
            // expected is row-major with reduced.width() entries to a row, in the order
            // blockAverages pushes them.
            const Rgb b = expected[static_cast<std::size_t>(y) * static_cast<std::size_t>(reduced.width()) +
                                   static_cast<std::size_t>(x)];
            worst = std::max({worst, std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
        }
    return worst;
}

// A sample of the test pattern: busy enough that a misplaced row, column or plane shows.
std::uint16_t sampleAt(int x, int y, int s, int bits) {
    // 1-bit samples mix stripes in both directions with a product term, so a shifted row or column
    // changes the pattern.
    if (bits == 1) return ((x / 3 + y / 5 + x * y % 7) % 3 == 0) ? 1 : 0;
    // Each sample number s shifts the value by 50, so the planes of a colour page differ and a
    // swapped plane shows.
    const int v = (x * 7 + y * 13 + s * 50 + (x * y) % 31) % 256;
    // For 16 bits, v * 257 spreads the 8-bit value over the 16-bit range, and 0, 40 or 80 is added
    // by column so the low bytes vary too.
    return static_cast<std::uint16_t>(bits == 16 ? v * 257 + (x % 3) * 40 : v);
}

// One TIFF layout to write: sample depth and count, separate planes or interleaved, tiles or
// strips, compression and photometric tags, and the largest channel difference allowed against the
// whole read.
struct TiffKind {
    const char* name;
    int bits, samples;
    bool planesApart, tiled;
    std::uint16_t compression, photometric;
    int tolerance;  // the whole read's own conversion of 16-bit samples may differ by one
};

// Writes a 300 x 200 TIFF of the given layout with sampleAt values, band by band. A failed ASSERT
// here returns from this function only; the caller goes on.
void writeTiff(const std::filesystem::path& file, const TiffKind& kind) {
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, kind.samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, kind.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, kind.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, kind.planesApart ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // A ramp of 2^bits entries, entry i being i * 257, used as the red, green and blue colour map;
    // it is set only for palette pages.
    std::vector<std::uint16_t> ramp(std::size_t{1} << kind.bits);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint16_t>(i * 257);
    if (kind.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(tif, TIFFTAG_COLORMAP, ramp.data(), ramp.data(), ramp.data());
    // Tiles and strips that do not fit the page evenly.
    const int bandWidth = kind.tiled ? 64 : kWidth, bandHeight = kind.tiled ? 48 : 16;
    // Tiles are 64 x 48; strips span the full width with 16 rows each.
    if (kind.tiled) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, bandWidth);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, bandHeight);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, bandHeight);
    }
    // With separate planes each band holds one sample a pixel and the bands are repeated once per
    // plane; interleaved pages have one plane holding every sample of a pixel.
    const int planes = kind.planesApart ? kind.samples : 1, perPixel = kind.planesApart ? 1 : kind.samples;
    // Rows are rounded up to whole bytes: a 1-bit strip of 300 pixels takes (300 + 7) / 8 = 38
    // bytes, a 1-bit tile of 64 pixels 8 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(bandWidth) * perPixel * kind.bits + 7) / 8;
    std::vector<std::uint8_t> band(rowBytes * bandHeight);
    // Bands are numbered plane by plane, then band row by band row, then left to right, the order
    // in which libtiff numbers strips and tiles.
    std::uint32_t index = 0;
    for (int p = 0; p < planes; ++p)
        for (int top = 0; top < kHeight; top += bandHeight)
            for (int left = 0; left < kWidth; left += bandWidth, ++index) {
                // Clearing each band leaves the part of an edge tile beyond the page zero and
                // gives the 1-bit OR below clear bits to start from.
                std::fill(band.begin(), band.end(), 0);
                for (int r = 0; r < bandHeight && top + r < kHeight; ++r)
                    for (int c = 0; c < bandWidth && left + c < kWidth; ++c)
                        for (int s = 0; s < perPixel; ++s) {
                            // p + s is the sample number in both layouts: with separate planes s
                            // is always 0 and p names the plane; interleaved, p is 0.
                            const std::uint16_t v = sampleAt(left + c, top + r, p + s, kind.bits);
                            const std::size_t i = static_cast<std::size_t>(c) * perPixel + s;
                            std::uint8_t* row = band.data() + rowBytes * r;
                            // 1-bit samples are packed most significant bit first; 16-bit samples
                            // are copied in host byte order, as libtiff takes uncompressed sample
                            // buffers.
                            if (kind.bits == 1)
                                row[i / 8] |= static_cast<std::uint8_t>(v << (7 - i % 8));
                            else if (kind.bits == 8)
                                row[i] = static_cast<std::uint8_t>(v);
                            else
                                std::memcpy(row + 2 * i, &v, 2);
                        }
                // Tiles are always written full size. The last strip carries only the rows left:
                // 200 - 192 = 8.
                const auto rows =
                    static_cast<std::size_t>(kind.tiled ? bandHeight : std::min(bandHeight, kHeight - top));
                if (kind.tiled)
                    ASSERT_GE(TIFFWriteEncodedTile(tif, index, band.data(), static_cast<tmsize_t>(band.size())), 0);
                else
                    ASSERT_GE(TIFFWriteEncodedStrip(tif, index, band.data(), static_cast<tmsize_t>(rowBytes * rows)),
                              0);
            }
    TIFFClose(tif);
}

// Opens the file as a binary stream and asks for a picture reduced to fit 60 x 40, or only for the
// given part when one is passed.
std::unique_ptr<FileGraphic> read(const std::filesystem::path& file, const std::optional<DecodePart>& part) {
    std::ifstream in(file, std::ios::binary);
    if (part) return imaging::LoadGraphicPart(in, file, 1, *part, {60, 40});
    return imaging::LoadGraphicReduced(in, file, 1, {60, 40});
}

// Whatever the kind of page, a picture of it is averaged down from its rows
// as they are decoded, and a part is cut from them, each giving the averages
// of the page read whole.
void expectReducedAsWhole(const std::filesystem::path& file, int tolerance) {
    // The whole read is the reference; the reduced read must match its block averages within
    // tolerance.
    const std::unique_ptr<FileGraphic> whole = imaging::LoadGraphicFile(file);
    const std::unique_ptr<FileGraphic> reduced = read(file, std::nullopt);
    const int k = imaging::ReductionFactor(kWidth, kHeight, {60, 40});
    ASSERT_GT(k, 1);
    // The reduced width is 300 divided by k, rounded up.
    EXPECT_EQ(reduced->width(), (kWidth + k - 1) / k) << "read reduced while decoded";
    EXPECT_EQ(reduced->WholeSize().width, kWidth);
    EXPECT_EQ(reduced->WholePage().format, whole->format());
    EXPECT_LE(worstDifference(*reduced, *whole, {0, 0, kWidth, kHeight, k}), tolerance);
    // One part is read at factor 2 from the middle of the page, the other at factor 1 from column
    // 3 nearly across the whole width, reaching the bottom row.
    for (const DecodePart& asked : {DecodePart{70, 50, 150, 100, 2}, DecodePart{3, 130, 297, 70, 1}}) {
        const std::unique_ptr<FileGraphic> part = read(file, asked);
        ASSERT_TRUE(part->PartRead());
        const DecodePart held = *part->PartRead();
        // The part the reader holds begins at the asked left edge rounded down to a multiple of 8
        // (70 gives 64, 3 gives 0), with the top unchanged; the averages are therefore taken over
        // the held part, not the asked one.
        EXPECT_EQ(held.left, asked.left / 8 * 8);
        EXPECT_EQ(held.top, asked.top);
        EXPECT_LE(worstDifference(*part, *whole, held), tolerance) << asked.left << "," << asked.top;
    }
}

TEST(ReducedRead, EveryKindOfTiffPageIsAveragedFromItsRows) {
    const TiffKind kinds[] = {
        {"tiled Group 4", 1, 1, false, true, COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 0},
        {"tiled grey LZW", 8, 1, false, true, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 0},
        {"planar colour strips", 8, 3, true, false, COMPRESSION_LZW, PHOTOMETRIC_RGB, 0},
        {"planar colour tiles", 8, 3, true, true, COMPRESSION_NONE, PHOTOMETRIC_RGB, 0},
        {"tiled colour PackBits", 8, 3, false, true, COMPRESSION_PACKBITS, PHOTOMETRIC_RGB, 0},
        {"16-bit grey", 16, 1, false, false, COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 0},
        {"16-bit grey white-is-zero", 16, 1, false, false, COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, 0},
        {"16-bit colour", 16, 3, false, false, COMPRESSION_LZW, PHOTOMETRIC_RGB, 1},
        {"16-bit colour planar", 16, 3, true, false, COMPRESSION_NONE, PHOTOMETRIC_RGB, 1},
    };
    TempDir dir;
    for (const TiffKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // Every layout overwrites the same file name in the one directory.
        const auto file = dir / "page.tif";
        writeTiff(file, kind);
        expectReducedAsWhole(file, kind.tolerance);
    }
}

TEST(ReducedRead, PngAndBitmapPagesAreAveragedFromTheirRows) {
    TempDir dir;
    struct Case {
        const char* name;
        PixelFormat format;
        const char* extension;
    };
    const Case cases[] = {
        {"1-bit PNG", PixelFormat::Bw1, ".png"},        {"grey PNG", PixelFormat::Grey8, ".png"},
        {"4-bit grey PNG", PixelFormat::Grey4, ".png"}, {"palette PNG", PixelFormat::Palette8, ".png"},
        {"colour PNG", PixelFormat::Rgb24, ".png"},     {"1-bit bitmap", PixelFormat::Bw1, ".bmp"},
        {"grey bitmap", PixelFormat::Grey8, ".bmp"},    {"4-bit palette bitmap", PixelFormat::Palette4, ".bmp"},
        {"colour bitmap", PixelFormat::Rgb24, ".bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded noise, so every pixel matters to the averages and a moved or lost pixel changes
        // them.
        const Page page = noisePage(c.format, kWidth, kHeight, 7);
        const auto file = dir / (std::string("page") + c.extension);
        std::unique_ptr<FileGraphic> writer = imaging::CreateGraphicForExtension(c.extension);
        writer->Assign(page);
        writer->SaveToFile(file);
        expectReducedAsWhole(file, 0);
    }
}

// Run-length bitmaps are stored from the bottom, and their moves pass over
// rows: those rows are entry 0 however many there are.
TEST(ReducedRead, RunLengthBitmapsAreAveragedFromTheBottomUp) {
    TempDir dir;
    // Encodes the low n bytes of v, least significant byte first, as the bitmap header fields are
    // stored.
    const auto le = [](std::uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
        return b;
    };
    std::string rle;
    // Rows 0-4 from the bottom: runs of entries 1 and 2; then a move up 100 rows and
    // right 40 columns, a run of entry 3 and the end of the picture.
    for (int r = 0; r < 5; ++r) rle += std::string("\x50\x12\x20\x21", 4) + std::string("\0\0", 2);
    rle += std::string("\0\x02\x28\x64", 4) + std::string("\x30\x33", 2) + std::string("\0\x01", 2);
    std::string palette;
    // Sixteen 4-byte palette entries, built with le like the header fields.
    for (int i = 0; i < 16; ++i) palette += le(static_cast<std::uint32_t>(i * 0x0F0A05), 4);
    const std::string info = le(40, 4) + le(kWidth, 4) + le(kHeight, 4) + le(1, 2) + le(4, 2) + le(2, 4) +
                             le(static_cast<std::uint32_t>(rle.size()), 4) + le(7874, 4) + le(7874, 4) + le(16, 4) +
                             le(0, 4);
    // The file header: the signature, the total file size, a zero field, and the offset of the
    // pixel data just past the 14-byte file header, the info header and the palette.
    const std::string bytes = "BM" + le(static_cast<std::uint32_t>(14 + info.size() + palette.size() + rle.size()), 4) +
                              le(0, 4) + le(static_cast<std::uint32_t>(14 + info.size() + palette.size()), 4) + info +
                              palette + rle;
    const auto file = dir / "rle.bmp";
    // The unnamed stream is flushed and closed at the end of this statement, before the file is
    // read back.
    std::ofstream(file, std::ios::binary) << bytes;
    expectReducedAsWhole(file, 0);
}

// What a thumbnail's read of a page may hold, told from its header before it
// is read: little for a page averaged down while decoded, the whole page at 4
// bytes a pixel for a page read whole.
TEST(ReducedRead, WhatAReadForAPictureHoldsIsToldFromTheHeader) {
    TempDir dir;
    // The thumbnail target that every estimate below is taken for.
    const imaging::DecodeTarget thumbnail{146, 246};
    const auto estimate = [&](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        // The estimate is made from the stream's header, before any pixel data is decoded.
        return imaging::ReducedReadBytesOfStream(in, file, 1, thumbnail);
    };
    // A 12000 x 12000 tiled Group 4 page: 576 MB whole, a few MB read reduced.
    const auto huge = dir / "huge.tif";
    {
        TIFF* tif = TIFFOpen(huge.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 12000);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 12000);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, 512);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, 512);
        // All-zero bits read as white under white-is-zero; each 512 x 512 tile takes 32768 bytes,
        // and 12000 / 512 rounds up to 24 tiles each way.
        const std::vector<std::uint8_t> white(512 * 512 / 8, 0);
        for (std::uint32_t t = 0; t < TIFFNumberOfTiles(tif); ++t)
            ASSERT_GE(TIFFWriteEncodedTile(tif, t, const_cast<std::uint8_t*>(white.data()),
                                           static_cast<tmsize_t>(white.size())),
                      0);
        TIFFClose(tif);
    }
    // At most 8 MiB, yet more than a 146 x 146 picture at 3 bytes a pixel (63948 bytes).
    EXPECT_LT(estimate(huge), std::size_t{8} << 20);
    EXPECT_GT(estimate(huge), std::size_t{146 * 146 * 3});
    // Palette pages are read whole.
    const auto palette = dir / "palette.tif";
    writeTiff(palette, {"palette", 8, 1, false, false, COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 0});
    // 300 * 200 * 4 = 240000 bytes: a palette page is counted as read whole at 4 bytes a pixel.
    EXPECT_EQ(estimate(palette), std::size_t{kWidth} * kHeight * 4);
    // PNG and bitmap pages in rows: the file and the reduced picture.
    for (const char* extension : {".png", ".bmp"}) {
        const auto file = dir / (std::string("wide") + extension);
        std::unique_ptr<FileGraphic> writer = imaging::CreateGraphicForExtension(extension);
        // A wide 1-bit page; its estimate must stay within the size of its file plus 1 MiB.
        writer->Assign(Page(6000, 4000, PixelFormat::Bw1));
        writer->SaveToFile(file);
        EXPECT_LT(estimate(file), std::filesystem::file_size(file) + (std::size_t{1} << 20)) << extension;
    }
}

}  // namespace
}  // namespace dokarscan::test
