#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/ImagingError.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/viewer/PageWriteBack.h"
#include "imaging/viewer/ViewRenderer.h"
#include "imaging/viewer/ViewerDocument.h"
#include "imaging/viewer/ViewerModel.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using namespace imaging;

std::string readAll(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Tag 40000 of the first page, read straight through libtiff.
std::string tag40000(const fs::path& f) {
    TIFF* tif = TIFFOpen(f.c_str(), "r");
    if (!tif) return "<no tiff>";
    std::string text = "<no tag>";
    const TIFFField* field = TIFFFieldWithTag(tif, 40000);
    std::uint32_t count = 0;
    char* data = nullptr;
    // Registered as ASCII by the page writer's tag extender, or anonymous (counted).
    const int got =
        field && TIFFFieldPassCount(field) ? TIFFGetField(tif, 40000, &count, &data) : TIFFGetField(tif, 40000, &data);
    if (got == 1 && data) text = data;
    TIFFClose(tif);
    return text;
}

// A 1-bit page with a black bar along its top edge, so a turn shows.
TTiffGraphic barPage(int w, int h) {
    TTiffGraphic p;
    p.NewImage(w, h, PixelFormat::Bw1, {}, 200, 200);
    std::fill(p.data(), p.data() + p.stride() * static_cast<std::size_t>(h), 0xFF);
    for (int x = 0; x < w; ++x) p.setBlack(x, 0, true);
    return p;
}

struct ZoomCase {
    TZoomMode mode;
    int pageW, pageH, areaW, areaH;
    float expected;
};

TEST(ViewerModel, ZoomOfEachModeAndSize) {
    const int bar = 16;
    const ZoomCase cases[] = {
        {TZoomMode::zmOriginalSize, 1700, 2200, 600, 400, 100},
        {TZoomMode::zmFullPage, 1700, 2200, 600, 440, 20},  // height rules
        {TZoomMode::zmFullPage, 200, 100, 600, 400, 300},   // a small page is enlarged
        {TZoomMode::zmFitToPage, 200, 100, 600, 400, 100},  // ... but not here
        {TZoomMode::zmFitToPage, 1700, 2200, 600, 440, 20},
        {TZoomMode::zmFitWidth, 600, 300, 600, 400, 100},   // fits: no bar taken
        {TZoomMode::zmFitWidth, 584, 2200, 600, 400, 100},  // taller: the vertical bar's width goes
        {TZoomMode::zmFitHeight, 1700, 2000, 600, 400, 20},
        {TZoomMode::zmFitWidth, 10, 60000, 600, 400, 1000},  // thin tall page: held to the maximum
        {TZoomMode::zmFitHeight, 60000, 10, 600, 400, 1000},
        {TZoomMode::zmFullPage, 2, 2, 600, 400, 1000},
    };
    for (const ZoomCase& c : cases) {
        ViewerModel m;
        m.zoomMode = c.mode;
        EXPECT_FLOAT_EQ(m.ComputeZoomPercent(c.pageW, c.pageH, c.areaW, c.areaH, bar), c.expected)
            << "mode " << int(c.mode) << " page " << c.pageW << "x" << c.pageH;
    }
}

TEST(ViewerModel, ZoomSetterLimits) {
    ViewerModel m;
    EXPECT_FALSE(m.SetZoomPercent(0.1, false));
    EXPECT_FALSE(m.SetZoomPercent(50, true)) << "an empty viewer takes no zoom";
    EXPECT_EQ(m.zoomMode, TZoomMode::zmOriginalSize);
    EXPECT_TRUE(m.SetZoomPercent(0.11, false));
    EXPECT_FLOAT_EQ(m.zoomPercent, 0.11f);
    EXPECT_EQ(m.zoomMode, TZoomMode::zmPercent);
    EXPECT_TRUE(m.SetZoomPercent(5000, false));
    EXPECT_FLOAT_EQ(m.zoomPercent, 1000);
    EXPECT_FALSE(m.SetZoomPercent(1000, false)) << "same value in percent mode";
}

TEST(ViewerModel, LayoutBarsAndCentring) {
    ViewerModel m;
    m.zoomMode = TZoomMode::zmPercent;
    m.zoomPercent = 50;
    ViewGeometry g = m.Layout(1000, 700, 600, 400, 16);
    EXPECT_EQ(g.renderedWidth, 500);
    EXPECT_EQ(g.renderedHeight, 350);
    EXPECT_FALSE(g.horzBar);
    EXPECT_FALSE(g.vertBar);
    // 500 wide fits 600, but the vertical bar a 410-high page needs leaves 584... still fits.
    g = m.Layout(1000, 820, 600, 400, 16);
    EXPECT_TRUE(g.vertBar);
    EXPECT_FALSE(g.horzBar);
    EXPECT_EQ(g.vertMax, 410 - 400);
    // The horizontal bar takes height, which then needs the vertical one.
    g = m.Layout(1220, 790, 600, 400, 16);
    EXPECT_TRUE(g.horzBar);
    EXPECT_TRUE(g.vertBar);
    EXPECT_EQ(g.horzMax, 610 - 584);
    EXPECT_EQ(g.vertMax, 395 - 384);
    m.centered = true;
    g = m.Layout(1000, 700, 600, 400, 16);
    EXPECT_EQ(g.pictureLeft, 50);
    EXPECT_EQ(g.pictureTop, 25);
}

// The view of a thin tall page at fit width: the zoom is held to the maximum and
// drawing the visible part costs the view's pixels, not the page's times the zoom.
TEST(ViewerModel, ThinTallPageAtFitWidthStaysWithinTheView) {
    const Page page(8, 60000, PixelFormat::Bw1);
    ViewerModel m;
    m.zoomMode = TZoomMode::zmFitWidth;
    m.Recompute(page.width(), page.height(), 600, 400, 16);
    EXPECT_FLOAT_EQ(m.zoomPercent, 1000);
    const ViewGeometry g = m.Layout(page.width(), page.height(), 600, 400, 16);
    EXPECT_EQ(g.renderedHeight, 600000);
    const auto view = RenderViewRect(page, m.zoomPercent, false, 0, 300000, g.renderedWidth, g.viewportHeight);
    EXPECT_EQ(view.size(), static_cast<std::size_t>(80 * 400));
}

TEST(ViewRenderer, ScalesReducesAndLeavesBeyondThePageWhite) {
    Page page(4, 4, PixelFormat::Bw1);
    page.setBlack(0, 0, true);
    page.setBlack(1, 0, true);
    page.setBlack(0, 1, true);
    page.setBlack(1, 1, true);
    // 200 %: each page pixel is 2 x 2.
    auto v = RenderViewRect(page, 200, false, 0, 0, 8, 1);
    EXPECT_EQ(v[3], 0xFF000000u);
    EXPECT_EQ(v[4], 0xFFFFFFFFu);
    // 50 % with anti-aliasing: the 2x2 black block is one black pixel, a half-black block grey.
    page.setBlack(2, 2, true);
    page.setBlack(3, 2, true);
    v = RenderViewRect(page, 50, true, 0, 0, 2, 2);
    EXPECT_EQ(v[0], 0xFF000000u);
    EXPECT_EQ(v[3], 0xFF7F7F7Fu);
    // Without it a 1-bit page stays black and white.
    v = RenderViewRect(page, 50, false, 0, 0, 2, 2);
    EXPECT_TRUE(v[3] == 0xFF000000u || v[3] == 0xFFFFFFFFu);
    // Outside the page.
    v = RenderViewRect(page, 100, false, -2, 0, 1, 1);
    EXPECT_EQ(v[0], 0xFFFFFFFFu);
}

// Whatever number of samples a zoom takes (one at the page's own scale, up to
// four for a page, up to sixteen for a reduced picture), each shown pixel is
// the average of the page pixels its samples fall on.
TEST(ViewRenderer, EverySampleCountAveragesTheSamplesItTakes) {
    Page page(97, 61, PixelFormat::Rgb24);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            std::uint8_t* p = page.row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(x * 5 + y), p[1] = static_cast<std::uint8_t>(x * y), p[2] = 200;
        }
    struct Case {
        float zoom;
        double scale;  // of the picture against the page
    };
    for (const Case c : {Case{100, 1}, Case{250, 1}, Case{50, 1}, Case{34, 1}, Case{25, 1}, Case{12, 1}, Case{100, 0.5},
                         Case{10, 1.0 / 3}}) {
        SCOPED_TRACE(std::to_string(c.zoom) + " % at " + std::to_string(c.scale));
        const PagePicture picture{&page, c.scale, 0, 0};
        const int width = 23, height = 11;
        const std::vector<std::uint32_t> shown = RenderPictureRect(picture, c.zoom, false, 3, 2, width, height);
        const double step = 100.0 / c.zoom, pictureStep = step * c.scale;
        const int n = pictureStep > 1.0 ? std::min(c.scale < 1 ? 16 : 4, static_cast<int>(std::ceil(pictureStep))) : 1;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                int sum[3] = {0, 0, 0};
                for (int sy = 0; sy < n; ++sy)
                    for (int sx = 0; sx < n; ++sx) {
                        const int x = static_cast<int>(std::floor((3 + i + (sx + 0.5) / n) * step * c.scale));
                        const int y = static_cast<int>(std::floor((2 + j + (sy + 0.5) / n) * step * c.scale));
                        if (x >= page.width() || y >= page.height()) {
                            sum[0] += 255, sum[1] += 255, sum[2] += 255;
                            continue;
                        }
                        const std::uint8_t* p = page.row(y) + 3 * x;
                        sum[0] += p[2], sum[1] += p[1], sum[2] += p[0];
                    }
                const std::uint32_t expected = 0xFF000000u | static_cast<std::uint32_t>(sum[0] / (n * n)) << 16 |
                                               static_cast<std::uint32_t>(sum[1] / (n * n)) << 8 |
                                               static_cast<std::uint32_t>(sum[2] / (n * n));
                ASSERT_EQ(shown[static_cast<std::size_t>(j) * width + i], expected) << i << "," << j;
            }
    }
}

class ViewerDocumentTest : public ::testing::Test {
protected:
    TempDir tmp;
};

TEST_F(ViewerDocumentTest, LoadsByContentAndKeepsTheAnnotationText) {
    // A JPEG stored as ".tif".
    Page grey(40, 30, PixelFormat::Grey8);
    TJpegGraphic jpeg;
    jpeg.Assign(grey);
    jpeg.SaveToFile(tmp / "001_X.tif");
    TTiffGraphic tiff = barPage(64, 32);
    tiff.SetUserTag1("note one");
    tiff.SaveToFile(tmp / "002.tif");

    ViewerDocument d;
    d.LoadPageFile(tmp / "002.tif", 1);
    EXPECT_EQ(d.AnnotationText(), "note one");
    d.LoadPageFile(tmp / "001_X.tif", 1);
    EXPECT_NE(dynamic_cast<TJpegGraphic*>(&d.Graphic()), nullptr);
    EXPECT_EQ(d.Graphic().width(), 40);
    EXPECT_EQ(d.AnnotationText(), "note one") << "a JPEG page keeps the last TIFF page's text";
    EXPECT_EQ(d.FileName(), tmp / "001_X.tif");
    // Saved as TIFF, the kept text goes into tag 40000; Clear empties it.
    d.SavePageFile(tmp / "copy.tif");
    EXPECT_EQ(tag40000(tmp / "copy.tif"), "note one");
    d.Clear();
    EXPECT_TRUE(d.Empty());
    EXPECT_EQ(d.AnnotationText(), "");
    EXPECT_EQ(ViewerDocument::FilePageCount(tmp / "002.tif"), 1);
}

TEST_F(ViewerDocumentTest, FailedLoadsAndEmptySavesNeverReachTheFile) {
    TTiffGraphic tiff = barPage(64, 32);
    tiff.SaveToFile(tmp / "good.tif");
    { std::ofstream(tmp / "bad.tif") << "not an image at all"; }
    ViewerDocument d;
    d.LoadPageFile(tmp / "good.tif", 1);
    // A missing file changes nothing.
    EXPECT_THROW(d.LoadPageFile(tmp / "missing.tif", 1), ImagingError);
    EXPECT_EQ(d.FileName(), tmp / "good.tif");
    EXPECT_FALSE(d.Empty());
    // An unreadable one leaves an empty page and no file name.
    EXPECT_ANY_THROW(d.LoadPageFile(tmp / "bad.tif", 1));
    EXPECT_TRUE(d.Empty());
    EXPECT_TRUE(d.FileName().empty());
    const std::string before = readAll(tmp / "good.tif");
    EXPECT_THROW(d.SavePageFile(tmp / "good.tif"), ImagingError);
    EXPECT_EQ(readAll(tmp / "good.tif"), before);
    EXPECT_THROW(WriteBackPage(d), ImagingError);
    // An extension without a format class is refused before the file is touched.
    d.LoadPageFile(tmp / "good.tif", 1);
    { std::ofstream(tmp / "page.xyz") << "keep"; }
    EXPECT_THROW(d.SavePageFile(tmp / "page.xyz"), ImagingError);
    EXPECT_EQ(readAll(tmp / "page.xyz"), "keep");
}

TEST_F(ViewerDocumentTest, WriteBackOfTurnedPages) {
    const fs::path bw = tmp / "001_A.tif";
    TTiffGraphic tiff = barPage(64, 32);
    tiff.SetUserTag1("kept text");
    tiff.SaveToFile(bw);
    ViewerDocument d;
    d.LoadPageFile(bw, 1);
    RotateImage(d.Graphic(), 90);
    WriteBackPage(d);
    TTiffGraphic back;
    back.LoadPageFromFile(bw);
    EXPECT_EQ(back.width(), 32);
    EXPECT_EQ(back.height(), 64);
    EXPECT_TRUE(back.isBlack(31, 10)) << "the top bar is now the right edge";
    EXPECT_EQ(tag40000(bw), "kept text");

    // A grey TIFF keeps the compression it was read with.
    const fs::path grey = tmp / "002_B.tif";
    TTiffGraphic g;
    g.NewImage(30, 20, PixelFormat::Grey8, {}, 200, 200);
    g.SetCompression(TTiffCompression::tcLzw);
    g.SaveToFile(grey);
    d.LoadPageFile(grey, 1);
    RotateImage(d.Graphic(), 180);
    WriteBackPage(d);
    back.LoadPageFromFile(grey);
    EXPECT_EQ(back.Compression(), TTiffCompression::tcLzw);

    // A JPEG page is written at quality 30.
    const fs::path jpg = tmp / "003.jpg";
    TJpegGraphic j;
    Page colour(60, 40, PixelFormat::Rgb24);
    j.Assign(colour);
    j.SaveToFile(jpg);
    d.LoadPageFile(jpg, 1);
    RotateImage(d.Graphic(), 270);
    WriteBackPage(d);
    EXPECT_EQ(dynamic_cast<TJpegGraphic&>(d.Graphic()).Quality, kWriteBackJpegQuality);
    TJpegGraphic jback;
    jback.LoadPageFromFile(jpg);
    EXPECT_EQ(jback.width(), 40);

    // A file of two pages is left whole.
    const fs::path multi = tmp / "multi.tif";
    barPage(64, 32).AppendToFile(multi);
    barPage(64, 32).AppendToFile(multi);
    const std::string before = readAll(multi);
    d.LoadPageFile(multi, 1);
    RotateImage(d.Graphic(), 90);
    EXPECT_THROW(WriteBackPage(d), ImagingError);
    EXPECT_EQ(readAll(multi), before);
}

// A 1-bit page is written back in the format its file holds, whatever the
// file's name: a TIFF under ".jpg" stays a Group 4 TIFF with its annotation.
TEST_F(ViewerDocumentTest, WriteBackOfA1BitPageFollowsTheContentNotTheName) {
    const fs::path named = tmp / "004_C.jpg";
    TTiffGraphic tiff = barPage(64, 32);
    tiff.SetUserTag1("kept text");
    tiff.SaveToFile(named);
    const auto sizeBefore = fs::file_size(named);
    ViewerDocument d;
    d.LoadPageFile(named, 1);
    RotateImage(d.Graphic(), 90);
    WriteBackPage(d);
    std::ifstream in(named, std::ios::binary);
    EXPECT_EQ(SignatureFormat(in), ".TIF");
    TTiffGraphic back;
    back.LoadPageFromFile(named);
    EXPECT_EQ(back.format(), PixelFormat::Bw1);
    EXPECT_EQ(back.Compression(), TTiffCompression::tcCcittG4);
    EXPECT_EQ(back.width(), 32);
    EXPECT_EQ(tag40000(named), "kept text");
    EXPECT_LT(fs::file_size(named), 2 * sizeBefore);
}

// A page of more pixels than the view's bound is held as a reduced copy with
// a part read at full detail beside it; neither is ever written over the page,
// and whatever works on the page reads it whole.
TEST_F(ViewerDocumentTest, APageOverTheBoundIsHeldReducedAndReadInParts) {
    const fs::path file = tmp / "005.tif";
    TTiffGraphic page = barPage(400, 300);
    for (int y = 0; y < 300; ++y) page.setBlack(101, y, true);
    page.SaveToFile(file);
    const std::string before = readAll(file);

    ViewerDocument d;
    d.LoadPageForView(file, 1, 10'000);
    ASSERT_TRUE(d.Reduced());
    EXPECT_LE(d.HeldPixels(), 10'000);
    const FileGraphic::Whole inFile = d.PageInFile();
    EXPECT_EQ(inFile.size.width, 400);
    EXPECT_EQ(inFile.size.height, 300);
    EXPECT_EQ(inFile.format, PixelFormat::Bw1);
    EXPECT_EQ(inFile.dpiX, 200);
    EXPECT_THROW(WriteBackPage(d), ImagingError);
    EXPECT_THROW(d.SavePageFile(tmp / "copy.tif"), ImagingError);
    EXPECT_EQ(readAll(file), before);
    EXPECT_FALSE(fs::exists(tmp / "copy.tif"));
    EXPECT_EQ(d.WholeCopy().width(), 400);

    // A part at full detail shows every page pixel; it starts at a whole byte.
    ASSERT_TRUE(d.ReadPart({37, 0, 100, 60, 1}));
    const PagePicture part = d.PictureFor(40, 0, 130, 50, 1.0);
    ASSERT_NE(part.picture, nullptr);
    EXPECT_EQ(part.left, 32);
    EXPECT_EQ(part.scale, 1.0);
    EXPECT_LE(d.HeldPixels(), 10'000 + 105 * 60);
    for (int y = 0; y < 60; ++y)
        for (int x = 32; x < 137; ++x)
            ASSERT_EQ(part.picture->row(y)[x - 32], page.isBlack(x, y) ? 0 : 255) << x << "," << y;
    for (const float zoom : {100.0f, 250.0f})
        EXPECT_EQ(RenderPictureRect(part, zoom, true, static_cast<int>(90 * zoom / 100), 10, 40, 30),
                  RenderViewRect(page, zoom, false, static_cast<int>(90 * zoom / 100), 10, 40, 30))
            << zoom;
    // Beyond the part, or asked finer than it is, the reduced copy serves.
    EXPECT_LT(d.PictureFor(300, 200, 320, 220, 1.0).scale, 1.0);
    ASSERT_TRUE(d.ReadPart({0, 100, 400, 200, 2}));
    EXPECT_EQ(d.PictureFor(0, 100, 50, 150, 0.5).scale, 0.5);
    EXPECT_LT(d.PictureFor(0, 100, 50, 150, 1.0).scale, 0.5);

    // Turning reads the page whole first, and the turned page is written back.
    d.LoadWhole();
    EXPECT_FALSE(d.Reduced());
    EXPECT_EQ(d.Graphic().format(), PixelFormat::Bw1);
    RotateImage(d.Graphic(), 90);
    WriteBackPage(d);
    TTiffGraphic back;
    back.LoadPageFromFile(file);
    EXPECT_EQ(back.width(), 300);
    EXPECT_EQ(back.height(), 400);
    EXPECT_TRUE(back.isBlack(299, 10)) << "the top bar is now the right edge";

    // A page within the bound is held whole, and holds no part.
    d.LoadPageForView(file, 1, 120'000);
    EXPECT_FALSE(d.Reduced());
    EXPECT_EQ(d.HeldPixels(), 120'000);
    EXPECT_FALSE(d.ReadPart({0, 0, 10, 10, 1}));
}

// A page over the bound that cannot be read fails as it fails when read whole.
TEST_F(ViewerDocumentTest, AnUnreadablePageOverTheBoundGivesTheErrorOfAWholeRead) {
    const fs::path file = tmp / "007.tif";
    TTiffGraphic page = barPage(400, 300);
    for (int y = 0; y < 300; y += 3) page.setBlack(y, y, true);
    page.SaveToFile(file);
    std::string bytes = readAll(file);
    // The coded rows end early: the decoder finds its data damaged.
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    const auto offset = static_cast<std::size_t>(TIFFGetStrileOffset(tif, 0));
    const auto length = static_cast<std::size_t>(TIFFGetStrileByteCount(tif, 0));
    TIFFClose(tif);
    for (std::size_t i = offset + length / 2; i < offset + length; ++i) bytes[i] = '\0';
    { std::ofstream(file, std::ios::binary) << bytes; }

    const auto errorOf = [&](long long pixels) {
        ViewerDocument d;
        try {
            d.LoadPageForView(file, 1, pixels);
        } catch (const std::exception& e) {
            EXPECT_TRUE(d.Empty());
            EXPECT_TRUE(d.FileName().empty());
            return std::string(e.what());
        }
        return std::string("<read>");
    };
    const std::string whole = errorOf(0);
    EXPECT_NE(whole.find("damaged page data at row"), std::string::npos) << whole;
    EXPECT_EQ(errorOf(10'000), whole);
}

// A reader that cannot read parts still keeps to the bound: the view stays
// with the reduced copy.
TEST_F(ViewerDocumentTest, AReducedPageWhoseReaderReadsNoPartsKeepsItsCopy) {
    const fs::path file = tmp / "006.jpg";
    TJpegGraphic jpeg;
    jpeg.Assign(Page(800, 600, PixelFormat::Rgb24));
    jpeg.SaveToFile(file);
    ViewerDocument d;
    d.LoadPageForView(file, 1, 50'000);
    ASSERT_TRUE(d.Reduced());
    const long long held = d.HeldPixels();
    EXPECT_LE(held, 50'000);
    EXPECT_FALSE(d.ReadPart({0, 0, 100, 100, 1}));
    EXPECT_EQ(d.HeldPixels(), held);
    EXPECT_EQ(d.WholeCopy().width(), 800);
}

// Sides a header states near the largest int are reckoned without overflow:
// the reduction keeps the copy within the bound and is the least that does.
TEST(ViewerDocumentReduction, HugeStatedSidesGiveTheLeastReductionWithinTheBound) {
    struct Case {
        int width, height;
        long long pixels;
    };
    const Case cases[] = {
        {400, 300, 10'000},
        {46000, 46000, ViewerDocument::kViewPagePixels},
        {2147483647, 2147483647, ViewerDocument::kViewPagePixels},
        {2147483647, 1, 10'000},
        {1, 2147483647, 1},
        {60000, 40000, ViewerDocument::kViewPagePixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const long long k = ViewerDocument::ViewReduction({c.width, c.height}, c.pixels);
        const auto held = [&](long long f) { return ((c.width + f - 1) / f) * ((c.height + f - 1) / f); };
        EXPECT_LE(held(k), c.pixels);
        if (k > 2) {
            EXPECT_GT(held(k - 1), c.pixels);
        }
    }
}

// Files whose headers state sides near the largest int: the view refuses them
// with the reader's error and holds nothing.
TEST_F(ViewerDocumentTest, PagesStatingHugeSidesAreRefusedCleanly) {
    const auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // 69 bytes: a PNG header stating 2147483647 x 2147483647, a scrap of data and its end.
    std::string png = "\x89PNG\r\n\x1A\n" + be32(13) + "IHDR" + be32(0x7FFFFFFF) + be32(0x7FFFFFFF);
    png += std::string("\x01\0\0\0\0", 5) + be32(0) + be32(12) + "IDAT" + std::string(12, 'x') + be32(0);
    png += be32(0) + "IEND" + be32(0xAE426082);
    ASSERT_EQ(png.size(), 69u);
    // A TIFF directory stating 0xFFFFFFFF x 0xFFFFFFFF 1-bit pixels.
    const auto le = [](std::uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
        return b;
    };
    std::string tiff = "II*" + le(0, 1) + le(12, 4) + le(0, 4) + le(8, 2);
    const std::uint32_t entries[][3] = {{256, 4, 0xFFFFFFFF}, {257, 4, 0xFFFFFFFF}, {258, 3, 1},          {259, 3, 1},
                                        {262, 3, 0},          {273, 4, 8},          {278, 4, 0xFFFFFFFF}, {279, 4, 4}};
    for (const auto& e : entries) tiff += le(e[0], 2) + le(e[1], 2) + le(1, 4) + le(e[2], 4);
    tiff += le(0, 4);
    for (const auto& [name, bytes] : {std::pair{"huge.png", png}, std::pair{"huge.tif", tiff}}) {
        SCOPED_TRACE(name);
        const fs::path file = tmp / name;
        { std::ofstream(file, std::ios::binary) << bytes; }
        ViewerDocument d;
        EXPECT_THROW(d.LoadPageForView(file, 1), ImagingError);
        EXPECT_TRUE(d.Empty());
        EXPECT_TRUE(d.FileName().empty());
    }
}

// A page too large to be held whole in memory is still viewed: reduced, and
// in parts at full detail.
TEST_F(ViewerDocumentTest, APageTooLargeToHoldWholeIsViewedReducedAndInParts) {
    const fs::path file = tmp / "huge.tif";
    constexpr int kWidth = 60000, kHeight = 36000;
    TIFF* tif = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
    std::vector<std::uint8_t> row(kWidth / 8, 0);
    for (int y = 0; y < kHeight; ++y) {
        // One black line of 800 pixels at row 1000.
        std::fill_n(row.begin(), 100, y == 1000 ? 0xFF : 0x00);
        ASSERT_GE(TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0), 0);
    }
    TIFFClose(tif);

    ViewerDocument d;
    d.LoadPageForView(file, 1);
    ASSERT_TRUE(d.Reduced());
    EXPECT_LE(d.HeldPixels(), ViewerDocument::kViewPagePixels);
    EXPECT_EQ(d.PageInFile().size.width, kWidth);
    EXPECT_EQ(d.PageInFile().size.height, kHeight);
    ASSERT_TRUE(d.ReadPart({0, 990, 2000, 20, 1}));
    const PagePicture part = d.PictureFor(0, 995, 1000, 1005, 1.0);
    ASSERT_EQ(part.scale, 1.0);
    EXPECT_EQ(part.picture->row(10)[5], 0);
    EXPECT_EQ(part.picture->row(10)[900], 255);
    EXPECT_EQ(part.picture->row(9)[5], 255);
}

}  // namespace
}  // namespace dokarscan::test
