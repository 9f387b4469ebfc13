/*
 * Tests TTiffGraphic writing and reading TIFF pages: round trips over every pixel format and
 * compression, default settings, the tags a written file carries, multi-page appends, stream
 * positions, progress reports, private and text tags, and files made by libtiff directly with
 * unusual resolutions, orientations, bit depths, tiles, JPEG strips or damage. Bytes mostly move
 * through in-memory streams: tiffBytes serialises a graphic and readPage loads one page back.
 * RawTiff opens our output with plain libtiff to inspect tags. writeForeignTiff produces "foreign"
 * input whose tags a test can adjust before any rows are written. Several tests also reach the
 * loader functions LoadGraphic, LoadGraphicReduced, LoadGraphicPart and TiffPageReader to check
 * that each reading path agrees.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "PagePatterns.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/TiffHandle.h"
#include "imaging/TiffPageReader.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

using imaging::ETiffError;
using imaging::ImagingError;
using imaging::Rgb;
using imaging::TiffTextTag;
using imaging::TTiffCompression;
using imaging::TTiffGraphic;

// Serialises the graphic into an in-memory binary stream and returns the raw bytes, so a test can
// reread, patch or write them to disk without a file in between.
std::string tiffBytes(TTiffGraphic& g) {
    std::ostringstream out(std::ios::binary);
    g.SaveToStream(out);
    return out.str();
}

// Page numbers start at 1; AppendAddsAPageAndLeavesTheOthers shows that page 0 and a page past the
// end both throw ETiffError.
TTiffGraphic readPage(const std::string& bytes, int page = 1) {
    std::istringstream in(bytes, std::ios::binary);
    TTiffGraphic g;
    g.LoadPageFromStream(in, page);
    return g;
}

// Assign comes before SetCompression because Assign resets the compression
// (AssignResetsCompressionAndCopiesStripAndQuality expects PackBits after it), so a compression
// set first would be lost.
TTiffGraphic graphicOf(const Page& page, TTiffCompression compression) {
    TTiffGraphic g;
    g.Assign(page);
    g.SetCompression(compression);
    return g;
}

// Opens bytes we wrote with plain libtiff, to look at the tags as any reader would.
struct RawTiff {
    // The "c" mode flag turns off libtiff's strip chopping, so ROWSPERSTRIP reads as stored
    // (2147483647 for a single strip) rather than as chopped strips. tif is null when the open
    // fails, which callers assert before using it.
    explicit RawTiff(const std::filesystem::path& file) : tif(TIFFOpen(file.c_str(), "rc")) {}
    ~RawTiff() {
        if (tif) TIFFClose(tif);
    }
    // EXPECT rather than ASSERT: a missing tag records a failure and returns 0, and the caller's
    // own comparison still runs and reports the value it wanted.
    std::uint32_t get32(ttag_t tag) {
        std::uint32_t v = 0;
        EXPECT_TRUE(TIFFGetField(tif, tag, &v)) << "tag " << tag;
        return v;
    }
    std::uint16_t get16(ttag_t tag) {
        std::uint16_t v = 0;
        EXPECT_TRUE(TIFFGetField(tif, tag, &v)) << "tag " << tag;
        return v;
    }
    // Owned by this object and closed in the destructor.
    TIFF* tif;
};

// Writes a TIFF with libtiff itself: one page of 8-bit grey rows from `rows`,
// with extra tags set by `setup`.
void writeForeignTiff(const std::filesystem::path& file, int width, int height,
                      const std::function<std::uint8_t(int, int)>& pixel, const std::function<void(TIFF*)>& setup) {
    // A fresh file each call; the defaults below describe one 8-bit grey sample per pixel in a
    // single strip holding every row.
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // setup runs after the defaults so a test can override photometric, compression or rows per
    // strip, and before the first scanline, since libtiff fixes the directory once writing starts.
    setup(tif);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) row[static_cast<std::size_t>(x)] = pixel(x, y);
        // TIFFWriteScanline returns -1 on failure; an ASSERT in this void helper only leaves the
        // helper, so the calling test goes on to load whatever was written.
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 0);
    }
    TIFFClose(tif);
}

TTiffGraphic loadFile(const std::filesystem::path& file, int page = 1) {
    TTiffGraphic g;
    g.LoadPageFromFile(file, page);
    return g;
}

// ---- round trips -----------------------------------------------------------

const PixelFormat kFormats[] = {PixelFormat::Bw1,      PixelFormat::Grey4,    PixelFormat::Grey8,
                                PixelFormat::Palette4, PixelFormat::Palette8, PixelFormat::Rgb24};
// Eight codecs against six formats give 48 parameter pairs; pairs that compressionSuitsFormat
// rejects are still run, to check the refusal.
const TTiffCompression kCompressions[] = {TTiffCompression::tcNone,       TTiffCompression::tcPackBits,
                                          TTiffCompression::tcCcittG3_1D, TTiffCompression::tcCcittG3_2D,
                                          TTiffCompression::tcCcittG4,    TTiffCompression::tcZLib,
                                          TTiffCompression::tcJpeg,       TTiffCompression::tcLzw};

// Parameters are (pixel format, compression); the test body decides from compressionSuitsFormat
// whether the pair must round-trip or be refused.
class TiffRoundTrip : public ::testing::TestWithParam<std::tuple<PixelFormat, TTiffCompression>> {};

TEST_P(TiffRoundTrip, ReadsBackWhatWasWrittenOrRefusesThePair) {
    auto [format, compression] = GetParam();
    // Odd sizes so that partial bytes and a short last strip are exercised.
    Page page = compression == TTiffCompression::tcJpeg ? gradientPage(format, 61, 37) : noisePage(format, 61, 37, 7);
    // Different horizontal and vertical resolutions catch a swap of the two when reading back.
    page.setDpi(300, 240);
    TTiffGraphic g;
    g.Assign(page);
    if (!imaging::compressionSuitsFormat(compression, format)) {
        // Kept to prove a refused SetCompression leaves the previous compression in place.
        TTiffCompression before = g.Compression();
        try {
            g.SetCompression(compression);
            FAIL() << "pair accepted";
        } catch (const ImagingError& e) {
            // The message is composed from the display names, e.g. "JPEG compression not supported
            // with Black and white images" as DefaultsAndCompressionTable checks literally.
            EXPECT_EQ(std::string(e.what()), imaging::compressionDisplayName(compression) +
                                                 " compression not supported with " +
                                                 imaging::pixelFormatDisplayName(format) + " images");
        }
        EXPECT_EQ(g.Compression(), before);
        return;
    }
    g.SetCompression(compression);
    g.SetRowsPerStrip(10);
    TTiffGraphic back = readPage(tiffBytes(g));
    EXPECT_EQ(back.Compression(), compression);
    EXPECT_EQ(back.dpiX(), 300);
    EXPECT_EQ(back.dpiY(), 240);
    if (compression == TTiffCompression::tcJpeg) {
        EXPECT_EQ(back.format(), format);
        EXPECT_LE(maxColourDifference(page, back), 12);
        // JPEG pages come back with 8 rows per strip even though 10 was asked, the same 8 that
        // WrittenTagsAsOtherReadersSeeThem expects for JPEG with the default strip size.
        EXPECT_EQ(back.RowsPerStrip(), 8);
    } else {
        // Lossless codecs must return identical pixels and the same palette, and keep the
        // requested 10 rows per strip.
        EXPECT_TRUE(samePixels(page, back));
        EXPECT_EQ(back.palette(), page.palette());
        EXPECT_EQ(back.RowsPerStrip(), 10);
    }
}

// Combine yields the full cross product, 6 formats times 8 compressions.
INSTANTIATE_TEST_SUITE_P(EveryFormatAndCompression, TiffRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::ValuesIn(kCompressions)));

TEST(TTiffGraphic, DefaultsAndCompressionTable) {
    TTiffGraphic g;
    // The default rows per strip is the largest 32-bit signed value, which in practice means one
    // strip per page; custom tag slot 0 starts with both Read and Write on, slots 1 to 19 with
    // both off.
    EXPECT_EQ(g.RowsPerStrip(), 2147483647);
    EXPECT_EQ(g.JpegQuality, 20);
    EXPECT_TRUE(g.CustomTag(0).Read && g.CustomTag(0).Write);
    for (int i = 1; i < 20; ++i) EXPECT_FALSE(g.CustomTag(i).Read || g.CustomTag(i).Write) << i;

    // NewImage picks the compression from the format: CCITT Group 4 for black and white, PackBits
    // for 8-bit grey.
    g.NewImage(10, 10, PixelFormat::Bw1, {}, 200, 200);
    EXPECT_EQ(g.Compression(), TTiffCompression::tcCcittG4);
    g.NewImage(10, 10, PixelFormat::Grey8, {}, 200, 200);
    EXPECT_EQ(g.Compression(), TTiffCompression::tcPackBits);
    // An integer cast to the enum that SetCompression does not accept must throw ImagingError
    // rather than be stored.
    EXPECT_THROW(g.SetCompression(static_cast<TTiffCompression>(8)), ImagingError);

    // Rows per strip is clamped to at least 1, for zero and negative requests alike.
    g.SetRowsPerStrip(0);
    EXPECT_EQ(g.RowsPerStrip(), 1);
    g.SetRowsPerStrip(-5);
    EXPECT_EQ(g.RowsPerStrip(), 1);

    // Back to black and white so the refusal message names that format, checked here as a literal
    // string.
    g.NewImage(10, 10, PixelFormat::Bw1, {}, 200, 200);
    try {
        g.SetCompression(TTiffCompression::tcJpeg);
        FAIL();
    } catch (const ImagingError& e) {
        EXPECT_STREQ(e.what(), "JPEG compression not supported with Black and white images");
    }
}

// Assigning from another TTiffGraphic copies the pixels, rows per strip and JPEG quality, but the
// compression falls back to PackBits for grey and user tag 1 is not carried over.
TEST(TTiffGraphic, AssignResetsCompressionAndCopiesStripAndQuality) {
    TTiffGraphic a;
    a.Assign(noisePage(PixelFormat::Grey8, 8, 8));
    a.SetCompression(TTiffCompression::tcJpeg);
    a.SetRowsPerStrip(4);
    a.JpegQuality = 75;
    a.SetUserTag1("kept apart");
    TTiffGraphic b;
    b.Assign(a);
    EXPECT_EQ(b.Compression(), TTiffCompression::tcPackBits);
    EXPECT_EQ(b.RowsPerStrip(), 4);
    EXPECT_EQ(b.JpegQuality, 75);
    EXPECT_EQ(b.GetUserTag1(), "");
    EXPECT_TRUE(samePixels(a, b));
}

// ---- what the file holds ---------------------------------------------------

TEST(TTiffGraphic, WrittenTagsAsOtherReadersSeeThem) {
    // Each case writes a 20 x 20 noise page and checks the tags as plain libtiff reports them;
    // note that black and white is written as min-is-white with the CCITT codecs but min-is-black
    // with PackBits.
    TempDir dir;
    struct Case {
        PixelFormat format;
        TTiffCompression compression;
        std::uint16_t photometric, bits, samples;
    } cases[] = {
        {PixelFormat::Bw1, TTiffCompression::tcCcittG4, PHOTOMETRIC_MINISWHITE, 1, 1},
        {PixelFormat::Bw1, TTiffCompression::tcCcittG3_2D, PHOTOMETRIC_MINISWHITE, 1, 1},
        {PixelFormat::Bw1, TTiffCompression::tcPackBits, PHOTOMETRIC_MINISBLACK, 1, 1},
        {PixelFormat::Grey4, TTiffCompression::tcLzw, PHOTOMETRIC_MINISBLACK, 4, 1},
        {PixelFormat::Palette4, TTiffCompression::tcZLib, PHOTOMETRIC_PALETTE, 4, 1},
        {PixelFormat::Palette8, TTiffCompression::tcNone, PHOTOMETRIC_PALETTE, 8, 1},
        {PixelFormat::Rgb24, TTiffCompression::tcJpeg, PHOTOMETRIC_RGB, 8, 3},
    };
    // Every case overwrites the same t.tif, so each RawTiff sees only that case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(imaging::compressionDisplayName(c.compression));
        TTiffGraphic g = graphicOf(noisePage(c.format, 20, 20), c.compression);
        auto file = dir / "t.tif";
        g.SaveToFile(file);
        RawTiff raw(file);
        ASSERT_NE(raw.tif, nullptr);
        EXPECT_EQ(raw.get16(TIFFTAG_PHOTOMETRIC), c.photometric);
        EXPECT_EQ(raw.get16(TIFFTAG_BITSPERSAMPLE), c.bits);
        EXPECT_EQ(raw.get16(TIFFTAG_SAMPLESPERPIXEL), c.samples);
        EXPECT_EQ(raw.get32(TIFFTAG_SUBFILETYPE), static_cast<std::uint32_t>(FILETYPE_PAGE));
        EXPECT_EQ(raw.get16(TIFFTAG_RESOLUTIONUNIT), RESUNIT_INCH);
        if (c.compression == TTiffCompression::tcZLib) {
            // ZLib pages carry compression code 32946, compared as a plain number;
            // ClearErrorsForFilesItCannotRead shows that a file using COMPRESSION_ADOBE_DEFLATE is
            // refused instead.
            EXPECT_EQ(raw.get16(TIFFTAG_COMPRESSION), 32946);
        }
        if (c.compression == TTiffCompression::tcCcittG3_2D) {
            EXPECT_EQ(raw.get32(TIFFTAG_GROUP3OPTIONS), 5u);
        }
        // JPEG pages are stored in 8-row strips; every other codec keeps the default single strip.
        EXPECT_EQ(raw.get32(TIFFTAG_ROWSPERSTRIP), c.compression == TTiffCompression::tcJpeg ? 8u : 2147483647u);
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            std::uint16_t *r, *gr, *b;
            ASSERT_TRUE(TIFFGetField(raw.tif, TIFFTAG_COLORMAP, &r, &gr, &b));
            // TIFF colour maps hold 16-bit entries, so an 8-bit palette component is expected
            // shifted up by 8, e.g. red 0x7F becomes 0x7F00; two entries are sampled as a spot
            // check.
            EXPECT_EQ(r[3], static_cast<std::uint16_t>(g.palette()[3].red << 8));
            EXPECT_EQ(b[5], static_cast<std::uint16_t>(g.palette()[5].blue << 8));
        }
    }
}

// Four pages of different formats and codecs are appended into one file, which tiffinfo then reads
// in full; the test expects a clean exit, no error text, warnings only about private tag 40000 and
// exactly four directories.
TEST(TTiffGraphic, LibtiffsOwnToolsReadOurFiles) {
    TempDir dir;
    auto file = dir / "pages.tif";
    // Opened for reading and writing and truncated, so the file starts empty and the first append
    // creates page one.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    for (auto [format, compression] : {std::pair{PixelFormat::Bw1, TTiffCompression::tcCcittG4},
                                       std::pair{PixelFormat::Grey8, TTiffCompression::tcJpeg},
                                       std::pair{PixelFormat::Rgb24, TTiffCompression::tcLzw},
                                       std::pair{PixelFormat::Palette8, TTiffCompression::tcZLib}}) {
        TTiffGraphic g = graphicOf(noisePage(format, 33, 21), compression);
        g.AppendToStream(io);
    }
    io.close();
    // The path is single-quoted for the shell, -D makes tiffinfo decode the image data too, and
    // 2>&1 folds its warnings and errors into the captured output.
    std::string cmd = "tiffinfo -D '" + file.string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) output.append(buf, n);
    int status = pclose(p);
    ASSERT_NE(status, -1);
    // Exit status 127 is the shell's "command not found", so the test is skipped rather than
    // failed.
    if (WEXITSTATUS(status) == 127) GTEST_SKIP() << "tiffinfo is not installed (scripts/deps installs it)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << output;
    // "rror" and "arning" match both capitalised and lower-case spellings.
    EXPECT_EQ(output.find("rror"), std::string::npos) << output;
    // The only complaint allowed is that tiffinfo does not know our private tag.
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.find("arning") != std::string::npos) {
            EXPECT_NE(line.find("tag 40000"), std::string::npos) << line;
        }
    std::size_t directories = 0;
    // Counts every occurrence, restarting one character past the previous hit.
    for (std::size_t at = output.find("TIFF Directory"); at != std::string::npos;
         at = output.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 4u) << output;
}

// ---- pages and streams -----------------------------------------------------

TEST(TTiffGraphic, AppendAddsAPageAndLeavesTheOthers) {
    // Three pages (black and white, grey, black and white, widths 40 to 42, seeds 1 to 3) are
    // appended, counted, then a palette page is appended to the same stream; all four must read
    // back exactly.
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    std::vector<Page> pages;
    for (unsigned i = 0; i < 3; ++i) {
        pages.push_back(noisePage(i == 1 ? PixelFormat::Grey8 : PixelFormat::Bw1, 40 + int(i), 30, i + 1));
        TTiffGraphic g;
        g.Assign(pages.back());
        g.AppendToStream(io);
    }
    // PageCount reads from the get position (see StreamsAreUsedFromTheirPosition), so it is
    // rewound after the appends.
    io.seekg(0);
    EXPECT_EQ(TTiffGraphic().PageCount(io), 3);
    pages.push_back(noisePage(PixelFormat::Palette4, 17, 9, 99));
    TTiffGraphic fourth;
    fourth.Assign(pages.back());
    fourth.AppendToStream(io);

    // A fresh stream over a copy of the bytes, so the checks below start at offset zero regardless
    // of where the fourth append left the positions.
    std::string bytes = io.str();
    std::istringstream in(bytes);
    EXPECT_EQ(TTiffGraphic().PageCount(in), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samePixels(readPage(bytes, i + 1), pages[static_cast<std::size_t>(i)]));
    }
    EXPECT_THROW(readPage(bytes, 5), ETiffError);
    EXPECT_THROW(readPage(bytes, 0), ETiffError);
}

// An empty stream and a missing file both become a single-page TIFF on the first append; a second
// AppendToFile adds page two.
TEST(TTiffGraphic, AppendToAnEmptyStreamOrMissingFileMakesOnePage) {
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    TTiffGraphic g;
    g.Assign(noisePage(PixelFormat::Bw1, 9, 9));
    g.AppendToStream(io);
    io.seekg(0);
    EXPECT_EQ(TTiffGraphic().PageCount(io), 1);

    TempDir dir;
    auto file = dir / "001_A.tif";
    g.AppendToFile(file);
    g.AppendToFile(file);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(TTiffGraphic().PageCount(in), 2);
    // No "<name>.tmp" must remain beside the file after appending.
    EXPECT_FALSE(std::filesystem::exists(dir / "001_A.tif.tmp"));
}

// 100 bytes of 'x' precede the TIFF: saving writes from the current put position without touching
// the prefix, and reading and format checks start from the current get position.
TEST(TTiffGraphic, StreamsAreUsedFromTheirPosition) {
    TTiffGraphic g;
    Page page = noisePage(PixelFormat::Rgb24, 12, 7);
    g.Assign(page);
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    const std::string head(100, 'x');
    io << head;
    g.SaveToStream(io);
    std::string bytes = io.str();
    EXPECT_EQ(bytes.substr(0, 100), head);
    const std::string magic = bytes.substr(100, 4);
    // Either byte order is acceptable; the test only requires a TIFF header at offset 100.
    EXPECT_TRUE(magic == std::string("II*\0", 4) || magic == std::string("MM\0*", 4));

    std::istringstream in(bytes);
    in.seekg(100);
    EXPECT_TRUE(g.IsValidFormat(in));
    // IsValidFormat must leave the get position where it found it, both when it succeeds at 100
    // and when it fails at 0.
    EXPECT_EQ(in.tellg(), 100);
    TTiffGraphic back;
    back.LoadPageFromStream(in, 1);
    EXPECT_TRUE(samePixels(back, page));

    in.seekg(0);
    EXPECT_FALSE(g.IsValidFormat(in));
    EXPECT_EQ(in.tellg(), 0);
}

// Progress reports collected during one JPEG write and one read of a 6 x 4 colour page.
TEST(TTiffGraphic, ProgressRunsFromZeroToHundred) {
    std::vector<int> seen;
    TTiffGraphic g;
    g.OnProgress = [&](int percent) { seen.push_back(percent); };
    g.Assign(noisePage(PixelFormat::Rgb24, 6, 4));
    g.SetCompression(TTiffCompression::tcJpeg);
    // Writing reports 0 at the start and then 100 * y / 4 before each row y, giving 0, 25, 50 and
    // 75, then 100 at the end.
    const std::string bytes = tiffBytes(g);
    // Writing: the start, each of the four rows, the end.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 25, 50, 75, 100}));

    seen.clear();
    std::istringstream in(bytes);
    // Reading reports the fixed steps 0, 5, 10, 80, 90, 100 instead of per-row values.
    g.LoadPageFromStream(in, 1);
    // Reading through libtiff's colour reader.
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 10, 80, 90, 100}));
}

// A write-only ofstream: saving must succeed without reading back from the stream. The 31-pixel
// width leaves a lone 4-bit pixel at each row end.
TEST(TTiffGraphic, SavesIntoAWriteOnlyFile) {
    TempDir dir;
    auto file = dir / "w.tif";
    TTiffGraphic g;
    Page page = noisePage(PixelFormat::Grey4, 31, 5);
    g.Assign(page);
    {
        std::ofstream out(file, std::ios::binary);
        g.SaveToStream(out);
    }
    EXPECT_TRUE(samePixels(loadFile(file), page));
}

// ---- tags ------------------------------------------------------------------

TEST(TTiffGraphic, AnnotationTagIsWrittenEmptyOrFilled) {
    // Private tag 40000 is written even when the annotation is empty, and a text with non-ASCII
    // UTF-8 must come back byte for byte, both through plain libtiff and through TTiffGraphic.
    TempDir dir;
    for (std::string text : {std::string(), std::string("note: 第一頁 ok")}) {
        TTiffGraphic g;
        g.Assign(noisePage(PixelFormat::Bw1, 16, 16));
        g.SetUserTag1(text);
        auto file = dir / "a.tif";
        g.SaveToFile(file);
        {
            // Registered before RawTiff opens the file, so libtiff reads tag 40000 with the
            // program's definition and TIFFGetField can return it as a string.
            imaging::TiffHandle::registerPrivateTags();
            RawTiff raw(file);
            char* value = nullptr;
            ASSERT_TRUE(TIFFGetField(raw.tif, 40000, &value)) << "tag 40000 missing for '" << text << "'";
            EXPECT_EQ(std::string(value), text);
        }
        TTiffGraphic back = loadFile(file);
        EXPECT_EQ(back.GetUserTag1(), text);
    }
}

// Custom tag slots are written only when Write is set and read only when Read is set; a slot not
// read is emptied by loading, even if it held a value before.
TEST(TTiffGraphic, OtherPrivateTagsFollowTheirFlags) {
    TTiffGraphic g;
    g.Assign(noisePage(PixelFormat::Bw1, 8, 8));
    g.CustomTag(5).Write = true;
    g.CustomTag(5).Value = "six";
    g.CustomTag(6).Value = "not written";
    std::string bytes = tiffBytes(g);

    TTiffGraphic reader;
    reader.CustomTag(5).Read = true;
    reader.CustomTag(6).Read = true;
    reader.CustomTag(7).Value = "stale";
    std::istringstream in(bytes);
    reader.LoadPageFromStream(in, 1);
    EXPECT_EQ(reader.CustomTag(5).Value, "six");
    // Slot 6 had a value but no Write flag, so the file holds nothing for it and the reader gets
    // an empty string.
    EXPECT_EQ(reader.CustomTag(6).Value, "");
    EXPECT_EQ(reader.CustomTag(7).Value, "");  // not read: emptied

    TTiffGraphic deaf;
    std::istringstream again(bytes);
    deaf.LoadPageFromStream(again, 1);
    // A default reader has Read off for slot 5, so the value stays empty although the file carries
    // it.
    EXPECT_EQ(deaf.CustomTag(5).Value, "");
}

// A FixedClock drives DateTime, so two writes one second apart must differ and the stamp can be
// compared with the clock's local time in the form "YYYY:MM:DD HH:MM:SS" (19 characters).
TEST(TTiffGraphic, TextTagsAndDateTime) {
    using namespace std::chrono;
    support::FixedClock clock(system_clock::now());
    TTiffGraphic g;
    g.SetClock(clock);
    g.Assign(noisePage(PixelFormat::Grey8, 8, 8));
    g.SetText(TiffTextTag::Artist, "scanner 3");
    g.SetText(TiffTextTag::PageName, "page");
    TTiffGraphic first = readPage(tiffBytes(g));
    clock.set(clock.now() + seconds(1));
    TTiffGraphic second = readPage(tiffBytes(g));

    const std::string date = first.Text(TiffTextTag::DateTime);
    ASSERT_EQ(date.size(), 19u) << date;
    EXPECT_EQ(date[4], ':');
    EXPECT_EQ(date[7], ':');
    EXPECT_EQ(date[10], ' ');
    EXPECT_EQ(date[13], ':');
    EXPECT_NE(second.Text(TiffTextTag::DateTime), date);
    // The clock was moved on one second after the first write; stepping back recovers the time
    // that first write stamped.
    support::LocalTime t = support::toLocalTime(clock.now() - seconds(1));
    char expected[32];
    std::snprintf(expected, sizeof expected, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    EXPECT_EQ(date, expected);
    // Software is filled with kDefaultSoftware when unset, and unset tags such as Make read back
    // empty.
    EXPECT_EQ(first.Text(TiffTextTag::Software), TTiffGraphic::kDefaultSoftware);
    EXPECT_EQ(first.Text(TiffTextTag::Artist), "scanner 3");
    EXPECT_EQ(first.Text(TiffTextTag::PageName), "page");
    EXPECT_EQ(first.Text(TiffTextTag::Make), "");

    // A page read from a file keeps its texts when written again ...
    clock.set(clock.now() + hours(5));
    // Five hours later, a page loaded from a file and written again keeps its original DateTime.
    first.SetClock(clock);
    TTiffGraphic rewritten = readPage(tiffBytes(first));
    EXPECT_EQ(rewritten.Text(TiffTextTag::DateTime), date);
    // ... while a copy made with Assign takes the time of writing.
    TTiffGraphic copy;
    copy.SetClock(clock);
    // A copy made with Assign drops the read texts and is stamped with the clock's time at
    // writing.
    copy.Assign(first);
    EXPECT_NE(readPage(tiffBytes(copy)).Text(TiffTextTag::DateTime), date);
}

// ---- foreign files ---------------------------------------------------------

TEST(TTiffGraphic, ResolutionUnitsAndMissingResolution) {
    // Centimetre resolutions are converted and rounded: 118.11 x 2.54 = 299.9994 gives 300, 78.74
    // gives 200 and 39.37 gives 100. Inch values are rounded (299.6 to 300, 150.4 to 150), unit
    // "none" is taken as it stands, and a file without resolution tags reads as 200 dpi.
    TempDir dir;
    struct Case {
        int unit;  // 0: no resolution tags at all
        float x, y;
        int dpiX, dpiY;
    } cases[] = {
        {RESUNIT_CENTIMETER, 118.11f, 118.11f, 300, 300},
        {RESUNIT_CENTIMETER, 78.74f, 39.37f, 200, 100},
        {RESUNIT_INCH, 299.6f, 150.4f, 300, 150},
        {RESUNIT_NONE, 72.0f, 72.0f, 72, 72},
        {0, 0, 0, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto file = dir / "r.tif";
        writeForeignTiff(
            file, 4, 4, [](int, int) { return 0; },
            [&](TIFF* tif) {
                // Unit 0 is the case with no resolution tags at all: nothing is set.
                if (!c.unit) return;
                TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, c.unit);
                TIFFSetField(tif, TIFFTAG_XRESOLUTION, c.x);
                TIFFSetField(tif, TIFFTAG_YRESOLUTION, c.y);
            });
        TTiffGraphic g = loadFile(file);
        EXPECT_EQ(g.dpiX(), c.dpiX);
        EXPECT_EQ(g.dpiY(), c.dpiY);
    }
}

TEST(TTiffGraphic, OrientationAndWhiteIsZero) {
    TempDir dir;
    // 10 * y + x gives each pixel of the 5 x 3 ramp a distinct value, e.g. (4, 2) holds 24.
    auto ramp = [](int x, int y) { return static_cast<std::uint8_t>(10 * y + x); };
    auto file = dir / "o.tif";

    // Orientation BOTRIGHT is applied on reading: the page is turned half a circle, so row 0
    // starts with the last stored pixel.
    writeForeignTiff(file, 5, 3, ramp, [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_BOTRIGHT); });
    TTiffGraphic turned = loadFile(file);
    EXPECT_EQ(turned.row(0)[0], ramp(4, 2));
    EXPECT_EQ(turned.row(2)[4], ramp(0, 0));

    // RIGHTTOP is not applied: the width stays 5 and pixels read as stored.
    writeForeignTiff(file, 5, 3, ramp, [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP); });
    TTiffGraphic asStored = loadFile(file);
    EXPECT_EQ(asStored.width(), 5);
    EXPECT_EQ(asStored.row(0)[1], ramp(1, 0));

    writeForeignTiff(file, 5, 3, ramp,
                     [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); });
    TTiffGraphic inverted = loadFile(file);
    EXPECT_EQ(inverted.format(), PixelFormat::Grey8);
    EXPECT_EQ(inverted.row(1)[2], 255 - ramp(2, 1));

    // The same through the JPEG codec: inverted once, not twice.
    auto flat = [](int, int) { return std::uint8_t(20); };
    writeForeignTiff(file, 16, 16, flat, [](TIFF* tif) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
    });
    TTiffGraphic jpeg = loadFile(file);
    // A flat 20 stored white-is-zero must read near 255 - 20 = 235; inverting twice would give
    // about 20.
    EXPECT_NEAR(jpeg.row(8)[8], 235, 3);
}

// Pages that libtiff's colour reader decodes (tiles, JPEG) already come out in
// true colours: white-is-zero must not be inverted again, and Orientation 3
// still reads upright.
TEST(TTiffGraphic, WhiteIsZeroAndTurnedPagesReadAsTheyLook) {
    TempDir dir;
    auto file = dir / "c.tif";
    struct Case {
        const char* name;
        int bits;
        std::uint16_t photometric, compression, orientation;
        bool tiled;
        PixelFormat format;
    } cases[] = {
        {"tiled 1-bit white-is-zero", 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS, 1, true, PixelFormat::Bw1},
        {"tiled G4 white-is-zero", 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 1, true, PixelFormat::Bw1},
        {"tiled 4-bit white-is-zero", 4, PHOTOMETRIC_MINISWHITE, COMPRESSION_DEFLATE, 1, true, PixelFormat::Grey4},
        {"tiled 8-bit white-is-zero", 8, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 1, true, PixelFormat::Grey8},
        {"tiled 8-bit", 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, 1, true, PixelFormat::Grey8},
        {"JPEG turned", 8, PHOTOMETRIC_MINISBLACK, COMPRESSION_JPEG, ORIENTATION_BOTRIGHT, false, PixelFormat::Grey8},
        // Strips are read as stored, so these are inverted once.
        {"1-bit white-is-zero strips", 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_LZW, 1, false, PixelFormat::Bw1},
        {"4-bit white-is-zero strips", 4, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS, 1, false, PixelFormat::Grey4},
    };
    // Tiles are compressed: libtiff reads small uncompressed tiles only from a mapped file.
    constexpr int kSide = 32;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dark top-left quarter on a light page, as the sample values say.
        const int top = (1 << c.bits) - 1;
        const bool whiteIsZero = c.photometric == PHOTOMETRIC_MINISWHITE;
        auto sample = [&](int x, int y) {
            bool dark = x < kSide / 2 && y < kSide / 2;
            // dark and white-is-zero give top; light and min-is-black give top too; the other two
            // combinations give 0.
            return dark == whiteIsZero ? top : 0;
        };
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, c.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, c.compression);
        TIFFSetField(tif, TIFFTAG_ORIENTATION, c.orientation);
        // Tiled pages use 16 x 16 tiles, so the 32 x 32 page has 2 x 2 tiles; strip pages build
        // one 32-row block and write it as 8-row strips.
        const int side = c.tiled ? 16 : kSide;
        if (c.tiled) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, side);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, side);
        } else {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 8);
        }
        // Orientation 3 stores the page turned: the dark quarter lies bottom-right.
        const bool turned = c.orientation == ORIENTATION_BOTRIGHT;
        // Samples are packed from the high bit down; e.g. 16 pixels of 1 bit take (16 + 7) / 8 = 2
        // bytes, 32 pixels of 4 bits take 16.
        const int rowBytes = (side * c.bits + 7) / 8;
        std::vector<std::uint8_t> block(static_cast<std::size_t>(rowBytes) * side);
        for (int by = 0; by < kSide; by += side)
            for (int bx = 0; bx < kSide; bx += side) {
                // Cleared for each block because samples are OR'ed in below.
                std::fill(block.begin(), block.end(), 0);
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        int sx = bx + x, sy = by + y;
                        // A turned page stores each position with the sample of the point opposite
                        // it, so the reader's half-turn puts the dark quarter back at the top
                        // left.
                        int v = turned ? sample(kSide - 1 - sx, kSide - 1 - sy) : sample(sx, sy);
                        // bit is the sample's offset in the row; the shift places it in its byte,
                        // e.g. 4-bit x = 0 shifts by 4 into the high nibble and x = 1 shifts by 0
                        // into the low one.
                        int bit = x * c.bits;
                        block[static_cast<std::size_t>(y * rowBytes + bit / 8)] |=
                            static_cast<std::uint8_t>(v << (8 - c.bits - bit % 8));
                    }
                if (c.tiled) {
                    // TIFFWriteTile returns the number of bytes written, or -1 on failure.
                    ASSERT_GT(TIFFWriteTile(tif, block.data(), static_cast<std::uint32_t>(bx),
                                            static_cast<std::uint32_t>(by), 0, 0),
                              0);
                } else {
                    // For strip pages this outer loop runs once, so all 32 scanlines are written
                    // in order.
                    for (int y = 0; y < side; ++y)
                        ASSERT_GE(TIFFWriteScanline(tif, block.data() + y * rowBytes, static_cast<std::uint32_t>(y), 0),
                                  0);
                }
            }
        TIFFClose(tif);

        TTiffGraphic g = loadFile(file);
        EXPECT_EQ(g.format(), c.format);
        // Samples the dark quarter and two light places through pixelColour; the margins of 12
        // allow for JPEG loss.
        EXPECT_LE(imaging::pixelColour(g, 4, 4).red, 12) << "the dark quarter";
        EXPECT_GE(imaging::pixelColour(g, 24, 4).red, 243) << "light beside it";
        EXPECT_GE(imaging::pixelColour(g, 24, 24).red, 243) << "light opposite it";
    }
}

// 16-bit grey is reduced to 8 bits by keeping the high byte, without rounding: 0xABCD becomes
// 0xAB, not 0xAC, and 0xFF00 becomes 0xFF.
TEST(TTiffGraphic, SixteenBitGreyKeepsTheHighByte) {
    TempDir dir;
    auto file = dir / "16.tif";
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    std::uint16_t row[3] = {0x1234, 0xABCD, 0xFF00};
    TIFFWriteScanline(tif, row, 0, 0);
    TIFFClose(tif);
    TTiffGraphic g = loadFile(file);
    EXPECT_EQ(g.format(), PixelFormat::Grey8);
    EXPECT_EQ(g.row(0)[0], 0x12);
    EXPECT_EQ(g.row(0)[1], 0xAB);
    EXPECT_EQ(g.row(0)[2], 0xFF);
}

TEST(TTiffGraphic, ClearErrorsForFilesItCannotRead) {
    TempDir dir;
    auto file = dir / "bad.tif";
    // Each expected text must appear in the error message, and the message must not contain the
    // class name ETiffError.
    auto expectError = [&](const std::string& text) {
        try {
            loadFile(file);
            ADD_FAILURE() << "no error, expected " << text;
        } catch (const ImagingError& e) {
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
            // The operator reads these: no class names.
            EXPECT_EQ(std::string(e.what()).find("ETiffError"), std::string::npos) << e.what();
        }
    };
    // Neither a file of another format nor an empty file gets past TIFFOpen.
    writeFileBytes(file, "GIF89a not a tiff at all");
    expectError("TIFFOpen");
    writeFileBytes(file, "");
    expectError("TIFFOpen");

    writeForeignTiff(
        file, 8, 8, [](int, int) { return 1; },
        [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE); });
    // A page using COMPRESSION_ADOBE_DEFLATE is refused with the compression code named in the
    // message.
    expectError("Unsupported compression tag, 8");

    // A full page cut short: the strip data is missing.
    writeForeignTiff(
        file, 64, 64, [](int x, int y) { return std::uint8_t(x ^ y); }, [](TIFF*) {});
    std::string bytes = readFileBytes(file);
    // Keeping only the first third of the 64 x 64 file's bytes must fail at TIFFOpen, as the
    // expectation below requires.
    writeFileBytes(file, bytes.substr(0, bytes.size() / 3));
    expectError("TIFFOpen");
}

// Sets field `field` (count at 4, value at 8) of the entry for `tag` in the first
// directory of a little-endian classic TIFF.
void patchEntry(std::string& bytes, std::uint16_t tag, int field, std::uint32_t value) {
    // Reads a little-endian 16-bit value at a byte offset.
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    std::uint32_t ifd = 0;
    // The first directory's offset is the little-endian 32-bit value at bytes 4 to 7, built here
    // from its high byte down.
    for (int i = 3; i >= 0; --i) ifd = ifd << 8 | static_cast<unsigned char>(bytes[4 + static_cast<std::size_t>(i)]);
    const std::uint16_t entries = u16(ifd);
    for (std::uint16_t e = 0; e < entries; ++e) {
        // The directory starts with a 2-byte entry count, then 12-byte entries: tag (2), type (2),
        // count (4), value or offset (4). Field 0 rewrites the 2-byte tag; any other field writes
        // 4 bytes.
        const std::size_t at = ifd + 2 + 12u * e;
        if (u16(at) != tag) continue;
        for (int i = 0; i < (field == 0 ? 2 : 4); ++i)
            bytes[at + static_cast<std::size_t>(field) + static_cast<std::size_t>(i)] =
                static_cast<char>(value >> (8 * i) & 0xFF);
        return;
    }
    // Reaching here means the tag was absent from the first directory.
    ADD_FAILURE() << "no tag " << tag;
}

// A page whose strip table holds fewer offsets than it has strips is damaged,
// whatever road reads it (libtiff ignores the table while it reads the
// directory, and warns); a tag libtiff does not know harms nothing.
TEST(TTiffGraphic, AStripTableTooShortIsDamageAnUnknownTagIsNot) {
    TempDir dir;
    TTiffGraphic g;
    // 90 x 80 uncompressed grey with one row per strip gives 80 strips; the patch below shrinks
    // the StripOffsets count to 3, and renaming tag 40000 to 40100 leaves a tag nobody registers.
    g.Assign(noisePage(PixelFormat::Grey8, 90, 80, 3, 200, 200));
    g.SetCompression(TTiffCompression::tcNone);
    g.SetRowsPerStrip(1);
    const std::string good = tiffBytes(g);
    std::string shortTable = good, unknownTag = good;
    patchEntry(shortTable, TIFFTAG_STRIPOFFSETS, 4, 3);
    patchEntry(unknownTag, 40000, 0, 40100);  // the annotation tag, renamed to one nobody registers
    writeFileBytes(dir / "short_table.tif", shortTable);
    writeFileBytes(dir / "unknown_tag.tif", unknownTag);

    const TTiffGraphic read = loadFile(dir / "unknown_tag.tif");
    ASSERT_EQ(read.height(), 80);
    // The page with the unknown tag must read exactly: its whole pixel buffer is compared byte for
    // byte with the source.
    EXPECT_TRUE(std::equal(read.data(), read.data() + read.stride() * 80, g.data()));

    // Three reading paths: loadFile, LoadGraphicReduced and TiffPageReader::next. Each must throw
    // ETiffError whose text starts with "damaged page directory" (rfind at 0 tests a prefix) and
    // whose reason names StripOffsets.
    for (int via = 0; via < 3; ++via) {
        SCOPED_TRACE(via);
        try {
            std::ifstream in(dir / "short_table.tif", std::ios::binary);
            if (via == 0) loadFile(dir / "short_table.tif");
            if (via == 1) imaging::LoadGraphicReduced(in, dir / "short_table.tif", 1, {20, 20});
            if (via == 2) {
                imaging::TiffPageReader reader(in);
                TTiffGraphic page;
                reader.next(page);
            }
            // Reached only when the path read the page without throwing.
            ADD_FAILURE() << "read";
        } catch (const ETiffError& e) {
            EXPECT_EQ(e.text().rfind("damaged page directory", 0), 0u) << e.what();
            EXPECT_NE(e.reason().find("StripOffsets"), std::string::npos) << e.what();
        }
    }
}

// JPEG-compressed pages as this program and others write them (grey, RGB,
// YCbCr with 2x2 subsampling; strips of 8 or 16 rows, or one strip) read in
// their true colours, whole and reduced for a thumbnail.
TEST(TTiffGraphic, JpegStripsOfEveryKindReadWholeAndReduced) {
    // A 640 x 480 page of four coloured quadrants, written by libtiff as JPEG in each case's
    // colour space and strip size.
    constexpr int kWidth = 640, kHeight = 480;
    // Four quadrants: red, green, blue, light grey.
    const Rgb kColours[4] = {{220, 30, 30}, {30, 200, 40}, {40, 50, 210}, {200, 200, 200}};
    // y * 2 / kHeight picks the top or bottom half and x * 2 / kWidth the left or right, e.g.
    // (500, 100) gives index 1, green.
    auto colourAt = [&](int x, int y) { return kColours[(y * 2 / kHeight) * 2 + x * 2 / kWidth]; };
    struct Case {
        const char* name;
        std::uint16_t photometric;
        int samples;
        std::uint32_t rowsPerStrip;
    };
    const Case cases[] = {
        {"YCbCr 2x2, 16 rows", PHOTOMETRIC_YCBCR, 3, 16},
        {"YCbCr 2x2, one strip", PHOTOMETRIC_YCBCR, 3, kHeight},
        {"RGB, 8 rows", PHOTOMETRIC_RGB, 3, 8},
        {"grey, 8 rows", PHOTOMETRIC_MINISBLACK, 1, 8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "page.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, c.samples);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, c.photometric);
        if (c.photometric == PHOTOMETRIC_YCBCR) {
            TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, 2, 2);
            // With JPEGCOLORMODE_RGB libtiff takes RGB scanlines and converts them to YCbCr itself
            // while writing.
            TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, c.rowsPerStrip);
        std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth * c.samples));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb rgb = colourAt(x, y);
                std::uint8_t* px = row.data() + static_cast<std::size_t>(x * c.samples);
                // Grey pages store the green component of each quadrant colour.
                if (c.samples == 1)
                    px[0] = rgb.green;
                else
                    px[0] = rgb.red, px[1] = rgb.green, px[2] = rgb.blue;
            }
            ASSERT_GE(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 0);
        }
        TIFFClose(tif);
        for (bool reduced : {false, true}) {
            std::ifstream in(file, std::ios::binary);
            const std::unique_ptr<imaging::FileGraphic> page =
                reduced ? imaging::LoadGraphicReduced(in, file, 1, {146, 246}) : imaging::LoadGraphic(in, file, 1);
            EXPECT_EQ(page->WholeSize().width, kWidth);
            EXPECT_EQ(page->WholeSize().height, kHeight);
            // 2 / 8 of the sides still holds a 146-pixel-wide picture.
            EXPECT_EQ(page->width(), reduced ? kWidth / 4 : kWidth);
            EXPECT_EQ(page->height(), reduced ? kHeight / 4 : kHeight);
            for (int q = 0; q < 4; ++q) {
                // q % 2 selects the column and q / 2 the row, sampling each quadrant at its
                // centre, e.g. q = 3 at (120, 90) on the reduced 160 x 120 page.
                const int x = (q % 2 * 2 + 1) * page->width() / 4, y = (q / 2 * 2 + 1) * page->height() / 4;
                const Rgb got = imaging::pixelColour(*page, x, y), want = kColours[q];
                if (c.samples == 1) {
                    // Grey is allowed 6 levels; colour 12, allowing for YCbCr subsampling.
                    EXPECT_NEAR(got.green, want.green, 6) << q;
                } else {
                    EXPECT_NEAR(got.red, want.red, 12) << q << (reduced ? " reduced" : "");
                    EXPECT_NEAR(got.green, want.green, 12) << q << (reduced ? " reduced" : "");
                    EXPECT_NEAR(got.blue, want.blue, 12) << q << (reduced ? " reduced" : "");
                }
            }
        }
    }
}

// A page read for a thumbnail is averaged down while its rows are decoded, so
// the page is never held whole: 1-bit pages (Group 4 and plain), white-is-zero
// grey and colour, an odd width's last narrow block included; a part of it
// likewise, cut to its rows and columns.
TEST(TTiffGraphic, RowsOfLargePagesAreAveragedDownWhileDecoded) {
    // 1201 is odd so the reduced last column comes from a single pixel column: (1201 + 7) / 8 =
    // 151 columns and 1600 / 8 = 200 rows.
    constexpr int kWidth = 1201, kHeight = 1600;
    // The left half dark, the right half light.
    auto dark = [](int x) { return x < 600; };
    struct Case {
        const char* name;
        PixelFormat format;
        TTiffCompression compression;
        bool whiteIsZero;
    };
    const Case cases[] = {
        {"Group 4", PixelFormat::Bw1, TTiffCompression::tcCcittG4, false},
        {"1-bit plain", PixelFormat::Bw1, TTiffCompression::tcNone, false},
        {"grey white-is-zero", PixelFormat::Grey8, TTiffCompression::tcNone, true},
        {"colour LZW", PixelFormat::Rgb24, TTiffCompression::tcLzw, false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "page.tif";
        if (c.whiteIsZero) {
            // Written by libtiff as white-is-zero with 235 for the dark half and 10 for the light,
            // which after inversion reads dark on the left.
            writeForeignTiff(
                file, kWidth, kHeight, [&](int x, int) { return std::uint8_t(dark(x) ? 235 : 10); },
                [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE); });
        } else {
            Page page(kWidth, kHeight, c.format, 300, 300);
            imaging::PixelColourSetter setter(page);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) setter.set(x, y, dark(x) ? Rgb{20, 20, 20} : Rgb{250, 250, 250});
            TTiffGraphic g;
            g.Assign(page);
            g.SetCompression(c.compression);
            g.SaveToFile(file);
        }
        std::ifstream in(file, std::ios::binary);
        const std::unique_ptr<imaging::FileGraphic> page = imaging::LoadGraphicReduced(in, file, 1, {146, 246});
        // Eight times smaller still holds the 146 x 195 picture.
        ASSERT_EQ(page->width(), (kWidth + 7) / 8);
        ASSERT_EQ(page->height(), kHeight / 8);
        EXPECT_EQ(page->WholeSize().width, kWidth);
        // Black and white and grey pages both come back as 8-bit grey, since averaging produces
        // intermediate levels; colour stays colour.
        EXPECT_EQ(page->format(), c.format == PixelFormat::Rgb24 ? PixelFormat::Rgb24 : PixelFormat::Grey8);
        for (int y : {0, page->height() / 2, page->height() - 1}) {
            EXPECT_LT(imaging::pixelColour(*page, 0, y).green, 30) << y;
            EXPECT_LT(imaging::pixelColour(*page, 74, y).green, 30) << y;
            EXPECT_GT(imaging::pixelColour(*page, 75, y).green, 240) << y;
            EXPECT_GT(imaging::pixelColour(*page, page->width() - 1, y).green, 240) << y;
        }
        // A part, read twice reduced, starts at a whole byte and keeps the edge in place.
        in.clear();
        in.seekg(0);
        // The part asked to start at column 37 with width 700 begins at 32 instead, and its width
        // grows to 705 so it still ends at 737. Halving gives (705 + 1) / 2 = 353 columns and 50 /
        // 2 = 25 rows, and the edge at 600 lands at reduced column (600 - 32) / 2 = 284.
        const std::unique_ptr<imaging::FileGraphic> part =
            imaging::LoadGraphicPart(in, file, 1, {37, 10, 700, 50, 2}, {146, 246});
        ASSERT_TRUE(part->PartRead());
        EXPECT_EQ(part->PartRead()->left, 32);
        EXPECT_EQ(part->PartRead()->width, 705);
        ASSERT_EQ(part->width(), 353);
        ASSERT_EQ(part->height(), 25);
        for (int y : {0, 24}) {
            EXPECT_LT(imaging::pixelColour(*part, (599 - 32) / 2, y).green, 30) << y;
            EXPECT_GT(imaging::pixelColour(*part, (600 - 32) / 2, y).green, 240) << y;
        }
    }
}

// Pages libtiff can only read through its colour reader: when that reader fails
// the load must fail too, naming the file, not hand back a blank page.
TEST(TTiffGraphic, DamagedColourReadPagesFailNamingTheFile) {
    // Two pages only libtiff's colour reader can decode, each damaged so that reader fails; both
    // loadFile and LoadGraphicFile must throw ETiffError naming the file and the reason, while
    // stderr is captured to keep libtiff's messages out of the test output.
    TempDir dir;
    const auto jpeg = dir / "bad-marker.tif";
    writeForeignTiff(
        jpeg, 32, 32, [](int x, int y) { return std::uint8_t(x * 7 + y * 3); },
        [](TIFF* tif) { TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG); });
    {
        // Turn the strip's start-of-scan marker into a marker no JPEG has.
        std::string bytes = readFileBytes(jpeg);
        // The first FF DA pair is taken as the start-of-scan marker; its second byte is replaced
        // below.
        const std::size_t sos = bytes.find("\xFF\xDA");
        ASSERT_NE(sos, std::string::npos);
        bytes[sos + 1] = '\x02';
        writeFileBytes(jpeg, bytes);
    }
    const auto palette16 = dir / "palette16.tif";
    {
        TIFF* tif = TIFFOpen(palette16.c_str(), "w");
        ASSERT_NE(tif, nullptr);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
        // A 16-bit palette needs 65536 entries per channel; each channel maps an index to itself.
        std::vector<std::uint16_t> map(65536);
        for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<std::uint16_t>(i);
        TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        // Samples across the whole 16-bit range, written to both rows.
        std::uint16_t row[4] = {0, 1000, 40000, 65535};
        for (std::uint32_t y = 0; y < 2; ++y) ASSERT_GE(TIFFWriteScanline(tif, row, y, 0), 0);
        TIFFClose(tif);
    }
    const std::pair<std::filesystem::path, const char*> cases[] = {{jpeg, "marker"}, {palette16, "TIFFRGBAImage"}};
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file.filename().string());
        ::testing::internal::CaptureStderr();
        // via 0 loads through TTiffGraphic directly, via 1 through LoadGraphicFile.
        for (int via = 0; via < 2; ++via) {
            try {
                if (via == 0)
                    loadFile(file);
                else
                    imaging::LoadGraphicFile(file, 1);
                // Reached only when the damaged page loaded without an error.
                ADD_FAILURE() << "loaded without an error (via " << via << ")";
            } catch (const ETiffError& e) {
                const std::string what = e.what();
                EXPECT_NE(what.find(file.string()), std::string::npos) << what;
                EXPECT_NE(what.find(reason), std::string::npos) << what;
            }
        }
        ::testing::internal::GetCapturedStderr();
    }
}

}  // namespace
}  // namespace dokarscan::test
