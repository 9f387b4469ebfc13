/*
 * Tests the page readers and writers for PNG, BMP, JPEG, TIFF and the scanner's packed bitmaps, as
 * well as the format registry, content probing, reduced decoding for thumbnails and the operator's
 * wording of read failures. Most tests build a page in memory, encode it with one graphic class
 * through saved, and decode it through loaded or one of the imaging Load functions. They then
 * compare pixels, format and resolution. Files written by other programs and malformed files come
 * from the test data tree through fixture; damaged JPEG and TIFF data is made on the spot by
 * editing bytes that libjpeg or libtiff wrote. Failures must arrive as ImagingError or ETiffError
 * whose text contains a given phrase, and two tests also capture stderr to check that nothing is
 * printed.
 */
#include <gtest/gtest.h>

extern "C" {
#include <jpeglib.h>
}

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "DamagedPages.h"
#include "PagePatterns.h"
#include "imaging/ETiffError.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/PackedDib.h"
#include "imaging/PageFaultWords.h"
#include "imaging/TBitmapGraphic.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TPngGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

using imaging::FileGraphic;
using imaging::ImagingError;
using imaging::Rgb;

// Every fixture lives under imaging/ in the test data tree: "good/" holds readable files from
// other programs, "hostile/" malformed ones.
std::filesystem::path fixture(const std::string& name) { return testDataPath("imaging/" + name); }

// Encodes a page with graphic class G entirely in memory. Assign takes the page, the optional
// setup callback can change writer settings such as Quality before SaveToStream, and the written
// bytes come back as a string.
template <class G>
std::string saved(const Page& page, const std::function<void(G&)>& setup = {}) {
    G g;
    g.Assign(page);
    if (setup) setup(g);
    // Binary mode keeps every byte as the writer produced it, so the string can be fed back to a
    // reader or edited byte by byte.
    std::ostringstream out(std::ios::binary);
    g.SaveToStream(out);
    return out.str();
}

// Decodes page 1 of the given bytes with class G. Callers either convert the result to a Page or
// read its format and resolution directly.
template <class G>
G loaded(const std::string& bytes) {
    std::istringstream in(bytes, std::ios::binary);
    G g;
    g.LoadPageFromStream(in, 1);
    return g;
}

// The six page formats that the round-trip tests and the packed-bitmap test walk through one by
// one.
const PixelFormat kAllFormats[] = {PixelFormat::Bw1,      PixelFormat::Grey4,    PixelFormat::Grey8,
                                   PixelFormat::Palette4, PixelFormat::Palette8, PixelFormat::Rgb24};

// ---- lossless formats --------------------------------------------------------

TEST(LosslessFormats, PngAndBmpKeepEveryPixelFormat) {
    for (PixelFormat format : kAllFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        // The x and y resolutions differ (300 and 150), so a writer or reader that kept one value
        // for both would fail the dpi checks below.
        Page page = noisePage(format, 29, 13, 3, 300, 150);
        // Both formats run through the same checks: each pair holds the format's name for the
        // trace and the page decoded from its own encoding.
        for (auto [name, back] :
             {std::pair{"png", Page(loaded<imaging::TPngGraphic>(saved<imaging::TPngGraphic>(page)))},
              std::pair{"bmp", Page(loaded<imaging::TBitmapGraphic>(saved<imaging::TBitmapGraphic>(page)))}}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(samePixels(page, back));
            // Only palette pages carry a palette worth comparing; for the other formats samePixels
            // already covers the whole content.
            if (format == PixelFormat::Palette4 || format == PixelFormat::Palette8) {
                EXPECT_EQ(back.palette(), page.palette());
            }
            EXPECT_EQ(back.dpiX(), 300);
            EXPECT_EQ(back.dpiY(), 150);
        }
    }
}

TEST(LosslessFormats, FilesMadeByOtherPrograms) {
    imaging::TPngGraphic png;
    png.LoadPageFromFile(fixture("good/colour.png"));
    EXPECT_EQ(png.format(), PixelFormat::Rgb24);
    EXPECT_EQ(png.dpiX(), 300);
    // PNG is lossless, so the sampled pixel must match its colour exactly, not within a tolerance.
    EXPECT_EQ(imaging::pixelColour(png, 3, 3), (Rgb{0x10, 0x20, 0xF0}));

    // Transparent parts lie on white paper.
    png.LoadPageFromFile(fixture("good/rgba.png"));
    // This file's resolution comes back as the page default, unlike colour.png above, which gives
    // 300.
    EXPECT_EQ(png.dpiX(), Page::kDefaultDpi);
    EXPECT_EQ(imaging::pixelColour(png, 1, 5), (Rgb{255, 255, 255}));
    EXPECT_EQ(imaging::pixelColour(png, 7, 5), (Rgb{0, 0, 255}));

    imaging::TBitmapGraphic bmp;
    bmp.LoadPageFromFile(fixture("good/inverted_1bit.bmp"));
    ASSERT_EQ(bmp.format(), PixelFormat::Bw1);
    EXPECT_EQ(bmp.dpiX(), 300);
    // Bit 0 means white in this file; the top row has its set bit at x = 7.
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(bmp.isBlack(x, 0), x >= 7) << x;
        EXPECT_EQ(bmp.isBlack(x, 1), x == 0 || x == 9) << x;
    }

    bmp.LoadPageFromFile(fixture("good/rle4.bmp"));
    ASSERT_EQ(bmp.format(), PixelFormat::Palette4);
    // BMP rows are stored bottom up: the first row coded in the file is page row 1 and the second
    // is page row 0, which is why row 1 is checked against `bottom`.
    const int bottom[] = {1, 2, 1, 2, 1, 2}, top[] = {4, 5, 4, 6, 7, 8};
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(imaging::pixelIndex(bmp, x, 1), bottom[x]) << x;
        EXPECT_EQ(imaging::pixelIndex(bmp, x, 0), top[x]) << x;
    }

    // Five-six-five bit fields must be widened to full 8-bit channels. Pure red, green, blue and
    // white must come out as 255; a plain shift would give 248 for a 5-bit channel and 252 for the
    // 6-bit one.
    bmp.LoadPageFromFile(fixture("good/bitfields565.bmp"));
    ASSERT_EQ(bmp.format(), PixelFormat::Rgb24);
    EXPECT_EQ(imaging::pixelColour(bmp, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(imaging::pixelColour(bmp, 1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(imaging::pixelColour(bmp, 2, 0), (Rgb{0, 0, 255}));
    EXPECT_EQ(imaging::pixelColour(bmp, 3, 0), (Rgb{255, 255, 255}));
}

TEST(LosslessFormats, TwoBitPalettePng) {
    imaging::TPngGraphic png;
    png.LoadPageFromFile(fixture("good/palette2bit.png"));
    // No 2-bit format exists among the page formats, so a 2-bit palette is widened to Palette4
    // while keeping its colours.
    ASSERT_EQ(png.format(), PixelFormat::Palette4);
    EXPECT_EQ(imaging::pixelColour(png, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(imaging::pixelColour(png, 1, 0), (Rgb{0, 255, 0}));
    EXPECT_EQ(imaging::pixelColour(png, 5, 1), (Rgb{255, 0, 0}));
}

TEST(ForeignTiffs, PagesForTheColourReader) {
    // Each of the three files must decode to a 32-pixel-wide Rgb24 page whose left and right
    // halves carry the same two colours.
    for (const char* name : {"jpeg.tif", "tiled.tif", "planar.tif"}) {
        SCOPED_TRACE(name);
        imaging::TTiffGraphic tiff;
        tiff.LoadPageFromFile(fixture(std::string("good/") + name));
        ASSERT_EQ(tiff.format(), PixelFormat::Rgb24);
        ASSERT_EQ(tiff.width(), 32);
        // JPEG is lossy, so that file's channels may stray by up to 12. The other two files must
        // match the colours exactly (tolerance 0).
        const int tolerance = std::string(name) == "jpeg.tif" ? 12 : 0;
        Rgb left = imaging::pixelColour(tiff, 4, 8), right = imaging::pixelColour(tiff, 24, 8);
        EXPECT_NEAR(left.red, 0xC0, tolerance);
        EXPECT_NEAR(left.green, 0x30, tolerance);
        EXPECT_NEAR(left.blue, 0x20, tolerance);
        EXPECT_NEAR(right.red, 0x20, tolerance);
        EXPECT_NEAR(right.green, 0x40, tolerance);
        EXPECT_NEAR(right.blue, 0xE0, tolerance);
    }
    imaging::TTiffGraphic jpeg;
    jpeg.LoadPageFromFile(fixture("good/jpeg.tif"));
    // Compression() reports what the loaded file used, not a writer default.
    EXPECT_EQ(jpeg.Compression(), imaging::TTiffCompression::tcJpeg);
}

// ---- JPEG --------------------------------------------------------------------

TEST(JpegGraphic, WritesAtTheGivenQualityAndReadsBack) {
    Page colour = gradientPage(PixelFormat::Rgb24, 64, 48);
    colour.setDpi(300, 300);
    // Builds the same colour page at a given quality, passing the quality through saved's setup
    // callback.
    auto at = [&](int q) { return saved<imaging::TJpegGraphic>(colour, [q](auto& g) { g.Quality = q; }); };
    const std::string low = at(30), high = at(95);
    // A lower quality must give a smaller file. The quality-95 copy must come back within 8 per
    // channel and keep its 300 dpi.
    EXPECT_LT(low.size(), high.size());
    auto back = loaded<imaging::TJpegGraphic>(high);
    EXPECT_EQ(back.format(), PixelFormat::Rgb24);
    EXPECT_EQ(back.dpiX(), 300);
    EXPECT_LE(maxColourDifference(colour, back), 8);

    // Grey stays grey; 1-bit and palette pages go out as grey and colour.
    Page grey = gradientPage(PixelFormat::Grey8, 32, 32);
    EXPECT_EQ(loaded<imaging::TJpegGraphic>(saved<imaging::TJpegGraphic>(grey)).format(), PixelFormat::Grey8);
    Page bw = noisePage(PixelFormat::Bw1, 16, 16);
    // A 1-bit page has no JPEG form of its own, so it is written and read back as Grey8; a palette
    // page comes back as Rgb24.
    EXPECT_EQ(loaded<imaging::TJpegGraphic>(saved<imaging::TJpegGraphic>(bw)).format(), PixelFormat::Grey8);
    Page pal = noisePage(PixelFormat::Palette8, 16, 16);
    EXPECT_EQ(loaded<imaging::TJpegGraphic>(saved<imaging::TJpegGraphic>(pal)).format(), PixelFormat::Rgb24);
}

TEST(JpegGraphic, FilesMadeByOtherPrograms) {
    imaging::TJpegGraphic jpeg;
    jpeg.LoadPageFromFile(fixture("good/grey_cm.jpg"));
    EXPECT_EQ(jpeg.format(), PixelFormat::Grey8);
    EXPECT_EQ(jpeg.width(), 40);
    // 118 pixels per centimetre × 2.54 = 299.7, which the reader rounds to 300.
    EXPECT_EQ(jpeg.dpiX(), 300);  // 118 per centimetre
    // The file's picture is darker in row 0 than in row 29 at column 5; a reader that flipped the
    // rows would fail this check.
    EXPECT_LT(jpeg.row(0)[5], jpeg.row(29)[5]);

    jpeg.LoadPageFromFile(fixture("good/cmyk.jpg"));
    // A CMYK JPEG is converted to Rgb24, and the sampled pixel must come out strongly red.
    ASSERT_EQ(jpeg.format(), PixelFormat::Rgb24);
    Rgb c = imaging::pixelColour(jpeg, 4, 4);
    EXPECT_GT(c.red, 200);
    EXPECT_LT(c.green, 60);
    EXPECT_LT(c.blue, 60);
}

// ---- packed bitmaps from the scanner -----------------------------------------

std::string dibHeader(int width, int height, int bits, std::uint32_t colours, std::int32_t ppm) {
    // Builds a 40-byte BITMAPINFOHEADER: header size at 0, width at 4, height at 8 (negative for
    // top-down), planes at 12, bit count at 14, compression at 16 (left 0 here), pixels per metre
    // at 24 and 28, colours used at 32. No BMP file header goes in front, because a packed DIB
    // starts with this header.
    std::string h(40, '\0');
    auto put = [&](int at, std::uint32_t v) {
        // Writes v least significant byte first, so the header reads the same on any host.
        for (int i = 0; i < 4; ++i) h[static_cast<std::size_t>(at + i)] = static_cast<char>(v >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<std::uint32_t>(width));
    put(8, static_cast<std::uint32_t>(height));
    h[12] = 1;
    h[14] = static_cast<char>(bits);
    put(24, static_cast<std::uint32_t>(ppm));
    put(28, static_cast<std::uint32_t>(ppm));
    put(32, colours);
    return h;
}

Page readDib(const std::string& dib) {
    // ReadPackedDib takes a pointer and a length over the whole packed bitmap: header, then
    // palette, then pixel rows.
    return imaging::ReadPackedDib(reinterpret_cast<const std::uint8_t*>(dib.data()), dib.size());
}

TEST(PackedDib, ScannerBitmaps) {
    // 1-bit with the palette white, black (as many sources send it): bit 0 is white.
    std::string dib = dibHeader(3, 2, 1, 2, 7874) + std::string("\xFF\xFF\xFF\0\0\0\0\0", 8) +
                      std::string("\x20\0\0\0", 4) /* bottom row: x=2 black */ + std::string("\x80\0\0\0", 4);
    // 7874 pixels per metre × 0.0254 = 199.99, which reads as 200 dpi. Each row is padded to 4
    // bytes, and the first stored row is page row 1. So 0x20 makes x = 2 black on row 1, and 0x80
    // makes x = 0 black on row 0.
    Page bw = readDib(dib);
    ASSERT_EQ(bw.format(), PixelFormat::Bw1);
    EXPECT_EQ(bw.dpiX(), 200);
    EXPECT_TRUE(bw.isBlack(0, 0));
    EXPECT_FALSE(bw.isBlack(1, 0));
    EXPECT_TRUE(bw.isBlack(2, 1));
    EXPECT_FALSE(bw.isBlack(0, 1));

    // 8-bit grey, top-down, without resolution.
    std::string greyPal;
    // Each palette entry i holds grey i in all three channels, so an index equals its grey level
    // and the reader can return the page as Grey8.
    for (int i = 0; i < 256; ++i) greyPal += std::string{char(i), char(i), char(i), '\0'};
    // A height of -2 marks the rows as top-down. Each 2-pixel row is padded to 4 bytes, so row 0
    // holds 0x10 0x20 and row 1 holds 0x30 0x40. A resolution of 0 must give the default dpi.
    std::string top = dibHeader(2, -2, 8, 0, 0) + greyPal + std::string("\x10\x20\0\0\x30\x40\0\0", 8);
    Page grey = readDib(top);
    ASSERT_EQ(grey.format(), PixelFormat::Grey8);
    EXPECT_EQ(grey.dpiX(), Page::kDefaultDpi);
    EXPECT_EQ(grey.row(0)[1], 0x20);
    EXPECT_EQ(grey.row(1)[0], 0x30);

    // Every page format survives our own encoding.
    for (PixelFormat format : kAllFormats) {
        Page page = noisePage(format, 23, 5, 11, 400, 400);
        // EncodePackedDib followed by ReadPackedDib must return the same pixels and the same 400
        // dpi for every page format.
        Page back = readDib(imaging::EncodePackedDib(page));
        EXPECT_TRUE(samePixels(page, back)) << static_cast<int>(format);
        EXPECT_EQ(back.dpiX(), 400);
    }
}

TEST(PackedDib, MalformedBitmapsAreRefused) {
    // A two-entry palette, black then white, used by the case whose pixel data is cut short.
    const std::string pal2 = std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    // Each case breaks one rule. Three bytes cannot hold the 4-byte header size; a width of 70000
    // or a height of 0 is out of range; 7 bits per pixel is no valid depth; 3 colours exceed what
    // 1 bit can index. A 64 × 64 1-bit image needs 64 rows of 8 bytes (512) but gets 8. A header
    // size of 0x50 is refused.
    const std::pair<std::string, std::string> cases[] = {
        {"cut short", std::string("\x28\0\0", 3)},
        {"out of range", dibHeader(70000, 1, 24, 0, 0) + std::string(12, '\0')},
        {"out of range", dibHeader(1, 0, 24, 0, 0)},
        {"bits per pixel", dibHeader(1, 1, 7, 0, 0) + std::string(8, '\0')},
        {"too large", dibHeader(1, 1, 1, 3, 0) + std::string(20, '\0')},
        {"cut short", dibHeader(64, 64, 1, 2, 0) + pal2 + std::string(8, '\0')},
        {"header size", std::string("\x50\0\0\0", 4) + std::string(100, '\0')},
    };
    // Only ImagingError is caught and searched for the phrase; any other exception escapes and
    // fails the test, and an accepted bitmap is reported explicitly.
    for (const auto& [text, bytes] : cases) {
        try {
            readDib(bytes);
            ADD_FAILURE() << "accepted, expected " << text;
        } catch (const ImagingError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
        }
    }
}

TEST(PackedDib, RunLengthMovesPastTheRowStayOnThePage) {
    // RLE8, 4 x 2, two palette entries.
    std::string head = dibHeader(4, 2, 8, 2, 0);
    // Byte 16 is the header's compression field, and 1 selects RLE8 as defined by the BMP format.
    head[16] = 1;
    head += std::string("\0\0\0\0\xFF\xFF\xFF\0", 8);
    // Enough moves to the right (255 columns each) to pass the largest int...
    constexpr std::size_t kMoves = 8421505;
    std::string moves(4 * kMoves, '\0');
    // Each four bytes form the RLE8 escape 0, 2 (delta move), followed by dx = 255 and dy = 0.
    for (std::size_t i = 0; i < kMoves; ++i) moves[4 * i + 1] = '\x02', moves[4 * i + 2] = '\xFF';
    // ... then literal pixels, and on the next row a run that must land.
    const std::string tail = std::string("\0\x03\x01\x01\x01\0", 6) + std::string("\0\0", 2) +
                             std::string("\x02\x01", 2) + std::string("\0\x01", 2);
    // The tail holds an absolute run of three index-1 pixels padded to an even byte count, then an
    // end of line, then an encoded run of two index-1 pixels, then the end of the bitmap.
    Page page = readDib(head + moves + tail);
    ASSERT_EQ(page.format(), PixelFormat::Palette8);
    // The first coded row is page row 1. Its literal pixels lie far past the row end and must not
    // appear, so the row stays at index 0. The run on the next coded row, page row 0, must fill x
    // = 0 and 1.
    const int bottom[] = {0, 0, 0, 0}, top[] = {1, 1, 0, 0};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(imaging::pixelIndex(page, x, 1), bottom[x]) << x;
        EXPECT_EQ(imaging::pixelIndex(page, x, 0), top[x]) << x;
    }
}

// ---- registry and probing ----------------------------------------------------

TEST(GraphicFormats, ExtensionsAndDescriptions) {
    // Lookups ignore case and a leading dot: "TIF" and ".tiff" give the TIFF description, and
    // ".Tif", "jpeg", "PNG" and ".bmp" each create the matching class.
    EXPECT_EQ(imaging::GraphicFormatDescription("TIF"), "TIFF file");
    EXPECT_EQ(imaging::GraphicFormatDescription(".tiff"), "TIFF file");
    EXPECT_NE(dynamic_cast<imaging::TTiffGraphic*>(imaging::CreateGraphicForExtension(".Tif").get()), nullptr);
    EXPECT_NE(dynamic_cast<imaging::TJpegGraphic*>(imaging::CreateGraphicForExtension("jpeg").get()), nullptr);
    EXPECT_NE(dynamic_cast<imaging::TPngGraphic*>(imaging::CreateGraphicForExtension("PNG").get()), nullptr);
    EXPECT_NE(dynamic_cast<imaging::TBitmapGraphic*>(imaging::CreateGraphicForExtension(".bmp").get()), nullptr);
    // An unknown extension yields nullptr rather than an exception, and an empty extension is not
    // registered.
    EXPECT_EQ(imaging::CreateGraphicForExtension(".pdf"), nullptr);
    EXPECT_FALSE(imaging::IsGraphicExtensionRegistered(""));
}

TEST(GraphicFormats, ContentDecidesOverTheExtension) {
    TempDir dir;
    Page grey = gradientPage(PixelFormat::Grey8, 20, 20);
    // JPEG bytes are stored under a .tif name. The probe must report what the bytes are, as an
    // upper-case dotted extension, and an empty string for bytes that no reader recognises.
    writeFileBytes(dir / "001_A.tif", saved<imaging::TJpegGraphic>(grey));
    writeFileBytes(dir / "p.png", saved<imaging::TPngGraphic>(grey));
    writeFileBytes(dir / "p.bmp", saved<imaging::TBitmapGraphic>(grey));
    writeFileBytes(dir / "junk.tif", "not an image");

    EXPECT_EQ(imaging::ProbeGraphicFile(dir / "001_A.tif"), ".JPG");
    EXPECT_EQ(imaging::ProbeGraphicFile(dir / "p.png"), ".PNG");
    EXPECT_EQ(imaging::ProbeGraphicFile(dir / "p.bmp"), ".BMP");
    EXPECT_EQ(imaging::ProbeGraphicFile(fixture("good/two_pages.tif")), ".TIF");
    EXPECT_EQ(imaging::ProbeGraphicFile(dir / "junk.tif"), "");

    // LoadGraphicFile follows the content too, building a TJpegGraphic despite the .tif name. JPEG
    // is lossy, so the grey page only has to come back within 8 per channel.
    auto loadedJpeg = imaging::LoadGraphicFile(dir / "001_A.tif");
    EXPECT_NE(dynamic_cast<imaging::TJpegGraphic*>(loadedJpeg.get()), nullptr);
    EXPECT_LE(maxColourDifference(*loadedJpeg, grey), 8);

    // A registered extension that nothing can read raises its own reader's error.
    EXPECT_THROW(imaging::LoadGraphicFile(dir / "junk.tif"), imaging::ETiffError);
    // An extension with no reader fails with a message that names the extension upper-cased and
    // without its dot.
    writeFileBytes(dir / "x.xyz", "???");
    try {
        imaging::LoadGraphicFile(dir / "x.xyz");
        FAIL();
    } catch (const ImagingError& e) {
        EXPECT_STREQ(e.what(), "Graphic files of XYZ format are not supported or not registered");
    }
}

TEST(GraphicFormats, PageCountsAndPagesOfAForeignTiff) {
    std::ifstream in(fixture("good/two_pages.tif"), std::ios::binary);
    // The content counts, whatever the name says.
    for (const char* name : {"two_pages.tif", "two_pages.xyz", "two_pages.png"}) {
        // A count may leave the stream at end of file or in a failed state; clear and seekg(0)
        // rewind it before the next name is tried.
        in.clear();
        in.seekg(0);
        EXPECT_EQ(imaging::PageCountOfStream(in, name), 2) << name;
    }

    // On the first page, pixel (5, 5) is black and (25, 15) is white, and the resolution is 78.74
    // per centimetre × 2.54 = 199.99, which reads as 200.
    auto first = imaging::LoadGraphicFile(fixture("good/two_pages.tif"), 0);
    EXPECT_EQ(first->format(), PixelFormat::Grey8);
    EXPECT_EQ(first->dpiX(), 200);  // 78.74 per centimetre
    EXPECT_EQ(first->row(5)[5], 0);
    EXPECT_EQ(first->row(15)[25], 255);
    // The second page carries a gradient, so its rows 0 and 19 differ in column 0.
    auto second = imaging::LoadGraphicFile(fixture("good/two_pages.tif"), 2);
    EXPECT_NE(second->row(0)[0], second->row(19)[0]);  // the gradient
}

// ---- reduced decoding ----------------------------------------------------------

// A JPEG page read for a thumbnail (fitted into 146 x 246) decodes at the
// largest reduction that still holds that picture, whatever the file's name and
// its resolution, with its resolution reduced alike.
TEST(ReducedDecoding, JpegPagesDecodeOnlyWhatThePictureNeeds) {
    struct Case {
        const char* name;
        PixelFormat format;
        int width, height, dpi;
        // libjpeg decodes at scale/8 of full size, where scale is 1, 2 and so on up to 8.
        int scale;  // of 8
    };
    // Worked case coarse_36: fitting 1000 × 1400 into 146 × 246 gives 146 × 204. At 1/8 the page
    // would be 125 × 175, too narrow for that, so 2/8 is used, giving 250 × 350 at (72 + 4) / 8 =
    // 9 dpi. For a4_600, 1/8 gives 620 × 877 at 75 dpi.
    const Case cases[] = {
        {"a4_600.jpg", PixelFormat::Grey8, 4960, 7016, 600, 1},
        {"001_A4_300.tif", PixelFormat::Rgb24, 2481, 3507, 300, 1},
        {"a4_301.jpg", PixelFormat::Grey8, 2490, 3522, 301, 1},
        {"odd_200.jpg", PixelFormat::Rgb24, 1701, 2203, 200, 1},
        {"narrow_300.jpg", PixelFormat::Grey8, 300, 5000, 300, 1},
        // At 1/8 its width would be narrower than the cell.
        {"coarse_36.jpg", PixelFormat::Rgb24, 1000, 1400, 36, 2},
        // Smaller than the cell: read whole.
        {"tiny_600.jpg", PixelFormat::Grey8, 120, 90, 600, 8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is written as JPEG bytes whatever its extension, so 001_A4_300.tif also
        // checks that the name does not decide the reader.
        writeFileBytes(dir / c.name, saved<imaging::TJpegGraphic>(tiledPage(c.format, c.width, c.height, c.dpi)));
        std::ifstream in(dir / c.name, std::ios::binary);
        std::unique_ptr<FileGraphic> page = imaging::LoadGraphicReduced(in, dir / c.name, 1, {146, 246});
        ASSERT_NE(dynamic_cast<imaging::TJpegGraphic*>(page.get()), nullptr);
        EXPECT_EQ(page->format(), c.format);
        // Sizes round up with (w × scale + 7) / 8, so 2481 at 1/8 gives 311. Resolution rounds to
        // nearest with (dpi × scale + 4) / 8, so 300 gives 38.
        EXPECT_EQ(page->width(), (c.width * c.scale + 7) / 8);
        EXPECT_EQ(page->height(), (c.height * c.scale + 7) / 8);
        EXPECT_EQ(page->dpiX(), (c.dpi * c.scale + 4) / 8);
        EXPECT_EQ(page->dpiY(), (c.dpi * c.scale + 4) / 8);
        if (c.scale < 8) {
            // Any reduced read must keep at most a third of the whole page's pixels.
            EXPECT_LE(std::int64_t{page->width()} * page->height(), std::int64_t{c.width} * c.height / 3);
        }
    }
}

// A page the reduced read cannot take fails with the error of the whole read,
// and a page too large to be read whole is not read reduced either.
TEST(ReducedDecoding, FailuresAreThoseOfTheWholeRead) {
    std::string tooLarge = saved<imaging::TJpegGraphic>(gradientPage(PixelFormat::Grey8, 64, 8));
    // Walk the markers to the frame header (SOF0), whose size follows its length and precision.
    std::size_t sof = 2;
    // Starting after the start-of-image marker at offset 2, each step jumps over one segment: its
    // 2 marker bytes plus its big-endian length, which counts the length field itself but not the
    // marker. The walk stops on the SOF0 code or near the end of the data.
    while (sof + 4 < tooLarge.size() && static_cast<unsigned char>(tooLarge[sof + 1]) != 0xC0)
        sof += 2 + (static_cast<unsigned char>(tooLarge[sof + 2]) << 8 | static_cast<unsigned char>(tooLarge[sof + 3]));
    // SOF0 holds length (2 bytes), precision (1), height (2) and width (2), so sof + 5 up to sof +
    // 8 hold the height and then the width, and both must lie inside the data.
    ASSERT_LT(sof + 9, tooLarge.size());
    // 20000 x 20000 grey fits libjpeg and each side, but not the pixel budget.
    tooLarge.replace(sof + 5, 4, std::string("\x4E\x20\x4E\x20", 4));
    // Only the start-of-image and APP0 marker bytes are valid here; text follows where a segment
    // length should stand.
    const std::string garbage = std::string("\xFF\xD8\xFF\xE0", 4) + "not really a JPEG";
    // A valid single-page JPEG, asked for its page 2.
    const std::string fine = saved<imaging::TJpegGraphic>(gradientPage(PixelFormat::Grey8, 64, 8));
    const struct {
        const char* name;
        std::string bytes;
        int page;
    } cases[] = {
        {"large.jpg", tooLarge, 1},  {"large.tif", tooLarge, 1}, {"garbage.jpg", garbage, 1},
        {"garbage.tif", garbage, 1}, {"second.jpg", fine, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns the error text of one read, or "read" when the read succeeds. The same bytes and
        // page number are used for the whole read and the reduced read.
        auto message = [&](bool reduced) {
            std::istringstream in(c.bytes, std::ios::binary);
            try {
                if (reduced)
                    imaging::LoadGraphicReduced(in, c.name, c.page, {146, 246});
                else
                    imaging::LoadGraphic(in, c.name, c.page);
            } catch (const ImagingError& e) {
                return std::string(e.what());
            }
            return std::string("read");
        };
        const std::string whole = message(false);
        EXPECT_NE(whole, "read");
        // The whole read must fail, and the reduced read must fail with exactly the same text.
        EXPECT_EQ(message(true), whole);
    }
}

// ---- damaged and demanding JPEG data -------------------------------------------

// A grey JPEG written by libjpeg itself, with restart markers every row of
// blocks or progressive, so that a test can edit its markers byte by byte.
std::string libjpegFile(bool progressive) {
    // Builds a 160 × 96 grey JPEG. With restart_in_rows = 1, a restart marker follows each row of
    // 8 × 8 blocks, so eleven markers lie between twelve intervals and their codes cycle from RST0
    // upwards.
    constexpr int kWidth = 160, kHeight = 96;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates and grows the output buffer itself; the bytes are copied into a
    // string before std::free releases that buffer.
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    // Quality 90 with forced baseline tables. Progressive output replaces the restart markers on
    // the other path.
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    else
        cinfo.restart_in_rows = 1;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(kWidth);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kWidth; ++x)
            row[static_cast<std::size_t>(x)] = static_cast<JSAMPLE>((x * 7 + y * 13) ^ (x * y));
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::free(data);
    return bytes;
}

// Where the n-th marker `code` (0xFF code) from `from` on stands; npos when missing.
std::size_t markerAt(const std::string& bytes, unsigned char code, int n = 1, std::size_t from = 0) {
    // The marker is the two bytes 0xFF and code. The first search starts at `from`, and each later
    // one starts two bytes past the previous hit, so n = 2 finds the second occurrence. An npos
    // result ends the loop and is returned.
    const std::string marker{'\xFF', static_cast<char>(code)};
    std::size_t at = from;
    for (int i = 0; i < n && at != std::string::npos; ++i) at = bytes.find(marker, i == 0 ? at : at + 2);
    return at;
}

// A TIFF page of JPEG strips whose strips end without their end marker, as
// some writers leave them (libtiff reads them).
void writeStripsWithoutEnd(const std::filesystem::path& good, const std::filesystem::path& cut) {
    imaging::TTiffGraphic tiff;
    tiff.Assign(tiledPage(PixelFormat::Grey8, 400, 320, 200));
    tiff.SetCompression(imaging::TTiffCompression::tcJpeg);
    // The good file is written first; its tags and raw strips are then copied into the cut file.
    tiff.SaveToFile(good);
    TIFF* in = TIFFOpen(good.c_str(), "r");
    TIFF* out = TIFFOpen(cut.c_str(), "w");
    ASSERT_TRUE(in && out);
    // Tags are copied in two groups because TIFFGetField wants a 32-bit value for these three tags
    // and a 16-bit value for the five in the next list.
    for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) {
        std::uint32_t v = 0;
        TIFFGetField(in, tag, &v);
        TIFFSetField(out, tag, v);
    }
    for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_COMPRESSION,
                       TIFFTAG_PLANARCONFIG}) {
        std::uint16_t v = 0;
        TIFFGetField(in, tag, &v);
        TIFFSetField(out, tag, v);
    }
    std::uint32_t tablesSize = 0;
    void* tables = nullptr;
    // JPEGTABLES holds the quantisation and Huffman tables shared by all strips; without copying
    // it, the copied strips could not be decoded.
    ASSERT_TRUE(TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesSize, &tables));
    TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesSize, tables);
    std::vector<std::uint8_t> raw;
    for (tstrip_t s = 0; s < TIFFNumberOfStrips(in); ++s) {
        raw.resize(static_cast<std::size_t>(TIFFRawStripSize(in, s)));
        ASSERT_EQ(TIFFReadRawStrip(in, s, raw.data(), static_cast<tmsize_t>(raw.size())),
                  static_cast<tmsize_t>(raw.size()));
        // Each raw strip must end with 0xFF 0xD9, the end-of-image marker, and is written two
        // bytes short so that it lacks exactly that marker.
        ASSERT_EQ(raw[raw.size() - 2], 0xFF);
        ASSERT_EQ(raw[raw.size() - 1], 0xD9);
        const auto size = static_cast<tmsize_t>(raw.size() - 2);
        ASSERT_EQ(TIFFWriteRawStrip(out, s, raw.data(), size), size);
    }
    TIFFClose(in);
    TIFFClose(out);
}

// An intact picture libjpeg reads whole is read, whatever it lacks beside its
// data: its end marker, bytes before a marker; damaged data is an error, never
// filled with grey, whether the page is read whole or for its thumbnail.
TEST(DamagedJpeg, IntactPicturesAreReadDamagedOnesRefused) {
    TempDir dir;
    const std::string restarts = libjpegFile(false), progressive = libjpegFile(true);
    writeFileBytes(dir / "good.jpg", restarts);
    writeFileBytes(dir / "good_progressive.jpg", progressive);
    // The restart markers are searched from the first start-of-scan on, so no header byte pair can
    // be mistaken for them.
    const std::size_t dqt = markerAt(restarts, 0xDB), sos = markerAt(restarts, 0xDA);
    const std::size_t rst0 = markerAt(restarts, 0xD0, 1, sos), rst1 = markerAt(restarts, 0xD1, 1, sos);
    ASSERT_NE(dqt, std::string::npos);
    ASSERT_NE(rst1, std::string::npos);
    // Takes the bytes by value, so each case edits its own copy; a count of 0 inserts `with` at
    // `at` instead of replacing bytes.
    auto edited = [](std::string bytes, std::size_t at, std::size_t count, const std::string& with) {
        return bytes.replace(at, count, with);
    };
    // Intact: each decodes to the good file's picture.
    const std::pair<const char*, std::string> intact[] = {
        {"no_end_marker.jpg", restarts.substr(0, restarts.size() - 2)},
        {"stray_before_header_marker.jpg", edited(restarts, dqt, 0, std::string("\x00\x7F\x00", 3))},
        {"stray_before_restart.jpg", edited(restarts, rst0, 0, "\x5A")},
        {"progressive_no_end_marker.jpg", progressive.substr(0, progressive.size() - 2)},
    };
    for (const auto& [name, bytes] : intact) {
        SCOPED_TRACE(name);
        const bool prog = std::string(name).starts_with("progressive");
        writeFileBytes(dir / name, bytes);
        // Each file is read whole and also reduced into a 40 × 24 cell. The good file is read the
        // same way, so the two decodes compare byte for byte over stride × height.
        for (bool reduced : {false, true}) {
            auto read = [reduced](const std::filesystem::path& file) {
                std::ifstream stream(file, std::ios::binary);
                return reduced ? imaging::LoadGraphicReduced(stream, file, 1, {40, 24})
                               : imaging::LoadGraphicFile(file);
            };
            try {
                const auto expected = read(dir / (prog ? "good_progressive.jpg" : "good.jpg")), got = read(dir / name);
                ASSERT_EQ(got->width(), expected->width());
                ASSERT_EQ(got->height(), expected->height());
                const std::size_t size = expected->stride() * static_cast<std::size_t>(expected->height());
                EXPECT_TRUE(std::equal(expected->data(), expected->data() + size, got->data()));
            } catch (const ImagingError& e) {
                ADD_FAILURE() << "refused" << (reduced ? " reduced: " : ": ") << e.what();
            }
        }
    }
    // The TIFF pair whose strips lack their end markers must decode like the intact file, whole
    // and reduced alike.
    writeStripsWithoutEnd(dir / "strips.tif", dir / "strips_without_end.tif");
    for (bool reduced : {false, true}) {
        auto read = [reduced](const std::filesystem::path& file) {
            std::ifstream stream(file, std::ios::binary);
            return reduced ? imaging::LoadGraphicReduced(stream, file, 1, {146, 246}) : imaging::LoadGraphicFile(file);
        };
        try {
            const auto expected = read(dir / "strips.tif"), got = read(dir / "strips_without_end.tif");
            ASSERT_EQ(got->height(), expected->height());
            const std::size_t size = expected->stride() * static_cast<std::size_t>(expected->height());
            EXPECT_TRUE(std::equal(expected->data(), expected->data() + size, got->data()));
        } catch (const ImagingError& e) {
            ADD_FAILURE() << "strips without end markers refused" << (reduced ? " reduced: " : ": ") << e.what();
        }
    }

    // Damaged: the data ends or breaks before the last row, or a marker
    // inside a scan is wrong.
    writeCutJpeg(dir / "cut.jpg");
    std::filesystem::copy_file(dir / "cut.jpg", dir / "cut_named.tif");
    const std::string strip = writeDamagedJpegTiff(dir / "strip.tif");
    // A position halfway through the scan data that follows the first start-of-scan marker.
    const std::size_t middle = sos + (restarts.size() - sos) / 2;
    // The start of the progressive file's third scan; cutting there leaves two complete scans and
    // nothing more.
    const std::size_t thirdScan = markerAt(progressive, 0xDA, 3);
    ASSERT_NE(thirdScan, std::string::npos);
    // The phrase each error must contain. The cut files need libjpeg's premature-end message,
    // strip.tif needs the row phrase from writeDamagedJpegTiff, and the edited scans need only
    // "JPEG".
    const std::pair<std::string, std::string> damaged[] = {
        {"cut.jpg", "Premature end of JPEG file"},
        {"cut_named.tif", "Premature end of JPEG file"},
        {"strip.tif", strip},
        {"cut_at_restart.jpg", "JPEG"},
        {"marker_inside_scan.jpg", "JPEG"},
        {"wrong_restart.jpg", "JPEG"},
        {"progressive_cut_between_scans.jpg", "Premature end of JPEG file"},
    };
    // Cut right before the second restart marker.
    writeFileBytes(dir / "cut_at_restart.jpg", restarts.substr(0, rst1));
    // Two bytes in the middle of the scan become the DHT marker 0xFF 0xC4.
    writeFileBytes(dir / "marker_inside_scan.jpg", edited(restarts, middle, 2, "\xFF\xC4"));
    // RST1 becomes RST5, which breaks the expected order of restart markers.
    writeFileBytes(dir / "wrong_restart.jpg", edited(restarts, rst1, 2, "\xFF\xD5"));
    writeFileBytes(dir / "progressive_cut_between_scans.jpg", progressive.substr(0, thirdScan));
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        for (bool reduced : {false, true}) {
            std::ifstream in(dir / name, std::ios::binary);
            try {
                if (reduced)
                    imaging::LoadGraphicReduced(in, dir / name, 1, {40, 24});
                else
                    imaging::LoadGraphicFile(dir / name);
                ADD_FAILURE() << "read" << (reduced ? " reduced" : "");
            } catch (const ImagingError& e) {
                EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
                // reason() must hold libjpeg's own message, kept apart from the text in what().
                EXPECT_FALSE(e.reason().empty()) << "libjpeg's words kept apart: " << e.what();
            }
        }
    }
}

// The strips of a JPEG-compressed page stored in another order than the rows
// (as other programs may store them) read as the same page, whole and reduced.
TEST(JpegTiffStrips, ReadTheSameWhereverTheyLie) {
    TempDir dir;
    for (PixelFormat format : {PixelFormat::Grey8, PixelFormat::Rgb24}) {
        SCOPED_TRACE(static_cast<int>(format));
        imaging::TTiffGraphic tiff;
        tiff.Assign(tiledPage(format, 640, 420, 200));
        tiff.SetCompression(imaging::TTiffCompression::tcJpeg);
        tiff.SaveToFile(dir / "in_order.tif");
        TIFF* in = TIFFOpen((dir / "in_order.tif").c_str(), "r");
        TIFF* out = TIFFOpen((dir / "reversed.tif").c_str(), "w");
        ASSERT_TRUE(in && out);
        for (ttag_t tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP}) {
            std::uint32_t v = 0;
            TIFFGetField(in, tag, &v);
            TIFFSetField(out, tag, v);
        }
        for (ttag_t tag : {TIFFTAG_BITSPERSAMPLE, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_PHOTOMETRIC, TIFFTAG_COMPRESSION,
                           TIFFTAG_PLANARCONFIG}) {
            std::uint16_t v = 0;
            TIFFGetField(in, tag, &v);
            TIFFSetField(out, tag, v);
        }
        std::uint32_t tablesSize = 0;
        void* tables = nullptr;
        ASSERT_TRUE(TIFFGetField(in, TIFFTAG_JPEGTABLES, &tablesSize, &tables));
        TIFFSetField(out, TIFFTAG_JPEGTABLES, tablesSize, tables);
        const tstrip_t strips = TIFFNumberOfStrips(in);
        // More than two strips, so that writing them in reverse really reorders several of them.
        ASSERT_GT(strips, 2u);
        std::vector<std::uint8_t> raw;
        // Strips are written from the last to the first; the check below confirms that strip 0
        // then lies after strip 1 in the file.
        for (tstrip_t s = strips; s-- > 0;) {
            raw.resize(static_cast<std::size_t>(TIFFRawStripSize(in, s)));
            const tmsize_t size = static_cast<tmsize_t>(raw.size());
            ASSERT_EQ(TIFFReadRawStrip(in, s, raw.data(), size), size);
            ASSERT_EQ(TIFFWriteRawStrip(out, s, raw.data(), size), size);
        }
        TIFFClose(in);
        TIFFClose(out);
        TIFF* check = TIFFOpen((dir / "reversed.tif").c_str(), "r");
        ASSERT_TRUE(check);
        EXPECT_GT(TIFFGetStrileOffset(check, 0), TIFFGetStrileOffset(check, 1)) << "the last strip comes first";
        TIFFClose(check);
        for (bool reduced : {false, true}) {
            auto read = [reduced](const std::filesystem::path& file) {
                std::ifstream stream(file, std::ios::binary);
                return reduced ? imaging::LoadGraphicReduced(stream, file, 1, {146, 246})
                               : imaging::LoadGraphicFile(file);
            };
            // Both files are read the same way, whole or reduced, and must match in size and in
            // every byte.
            const auto expected = read(dir / "in_order.tif"), got = read(dir / "reversed.tif");
            ASSERT_EQ(got->width(), expected->width());
            ASSERT_EQ(got->height(), expected->height());
            const std::size_t bytes = expected->stride() * static_cast<std::size_t>(expected->height());
            EXPECT_TRUE(std::equal(expected->data(), expected->data() + bytes, got->data()))
                << (reduced ? "reduced" : "whole");
        }
    }
}

// A progressive colour JPEG of an A4 page at 600 dpi, which needs every
// coefficient of the page in memory at once, decodes.
TEST(ProgressiveJpeg, AnA4PageAt600DpiDecodes) {
    // 4961 × 7016 colour pixels. The width pads to 4968 in 8-pixel blocks, so the coefficients of
    // all three components take about 4968 × 7016 × 3 × 2 bytes ≈ 209 MB.
    constexpr int kWidth = 4961, kHeight = 7016;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &data, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 50, TRUE);
    // Colour at full resolution, as scanners write it: 2 bytes per sample of coefficients.
    for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    // A progressive file spreads each block over several scans, so the reader must hold every
    // coefficient until the last scan has arrived.
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(kWidth) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < kWidth; ++x) {
            // Red follows the row, green follows the column, and blue stays at 128.
            row[3 * static_cast<std::size_t>(x)] = static_cast<JSAMPLE>(y * 255 / kHeight);
            row[3 * static_cast<std::size_t>(x) + 1] = static_cast<JSAMPLE>(x * 255 / kWidth);
            row[3 * static_cast<std::size_t>(x) + 2] = 128;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::free(data);

    std::istringstream in(bytes, std::ios::binary);
    const std::unique_ptr<FileGraphic> page = imaging::LoadGraphic(in, "a4_600.jpg", 1);
    ASSERT_EQ(page->width(), kWidth);
    ASSERT_EQ(page->height(), kHeight);
    // The bottom-right corner should be red 7015 × 255 / 7016 = 254, green 4960 × 255 / 4961 = 254
    // and blue 128. The tolerance of 8 allows for quality 50.
    const Rgb corner = imaging::pixelColour(*page, kWidth - 1, kHeight - 1);
    EXPECT_NEAR(corner.red, 255, 8);
    EXPECT_NEAR(corner.green, 255, 8);
    EXPECT_NEAR(corner.blue, 128, 8);
}

// ---- untrusted files ---------------------------------------------------------

TEST(UntrustedFiles, HostileFilesGiveClearErrorsAndPrintNothing) {
    // Each case pairs a file in the hostile fixtures with the phrase its error must contain.
    const std::pair<const char*, const char*> cases[] = {
        {"huge.tif", "too large"},
        {"zero_rows_per_strip.tif", "TIFFOpen"},
        {"strip_beyond_end.tif", "TIFFReadEncodedStrip"},
        {"no_bits_per_sample.tif", "Bits per sample not specified"},
        {"deflate_code_8.tif", "Unsupported compression tag, 8"},
        {"header_only.tif", "TIFFOpen"},
        {"huge.png", "PNG: "},
        {"bad_crc.png", "PNG: "},
        {"truncated.png", "PNG: "},
        {"huge.jpg", "JPEG: "},
        {"garbage_after_soi.jpg", "JPEG: "},
        {"huge.bmp", "out of range"},
        {"palette_overflow.bmp", "too large"},
        {"pixels_missing.bmp", "cut short"},
        {"negative_width.bmp", "out of range"},
        {"odd_header_size.bmp", "header size"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        std::filesystem::path file = fixture(std::string("hostile/") + name);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        ::testing::internal::CaptureStderr();
        try {
            // The reader is chosen by the file's extension alone, so every file here exercises the
            // reader its name selects.
            auto graphic = imaging::CreateGraphicForExtension(file.extension().string());
            graphic->LoadPageFromFile(file, 1);
            ADD_FAILURE() << "accepted";
        } catch (const ImagingError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
            // The message must not show the exception's class name.
            EXPECT_EQ(std::string(e.what()).find("ETiffError"), std::string::npos) << e.what();
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
}

TEST(UntrustedFiles, ADirectoryLoopEndsTheCountAndRefusesAppending) {
    std::ifstream in(fixture("hostile/ifd_loop.tif"), std::ios::binary);
    ::testing::internal::CaptureStderr();
    // A file whose directory chain loops back counts as one page, and counting it prints nothing.
    EXPECT_EQ(imaging::TTiffGraphic().PageCount(in), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    TempDir dir;
    const std::string original = readFileBytes(fixture("hostile/ifd_loop.tif"));
    writeFileBytes(dir / "loop.tif", original);
    imaging::TTiffGraphic page;
    page.NewImage(8, 8, PixelFormat::Bw1, {}, 200, 200);
    try {
        // Appending a page to that file must be refused with a message mentioning the loop.
        page.AppendToFile(dir / "loop.tif");
        FAIL() << "appended";
    } catch (const imaging::ETiffError& e) {
        EXPECT_NE(std::string(e.what()).find("loop"), std::string::npos) << e.what();
    }
    // The file must stay byte for byte as it was, so the refusal comes before anything is written.
    EXPECT_EQ(readFileBytes(dir / "loop.tif"), original);
}

// A JPEG's size comes from its frame header, however many bytes of other
// markers stand before it; a file without a frame header has no size.
TEST(JpegPageSize, IsReadFromTheHeaderBehindLongMarkers) {
    imaging::TJpegGraphic g;
    g.Assign(imaging::Page(640, 480, imaging::PixelFormat::Grey8, 300, 300));
    std::ostringstream out(std::ios::binary);
    g.SaveToStream(out);
    const std::string plain = out.str();
    // Comment segments of the largest length a marker allows, after the start of image.
    std::string comments;
    // Each comment segment is the 0xFF 0xFE marker with length 0xFFFF = 65535, which counts its
    // own two bytes, leaving 65533 payload bytes. Four segments put 4 × 65537 = 262148 bytes
    // before the rest of the file.
    for (int i = 0; i < 4; ++i) comments += std::string("\xFF\xFE\xFF\xFF", 4) + std::string(65533, 'c');
    // `late` keeps the start-of-image marker and then inserts the comments; `headless` has the
    // comments but no frame header at all.
    const std::string late = plain.substr(0, 2) + comments + plain.substr(2);
    const std::string headless = plain.substr(0, 2) + comments;
    for (const std::string* bytes : {&plain, &late}) {
        std::istringstream in(*bytes, std::ios::binary);
        const FileGraphic::Size size = imaging::PageSizeOfStream(in, "page.jpg", 1);
        EXPECT_EQ(size.width, 640);
        EXPECT_EQ(size.height, 480);
        // After reading the size, PageSizeOfStream must return the stream to the position it
        // started at, here 0.
        EXPECT_EQ(in.tellg(), 0) << "the stream is left where it was";
    }
    std::istringstream in(headless, std::ios::binary);
    EXPECT_THROW(imaging::PageSizeOfStream(in, "page.jpg", 1), ImagingError);
}

// ---- what an operator reads -------------------------------------------------

// The readers' failures in the operator's words, never with the file's full
// path or a library's call name, the library's own words on a line of their own.
TEST(PageFaultWords, ReadersFailuresInTheOperatorsWords) {
    const std::filesystem::path file = "/store/C1/D1000001/001_x.tif";
    // The first text is the reader's own phrase and the second is the library's reason; inFile
    // attaches the file the error came from.
    const imaging::ETiffError fromFile =
        imaging::ETiffError("damaged page data at row 128", "Corrupt JPEG data: bad Huffman code").inFile(file);
    // The operator line is chosen from the reader's phrase, and the library's reason follows on a
    // line of its own; the row number 128 is carried over. The open failure loses its quoted path
    // and gets no second line, and the multi-page text, already in the operator's words, passes
    // through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {imaging::PageFaultWords(fromFile, file), "影像資料自第128列起已損壞\nCorrupt JPEG data: bad Huffman code"},
        {imaging::PageFaultWords(imaging::ETiffError("TIFFOpen", "Not a TIFF file, bad version number 10752"), file),
         "檔案不是可讀取的TIFF影像\nNot a TIFF file, bad version number 10752"},
        {imaging::PageFaultWords(ImagingError("JPEG", "Premature end of JPEG file"), file),
         "JPEG影像資料已損壞\nPremature end of JPEG file"},
        {imaging::PageFaultWords(imaging::ETiffError("damaged page directory", "Incorrect count"), file),
         "影像檔記載資料位置的欄位已損壞\nIncorrect count"},
        {imaging::PageFaultWords(ImagingError("bitmap: pixel data is cut short"), file),
         "影像資料無法讀取\nbitmap: pixel data is cut short"},
        {imaging::PageFaultWords(ImagingError("無法開啟檔案\"" + file.string() + "\""), file), "無法開啟檔案"},
        {imaging::PageFaultWords(ImagingError("檔案中有多頁,轉向的頁面無法單獨存回"), file),
         "檔案中有多頁,轉向的頁面無法單獨存回"},
    };
    for (const auto& [got, expected] : cases) EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace dokarscan::test
