/*
 * Tests the page imaging utilities: quarter and any-angle turns, negative, grey, black-and-white
 * and true-colour conversion, resizing, resolution change, cropping, smoothing and watermarking.
 * Most tests build a page, run one utility on it in place, then check its size, format, resolution
 * and chosen pixels. The fast turns and the black-and-white conversion are checked byte for byte
 * against plain loops built here from pixelIndex, setPixelIndex and PixelColourSetter.
 * Format-generic tests loop over kAllFormats under SCOPED_TRACE, so a failure names the format's
 * numeric value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "PagePatterns.h"
#include "imaging/ImageUtilities.h"
#include "imaging/ImagingError.h"
#include "imaging/TWatermarkTransform.h"

namespace dokarscan::test {
namespace {

using imaging::CropRect;
using imaging::ImagingError;
using imaging::Rgb;

// Six formats covering 1-bit, 4-bit, 8-bit and 24-bit rows, both grey and palette kinds; each
// format-generic test runs over all of them.
const PixelFormat kAllFormats[] = {PixelFormat::Bw1,      PixelFormat::Grey4,    PixelFormat::Grey8,
                                   PixelFormat::Palette4, PixelFormat::Palette8, PixelFormat::Rgb24};

// Writes every pixel by colour through PixelColourSetter, so how the colour maps to the format's
// stored values is left to the setter; both axes get the same resolution, 300 unless given.
Page filled(PixelFormat format, int w, int h, Rgb colour, int dpi = 300) {
    Page page(w, h, format, dpi, dpi);
    imaging::PixelColourSetter setter(page);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) setter.set(x, y, colour);
    return page;
}

// ---- turning -----------------------------------------------------------------

TEST(RotateImage, QuarterTurnsAreExactAndClockwise) {
    for (PixelFormat format : kAllFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        const Page original = noisePage(format, 13, 6, 5);
        Page page = original;
        // Width and height swap, so 13x6 becomes 6x13; for example out (0,12) reads original
        // (12,5), which moves the bottom-right corner to the bottom-left.
        imaging::RotateImage(page, 90);
        ASSERT_EQ(page.width(), 6);
        ASSERT_EQ(page.height(), 13);
        // The top-left pixel goes to the top-right corner.
        for (int y = 0; y < 13; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(imaging::pixelIndex(page, x, y), imaging::pixelIndex(original, y, 5 - x));

        // A turn of -90 must equal one of 270, so negative angles are taken round a full turn.
        Page left = original;
        imaging::RotateImage(left, -90);
        Page threeQuarters = original;
        imaging::RotateImage(threeQuarters, 270);
        EXPECT_TRUE(samePixels(left, threeQuarters));

        // The page was already turned 90, so a further 270 makes a full turn and must restore
        // every pixel.
        imaging::RotateImage(page, 270);
        EXPECT_TRUE(samePixels(page, original));
        // 180 then 540 add up to two full turns, which checks that angles over 360 also reduce
        // correctly.
        Page half = original;
        imaging::RotateImage(half, 180);
        imaging::RotateImage(half, 540);
        EXPECT_TRUE(samePixels(half, original));
        EXPECT_EQ(half.dpiX(), original.dpiX());
    }
}

// The plain one-pixel-at-a-time forms the fast turns and conversions must match.
Page referenceQuarterTurn(const Page& page, int quarters) {
    const int w = page.width(), h = page.height();
    Page out = quarters == 2 ? Page(w, h, page.format(), page.dpiX(), page.dpiY())
                             : Page(h, w, page.format(), page.dpiX(), page.dpiY());
    if (page.format() == PixelFormat::Palette4 || page.format() == PixelFormat::Palette8)
        out.setPalette(page.palette());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const int sx = quarters == 1 ? y : quarters == 2 ? w - 1 - x : w - 1 - y;
            const int sy = quarters == 1 ? h - 1 - x : quarters == 2 ? h - 1 - y : x;
            imaging::setPixelIndex(out, x, y, imaging::pixelIndex(page, sx, sy));
        }
    return out;
}

// Reads each pixel as a colour and lets the Bw1 setter decide between black and white; this is the
// slow path that ToBlackWhite must equal exactly, row padding included.
Page referenceBlackWhite(const Page& page) {
    Page out(page.width(), page.height(), PixelFormat::Bw1, page.dpiX(), page.dpiY());
    imaging::PixelColourSetter setter(out);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) setter.set(x, y, imaging::pixelColour(page, x, y));
    return out;
}

// Same size, format, resolution, palette and every byte, row padding included.
void expectSameBytes(const Page& got, const Page& want) {
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    ASSERT_EQ(got.format(), want.format());
    ASSERT_EQ(got.stride(), want.stride());
    EXPECT_EQ(got.dpiX(), want.dpiX());
    EXPECT_EQ(got.dpiY(), want.dpiY());
    EXPECT_EQ(got.palette(), want.palette());
    // Covers whole rows including their padding bytes, so any stray bits past the last pixel also
    // count as a mismatch.
    const std::size_t n = got.stride() * static_cast<std::size_t>(got.height());
    EXPECT_TRUE(std::equal(got.data(), got.data() + n, want.data()));
}

// Sizes around the byte and word edges of 1-bit rows, a single pixel, and a strip of
// a real page's width.
const std::pair<int, int> kTurnSizes[] = {{1, 1},   {1, 9},   {7, 3},   {8, 8},    {9, 17},
                                          {15, 64}, {33, 31}, {64, 65}, {100, 37}, {2481, 11}};

TEST(RotateImage, FastTurnsMatchThePixelByPixelTurnByteForByte) {
    for (PixelFormat format : kAllFormats)
        for (const auto& [w, h] : kTurnSizes)
            for (int quarters = 1; quarters <= 3; ++quarters) {
                SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + std::to_string(w) + "x" +
                             std::to_string(h) + " quarters " + std::to_string(quarters));
                // The value passed varies with the size (9x17 gives 296), so each size gets its
                // own page. The resolutions 300 and 200 differ, so a turn that swapped them would
                // fail expectSameBytes.
                Page page = noisePage(format, w, h, static_cast<unsigned>(w * 31 + h), 300, 200);
                const Page want = referenceQuarterTurn(page, quarters);
                // Bits beyond the last pixel of a 1-bit row are not pixels: black
                // padding must not show up anywhere in the turned page.
                if (format == PixelFormat::Bw1 && (w & 7))
                    for (int y = 0; y < h; ++y) page.row(y)[w >> 3] &= static_cast<std::uint8_t>(0xFF << (8 - (w & 7)));
                // Passes a double, so the quarter angles arrive as 90.0, 180.0 and 270.0.
                imaging::RotateImage(page, 90.0 * quarters);
                expectSameBytes(page, want);
            }
}

TEST(ToBlackWhite, MatchesThePixelByPixelConversionByteForByte) {
    for (PixelFormat format : kAllFormats)
        for (const auto& [w, h] : kTurnSizes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + std::to_string(w) + "x" + std::to_string(h));
            Page page = noisePage(format, w, h, static_cast<unsigned>(w + h));
            // A Palette8 pixel may hold any index up to 255 while this palette has two entries, so
            // the fast conversion must agree with pixelColour even for indices past the palette's
            // end.
            if (format == PixelFormat::Palette8) page.setPalette({{200, 10, 10}, {10, 200, 10}});  // short palette
            const Page want = referenceBlackWhite(page);
            imaging::ToBlackWhite(page);
            expectSameBytes(page, want);
        }
}

TEST(RotateImage, AnyAngleGrowsTheCanvasWithWhiteCorners) {
    for (PixelFormat format : {PixelFormat::Bw1, PixelFormat::Grey8, PixelFormat::Rgb24}) {
        SCOPED_TRACE(static_cast<int>(format));
        Page page = filled(format, 100, 40, {0, 0, 0});
        imaging::RotateImage(page, 30);
        // 100 cos 30 + 40 sin 30 = 106.6, 100 sin 30 + 40 cos 30 = 84.6
        EXPECT_EQ(page.width(), 107);
        EXPECT_EQ(page.height(), 85);
        // Both corners fall outside the turned band and must be filled white.
        EXPECT_EQ(imaging::pixelColour(page, 1, 1), (Rgb{255, 255, 255}));
        EXPECT_EQ(imaging::pixelColour(page, 105, 83), (Rgb{255, 255, 255}));
        // (53, 42) is the middle of the 107x85 canvas, so it lies inside the black band.
        EXPECT_EQ(imaging::pixelColour(page, 53, 42), (Rgb{0, 0, 0}));
        // Clockwise, the band's top-left corner ends near (20, 0) and its top
        // edge runs down to the right; turned the other way these two swap.
        EXPECT_EQ(imaging::pixelColour(page, 25, 8), (Rgb{0, 0, 0}));
        EXPECT_EQ(imaging::pixelColour(page, 80, 8), (Rgb{255, 255, 255}));
    }
}

// ---- conversions -------------------------------------------------------------

TEST(PageConversions, NegativeGreyBlackWhiteAndColour) {
    Page grey = noisePage(PixelFormat::Grey8, 9, 3);
    Page neg = grey;
    imaging::NegativeImage(neg);
    // For Grey8 the negative of value v is 255 - v.
    EXPECT_EQ(neg.row(2)[4], 255 - grey.row(2)[4]);
    Page bw = noisePage(PixelFormat::Bw1, 9, 3);
    Page bwNeg = bw;
    imaging::NegativeImage(bwNeg);
    // In a Bw1 page the negative flips each pixel between black and white.
    EXPECT_NE(bw.isBlack(3, 1), bwNeg.isBlack(3, 1));
    Page pal = noisePage(PixelFormat::Palette8, 4, 4);
    Page palNeg = pal;
    imaging::NegativeImage(palNeg);
    Rgb c = imaging::pixelColour(pal, 1, 1), n = imaging::pixelColour(palNeg, 1, 1);
    EXPECT_EQ(n, (Rgb{std::uint8_t(255 - c.red), std::uint8_t(255 - c.green), std::uint8_t(255 - c.blue)}));

    // Grey levels with the BT.601 weights.
    Page red = filled(PixelFormat::Rgb24, 2, 2, {255, 0, 0});
    imaging::GrayImage(red);
    EXPECT_EQ(red.format(), PixelFormat::Grey8);
    // 0.299 x 255 = 76.2, so pure red gives grey 76.
    EXPECT_EQ(red.row(0)[0], 76);
    Page palette = noisePage(PixelFormat::Palette4, 5, 5);
    imaging::GrayImage(palette);
    EXPECT_EQ(palette.format(), PixelFormat::Grey8);
    // These formats are already grey, so GrayImage leaves their format as it is.
    for (PixelFormat kept : {PixelFormat::Bw1, PixelFormat::Grey4, PixelFormat::Grey8}) {
        Page p = noisePage(kept, 5, 5);
        imaging::GrayImage(p);
        EXPECT_EQ(p.format(), kept);
    }

    // Black and white by threshold, no dithering.
    Page mid(4, 1, PixelFormat::Grey8);
    // 127 must turn black and 128 white, so the threshold puts values below 128 to black.
    mid.row(0)[0] = 127, mid.row(0)[1] = 128, mid.row(0)[2] = 0, mid.row(0)[3] = 200;
    imaging::ToBlackWhite(mid);
    ASSERT_EQ(mid.format(), PixelFormat::Bw1);
    EXPECT_TRUE(mid.isBlack(0, 0));
    EXPECT_FALSE(mid.isBlack(1, 0));
    EXPECT_TRUE(mid.isBlack(2, 0));
    EXPECT_FALSE(mid.isBlack(3, 0));
    // A flat 100 grey gives all black pixels; with dithering, some would be white.
    Page flatGrey = filled(PixelFormat::Grey8, 8, 8, {100, 100, 100});
    imaging::ToBlackWhite(flatGrey);
    for (int x = 0; x < 8; ++x) EXPECT_TRUE(flatGrey.isBlack(x, 4));

    // True colour from every format keeps the colours.
    for (PixelFormat format : kAllFormats) {
        // The test expects dpiY to be 120 afterwards, so the conversion keeps the page's
        // resolution.
        Page p = noisePage(format, 7, 3, 9, 240, 120);
        Page colour = p;
        imaging::TrueColorImage(colour);
        ASSERT_EQ(colour.format(), PixelFormat::Rgb24);
        EXPECT_EQ(colour.dpiY(), 120);
        // Every source format's colours fit exactly in 24-bit RGB, so no channel may change.
        EXPECT_EQ(maxColourDifference(p, colour), 0) << static_cast<int>(format);
    }
}

// ---- size and resolution -----------------------------------------------------

TEST(ResizeImage, AveragesWhenShrinkingAndKeepsFormats) {
    Page grey(4, 2, PixelFormat::Grey8);
    const std::uint8_t values[2][4] = {{0, 100, 200, 255}, {50, 150, 0, 1}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) grey.row(y)[x] = values[y][x];
    // 4x2 to 2x1 halves both axes, so each output pixel is the integer mean of a 2x2 block.
    imaging::ResizeImage(grey, 2, 1);
    EXPECT_EQ(grey.row(0)[0], 75);   // (0 + 100 + 50 + 150) / 4
    EXPECT_EQ(grey.row(0)[1], 114);  // (200 + 255 + 0 + 1) / 4

    Page flat = filled(PixelFormat::Rgb24, 10, 10, {10, 20, 30});
    // Enlarging a uniform page to a size that is not a whole multiple must leave every pixel
    // exactly the same colour.
    imaging::ResizeImage(flat, 23, 17);
    EXPECT_EQ(maxColourDifference(flat, filled(PixelFormat::Rgb24, 23, 17, {10, 20, 30})), 0);

    Page bw = noisePage(PixelFormat::Bw1, 40, 40);
    // Shrinks across and grows down at once, and the 1-bit format must survive both.
    imaging::ResizeImage(bw, 20, 80);
    EXPECT_EQ(bw.format(), PixelFormat::Bw1);
    EXPECT_EQ(bw.width(), 20);
    // A zero width is refused with ImagingError rather than giving an empty page.
    EXPECT_THROW(imaging::ResizeImage(bw, 0, 10), ImagingError);
}

TEST(SetImageDpi, OnlyReduceAndScaling) {
    // Each case starts from a 300x450 page at 300 dpi. Asking for 200 scales by 2/3 to 200x300.
    // With onlyReduce set, 400 is above 300, so the page is left at 300x450. Without it, 400
    // enlarges to 400x600.
    struct Case {
        int dpi;
        bool onlyReduce;
        int width, height, dpiX;
    } cases[] = {
        {200, true, 200, 300, 200},  {300, true, 300, 450, 300},  {400, true, 300, 450, 300},
        {400, false, 400, 600, 400}, {100, false, 100, 150, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        Page page = noisePage(PixelFormat::Grey8, 300, 450, 1, 300, 300);
        imaging::SetImageDpi(page, c.dpi, c.onlyReduce);
        EXPECT_EQ(page.width(), c.width);
        EXPECT_EQ(page.height(), c.height);
        EXPECT_EQ(page.dpiX(), c.dpiX);
        EXPECT_EQ(page.dpiY(), c.dpiX);
    }
    // Different resolutions across and down: reduced only when below both.
    Page page = noisePage(PixelFormat::Bw1, 200, 100, 1, 200, 100);
    imaging::SetImageDpi(page, 150, true);
    EXPECT_EQ(page.width(), 200);
    imaging::SetImageDpi(page, 50, true);
    EXPECT_EQ(page.width(), 50);
    EXPECT_EQ(page.height(), 50);
}

// ---- cropping and smoothing --------------------------------------------------

TEST(CropImage, KeepsTheRectangleExactly) {
    for (PixelFormat format : kAllFormats) {
        SCOPED_TRACE(static_cast<int>(format));
        Page page = noisePage(format, 37, 11, 4);
        Page cut = page;
        // 17 = 20 - 3 and 7 = 9 - 2, so the rectangle's right and bottom edges are exclusive.
        imaging::CropImage(cut, CropRect{3, 2, 20, 9});
        ASSERT_EQ(cut.width(), 17);
        ASSERT_EQ(cut.height(), 7);
        EXPECT_EQ(cut.palette(), page.palette());
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(imaging::pixelIndex(cut, x, y), imaging::pixelIndex(page, x + 3, y + 2));
    }
    Page page = noisePage(PixelFormat::Bw1, 10, 10);
    // On a 10x10 page the rectangle is clipped: right 50 becomes 10 and top -3 becomes 0, which
    // leaves 5x4.
    imaging::CropImage(page, CropRect{5, -3, 50, 4});
    EXPECT_EQ(page.width(), 5);
    EXPECT_EQ(page.height(), 4);
    // The page is now 5x4, so a rectangle starting at x 8 holds no pixels and throws.
    EXPECT_THROW(imaging::CropImage(page, CropRect{8, 0, 12, 4}), ImagingError);
    // Left equals right, so the width is zero and it throws.
    EXPECT_THROW(imaging::CropImage(page, CropRect{2, 2, 2, 3}), ImagingError);
}

// From the expected values, the 3x3 weights are 4 at the centre, 2 at each side and 1 at each
// corner, out of 16. (0,0) is two pixels from the black one and keeps 255.
TEST(SmoothImage, WeightedMeanOfTheNeighbours) {
    Page grey = filled(PixelFormat::Grey8, 5, 5, {255, 255, 255});
    grey.row(2)[2] = 0;
    imaging::SmoothImage(grey);
    EXPECT_EQ(grey.row(2)[2], 191);  // 255 - 255 * 4 / 16
    EXPECT_EQ(grey.row(2)[1], 223);  // 255 - 255 * 2 / 16
    EXPECT_EQ(grey.row(1)[1], 239);  // 255 - 255 / 16
    EXPECT_EQ(grey.row(0)[0], 255);

    Page bw = filled(PixelFormat::Bw1, 6, 6, {255, 255, 255});
    bw.setBlack(3, 3, true);
    imaging::SmoothImage(bw);
    EXPECT_EQ(bw.format(), PixelFormat::Grey8);
    // A lone black dot on white gives the same 191 as in the grey case, and the page becomes
    // Grey8.
    EXPECT_EQ(bw.row(3)[3], 191);
}

// ---- watermark ---------------------------------------------------------------

TEST(Watermark, BlendsMarkPixelsThatAreNotWhite) {
    // The page is 200 grey. At opacity 70 each channel becomes 30% of 200 plus 70% of the mark, so
    // 60 + 70 = 130 for a mark of 100.
    Page page = filled(PixelFormat::Rgb24, 4, 1, {200, 200, 200});
    Page mark(4, 1, PixelFormat::Rgb24);
    const Rgb marks[] = {{100, 100, 100}, {255, 255, 255}, {0, 255, 0}, {10, 20, 30}};
    imaging::PixelColourSetter setter(mark);
    for (int x = 0; x < 4; ++x) setter.set(x, 0, marks[x]);

    imaging::TWatermarkTransform t;
    t.Watermark = &mark;
    t.Opacity = 70;
    Page out;
    t.ApplyOnDest(page, out);
    EXPECT_EQ(imaging::pixelColour(out, 0, 0), (Rgb{130, 130, 130}));  // 60 + 70
    EXPECT_EQ(imaging::pixelColour(out, 1, 0), (Rgb{200, 200, 200}));
    EXPECT_EQ(imaging::pixelColour(out, 2, 0), (Rgb{200, 200, 200}));
    EXPECT_EQ(imaging::pixelColour(out, 3, 0), (Rgb{67, 74, 81}));  // 60 + 7, 60 + 14, 60 + 21

    // An opacity over 100 is clamped, and the clamped value is written back to t. At 100 the mark
    // colour replaces the page colour.
    t.Opacity = 150;
    t.ApplyOnDest(page, out);
    EXPECT_EQ(t.Opacity, 100);
    EXPECT_EQ(imaging::pixelColour(out, 0, 0), (Rgb{100, 100, 100}));

    // Without a mark the page is copied unchanged.
    imaging::TWatermarkTransform none;
    none.ApplyOnDest(page, out);
    EXPECT_TRUE(samePixels(out, page));
}

TEST(Watermark, OnBlackAndWhitePagesOnlyBlackDotsShow) {
    // The left half of the mark is solid black.
    Page mark = filled(PixelFormat::Grey8, 40, 40, {0, 0, 0});
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x) mark.row(y)[x] = 128;  // right half mid grey: dithered to about half
    for (int opacity : {10, 100}) {
        Page page = filled(PixelFormat::Bw1, 60, 60, {255, 255, 255});
        imaging::TWatermarkTransform t;
        t.Watermark = &mark;
        t.Opacity = static_cast<std::uint8_t>(opacity);
        // The mark's 40 columns start at x 30 on a 60-wide page. Its black half lands on x 30 to
        // 49 and its grey half on x 50 to 59; the columns past 60 are cut off.
        t.OffsetX = 30;
        t.Apply(page);
        ASSERT_EQ(page.format(), PixelFormat::Bw1);
        EXPECT_TRUE(page.isBlack(35, 5));  // solid black part, whatever the opacity
        EXPECT_FALSE(page.isBlack(29, 5));
        EXPECT_FALSE(page.isBlack(35, 45));
        // The grey region holds 10 x 40 = 400 pixels, so the expected range of 100 to 300 means
        // roughly half of them are black.
        int dots = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 50; x < 60; ++x) dots += page.isBlack(x, y);
        EXPECT_GT(dots, 100);
        EXPECT_LT(dots, 300);
    }
}

TEST(Watermark, StampSizeAndPlaceFollowThePageResolution) {
    Page page = filled(PixelFormat::Rgb24, 300, 700, {255, 255, 255}, 300);
    Page black = filled(PixelFormat::Grey8, 10, 10, {0, 0, 0});
    // The stamp starts at (20, 20), so it covers x 20 to 161 (20 + 142) and y 20 to 610 (20 +
    // 591). The strip below it runs through row 640 and stays white here because no caption is
    // given.
    imaging::WatermarkImage(black, 100, "", page);
    // 1.2 cm x 5 cm at 300 dpi is 142 x 591, plus a 30-pixel strip: 621.
    auto ink = [&](int x, int y) { return imaging::pixelColour(page, x, y) == Rgb{0, 0, 0}; };
    EXPECT_FALSE(ink(19, 19));
    EXPECT_TRUE(ink(20, 20));
    EXPECT_TRUE(ink(161, 610));
    EXPECT_FALSE(ink(162, 300));
    EXPECT_FALSE(ink(100, 611));
    EXPECT_EQ(imaging::pixelColour(page, 100, 639), (Rgb{255, 255, 255}));

    // Parts beyond the page edge are dropped.
    Page small = filled(PixelFormat::Grey8, 100, 100, {255, 255, 255}, 300);
    // On a 100x100 page the stamp from (20, 20) runs past the edge. It is clipped and the page is
    // not enlarged, so (99, 99) is still inside the black mark.
    imaging::WatermarkImage(black, 100, "", small);
    EXPECT_EQ(small.row(99)[99], 0);
    EXPECT_EQ(small.width(), 100);
}

TEST(Watermark, CaptionIsWrittenInTheStripBelowTheMark) {
    Page white = filled(PixelFormat::Grey8, 10, 10, {255, 255, 255});
    // Counts dark pixels (below 128) in rows top to bottom - 1 across the stamp's columns 20 to
    // 161.
    auto inkIn = [](const Page& p, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < 162; ++x) n += p.row(y)[x] < 128;
        return n;
    };
    Page plain = filled(PixelFormat::Grey8, 200, 700, {255, 255, 255}, 300);
    // A white mark with no caption leaves the whole stamp area, rows 20 to 640, without ink.
    imaging::WatermarkImage(white, 100, "", plain);
    EXPECT_EQ(inkIn(plain, 20, 641), 0);
    Page captioned = filled(PixelFormat::Grey8, 200, 700, {255, 255, 255}, 300);
    // With the white mark, any ink comes only from the non-ASCII caption. It must land in rows 540
    // to 630, and none may appear above row 500.
    imaging::WatermarkImage(white, 100, "副本", captioned);
    EXPECT_GT(inkIn(captioned, 540, 631), 50);
    EXPECT_EQ(inkIn(captioned, 20, 500), 0);
    // A font path that cannot be opened makes WatermarkImage throw ImagingError.
    EXPECT_THROW(imaging::WatermarkImage(white, 100, "x", captioned, "/nonexistent/font.ttf"), ImagingError);
}

}  // namespace
}  // namespace dokarscan::test
