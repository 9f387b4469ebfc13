/*
 * Checks the page measurement helpers: finding registration dots or frame corners near three page
 * corners, the corner search underneath, black-pixel counting, the corner angle, fitting a small
 * scan to a registered form size, and the zoom and scroll for showing one field. Test pages are
 * one-bit pages drawn with fillRect and fillDisc at a chosen dpi. Sizes are converted from inches
 * and centimetres, so the same checks hold at several resolutions. When no mark is accepted,
 * FindAnchors is expected to give the page's own corners and full size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/CleanupFixtures.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PageMeasurement.h"

namespace dokarscan::imaging {
namespace {

using test::fillDisc;
using test::fillRect;

// Rounds to the nearest pixel, e.g. 0.4 inch at 300 dpi is 120 and 0.25 inch at 200 dpi is 50.
int inches(double in, int dpi) { return static_cast<int>(std::lround(in * dpi)); }

// A 4 x 5 inch form page with 0.3 cm dots half an inch in from three corners and some
// text between them.
struct DotPage {
    Page page;
    MarkPoint topLeft, topRight, bottomLeft;
};

DotPage makeDotPage(int dpi) {
    DotPage d{test::makeTextPage(inches(4, dpi), inches(5, dpi), dpi, 0.0), {}, {}, {}};
    // A 0.3 cm dot is about 23.6 pixels across at 200 dpi and 35.4 at 300.
    const double diameter = 0.3 / 2.54 * dpi;
    const int in = inches(0.5, dpi);
    d.topLeft = {in, in};
    d.topRight = {d.page.width() - in, in};
    d.bottomLeft = {in, d.page.height() - in};
    const int clear = inches(0.25, dpi);  // the dots stand in blank margins
    for (MarkPoint p : {d.topLeft, d.topRight, d.bottomLeft}) {
        // Whitens a square of 2 × clear per side around each centre, 100 × 100 at 200 dpi, before
        // drawing the dot, so no text touches it.
        fillRect(d.page, p.x - clear, p.y - clear, p.x + clear, p.y + clear, false);
        fillDisc(d.page, p.x, p.y, diameter);
    }
    return d;
}

// Compares each axis on its own against the same tolerance and reports found and expected values
// on failure.
void expectNear(MarkPoint found, MarkPoint expected, int tolerance, const char* what) {
    EXPECT_LE(std::abs(found.x - expected.x), tolerance) << what << " x " << found.x << " vs " << expected.x;
    EXPECT_LE(std::abs(found.y - expected.y), tolerance) << what << " y " << found.y << " vs " << expected.y;
}

TEST(FindAnchors, DotsAreFoundAt200And300Dpi) {
    for (int dpi : {200, 240, 300, 400}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        const DotPage d = makeDotPage(dpi);
        AnchorMarks marks;
        FindAnchors(d.page, "ANCHOR", marks);
        expectNear(marks.topLeft, d.topLeft, 2, "top-left");
        expectNear(marks.topRight, d.topRight, 2, "top-right");
        expectNear(marks.bottomLeft, d.bottomLeft, 2, "bottom-left");
        // Width and height are the spacings from top-left to top-right and from top-left to
        // bottom-left.
        EXPECT_NEAR(marks.width, d.topRight.x - d.topLeft.x, 3);
        EXPECT_NEAR(marks.height, d.bottomLeft.y - d.topLeft.y, 3);
    }
}

// A registered dot at 300 dpi reaches past the fixed diagonal probe of 10 pixels, so a
// search that kept that probe could never accept it; the probe grows with the dot instead
// and stays at 10 up to the 200-dpi dot.
TEST(FindAnchors, DiagonalProbeScalesWithTheDot) {
    const DotPage d = makeDotPage(300);
    // At 300 dpi the dot's radius is about 17.7 pixels, and a point 10 pixels along both axes is
    // about 14.1 from the centre, so it is still black.
    EXPECT_TRUE(d.page.isBlack(d.topLeft.x + 10, d.topLeft.y + 10));
    EXPECT_TRUE(d.page.isBlack(d.topLeft.x - 10, d.topLeft.y - 10));
    // The expected probes are 10 up to a spot of 12 and then about five sixths of the spot: 14
    // gives 12, 18 gives 15, 24 gives 20.
    const struct { int spot, probe; } cases[] = {{4, 10}, {9, 10}, {12, 10}, {14, 12}, {18, 15}, {24, 20}};
    for (const auto& c : cases) EXPECT_EQ(anchorProbeDistance(c.spot), c.probe) << c.spot;
    // The probe stays outside the dot at every resolution from 200 dpi on.
    for (int dpi = 200; dpi <= 600; dpi += 50) {
        // s is the dot's radius rounded to whole pixels, e.g. 12 at 200 dpi.
        const int s = static_cast<int>(std::nearbyint(dpi * 0.15 / 2.54));
        const double radius = 0.15 / 2.54 * dpi;
        // A probe of d pixels along both axes lands d × √2 from the centre and must clear the
        // radius by more than a pixel; at 200 dpi the probe of 10 reaches 14.1 against 11.8 + 1.
        EXPECT_GT(anchorProbeDistance(s) * std::sqrt(2.0), radius + 1) << dpi;
    }
}

TEST(FindAnchors, PagesWithoutMarksGiveTheirCorners) {
    Page page = test::makeTextPage(800, 1000, 200, 0.0);
    fillRect(page, 100, 100, 130, 130);  // a solid square: the diagonal probes land inside it
    // Whatever the kind, including lower case and empty, the result must be the page's corners and
    // its full size of 800 × 1000.
    for (const char* kind : {"ANCHOR", "FRAME", "anchor", ""}) {
        SCOPED_TRACE(kind);
        AnchorMarks marks;
        FindAnchors(page, kind, marks);
        EXPECT_EQ(marks.topLeft, (MarkPoint{0, 0}));
        EXPECT_EQ(marks.topRight, (MarkPoint{800, 0}));
        EXPECT_EQ(marks.bottomLeft, (MarkPoint{0, 1000}));
        EXPECT_EQ(marks.width, 800);
        EXPECT_EQ(marks.height, 1000);
    }
}

TEST(FindAnchors, NoneSetsOnlyTheOriginAndThePageSize) {
    const DotPage d = makeDotPage(200);
    // Starts from distinct values so the test can see which fields FindAnchors overwrites.
    AnchorMarks marks{{5, 5}, {6, 6}, {7, 7}, 1, 2};
    FindAnchors(d.page, "NONE", marks);
    EXPECT_EQ(marks.topLeft, (MarkPoint{0, 0}));
    EXPECT_EQ(marks.width, d.page.width());
    EXPECT_EQ(marks.height, d.page.height());
    EXPECT_EQ(marks.topRight, (MarkPoint{6, 6}));
    EXPECT_EQ(marks.bottomLeft, (MarkPoint{7, 7}));
}

TEST(FindAnchors, LeftMarksBeyondOneInchAreFoundOnTheSecondTry) {
    Page page(1000, 1000, PixelFormat::Bw1, 200, 200);
    const double diameter = 0.3 / 2.54 * 200;
    fillDisc(page, 500, 100, diameter);  // 2.5 inches in: beyond the first search
    // The bottom-left dot at 450 is 2.25 inches in.
    fillDisc(page, 450, 900, diameter);
    AnchorMarks marks;
    FindAnchors(page, "ANCHOR", marks);
    EXPECT_EQ(marks.topLeft, (MarkPoint{500, 100}));
    EXPECT_EQ(marks.bottomLeft, (MarkPoint{450, 900}));
    EXPECT_EQ(marks.topRight, (MarkPoint{1000, 0})) << "the right-hand search is not widened";
}

TEST(SearchBlackSpots, NearestToTheCornerWinsAndTiesGoToTheFirstFound) {
    const double diameter = 0.3 / 2.54 * 200;
    {
        Page page(400, 400, PixelFormat::Bw1, 200, 200);
        fillDisc(page, 120, 60, diameter);
        fillDisc(page, 60, 110, diameter);  // x + y = 170 < 180
        // Both dots lie inside the rectangle from (1, 1) to (200, 200); the one with the smaller x
        // + y is returned.
        EXPECT_EQ(SearchBlackSpots(page, 1, 1, "ANCHOR", kTopLeft, 12, 200, 200), (MarkPoint{60, 110}));
    }
    {
        Page page(400, 400, PixelFormat::Bw1, 200, 200);
        fillDisc(page, 120, 60, diameter);
        fillDisc(page, 60, 120, diameter);  // equal sums: the upper one is found first
        EXPECT_EQ(SearchBlackSpots(page, 1, 1, "ANCHOR", kTopLeft, 12, 200, 200), (MarkPoint{120, 60}));
    }
    {
        // Bottom-right: nearest by (width - x) + (height - y).
        Page page(400, 400, PixelFormat::Bw1, 200, 200);
        fillDisc(page, 300, 350, diameter);
        // Distances to the corner are 100 + 50 = 150 and 60 + 70 = 130, so (340, 330) wins.
        fillDisc(page, 340, 330, diameter);
        EXPECT_EQ(SearchBlackSpots(page, 399, 399, "ANCHOR", kBottomRight, 12, 200, 200), (MarkPoint{340, 330}));
        // Narrowing the rectangle's far corner to (380, 380) leaves no accepted dot, and the
        // page's bottom-right corner comes back.
        EXPECT_EQ(SearchBlackSpots(page, 399, 399, "ANCHOR", kBottomRight, 12, 380, 380), (MarkPoint{400, 400}))
            << "outside the search rectangle";
    }
    Page grey(50, 50, PixelFormat::Grey8);
    // Grey pages are refused, and the corner codes 0 and 5 are rejected even on a one-bit page.
    EXPECT_THROW(SearchBlackSpots(grey, 1, 1, "ANCHOR", kTopLeft, 12, 40, 40), std::invalid_argument);
    Page bw(50, 50, PixelFormat::Bw1);
    EXPECT_THROW(SearchBlackSpots(bw, 1, 1, "ANCHOR", 0, 12, 40, 40), std::invalid_argument);
    EXPECT_THROW(SearchBlackSpots(bw, 1, 1, "ANCHOR", 5, 12, 40, 40), std::invalid_argument);
}

TEST(FindAnchors, FrameCornersAreFoundAt200And300Dpi) {
    for (int dpi : {200, 300}) {
        SCOPED_TRACE(std::to_string(dpi) + " dpi");
        Page page = test::makeTextPage(inches(4, dpi), inches(5, dpi), dpi, 0.0);
        // A frame 3 pixels thick whose outer corners sit 0.4 inch in.
        const int x0 = inches(0.4, dpi), y0 = inches(0.4, dpi);
        const int x1 = page.width() - inches(0.4, dpi), y1 = page.height() - inches(0.4, dpi);
        // The four sides are three pixels thick and each ends one past x1 or y1, because fillRect
        // excludes its right and bottom; x1 and y1 are therefore the last black column and row.
        fillRect(page, x0, y0, x1 + 1, y0 + 3);
        fillRect(page, x0, y1 - 2, x1 + 1, y1 + 1);
        fillRect(page, x0, y0, x0 + 3, y1 + 1);
        fillRect(page, x1 - 2, y0, x1 + 1, y1 + 1);
        AnchorMarks marks;
        FindAnchors(page, "FRAME", marks);
        EXPECT_EQ(marks.topLeft, (MarkPoint{x0, y0}));
        EXPECT_EQ(marks.topRight, (MarkPoint{x1, y0}));
        EXPECT_EQ(marks.bottomLeft, (MarkPoint{x0, y1}));
        // The frame's width and height are corner differences, as with the dots.
        EXPECT_EQ(marks.width, x1 - x0);
        EXPECT_EQ(marks.height, y1 - y0);
        AnchorMarks dots;
        FindAnchors(page, "ANCHOR", dots);
        EXPECT_EQ(dots.topLeft, (MarkPoint{0, 0})) << "frame lines are no dots";
    }
}

TEST(CountBlackPixels, CountsBlackInTheClippedRectangle) {
    Page bw(100, 80, PixelFormat::Bw1, 200, 200);
    fillRect(bw, 10, 10, 30, 20);  // 200 pixels
    EXPECT_EQ(CountBlackPixels(bw, 0, 0, 100, 80), 200);
    // The clipped part covers columns 20..29 and rows 15..19, 10 × 5 = 50.
    EXPECT_EQ(CountBlackPixels(bw, 20, 15, 100, 80), 50);
    // A rectangle far larger than the page is clipped to it and still counts all 200.
    EXPECT_EQ(CountBlackPixels(bw, -50, -50, 500, 500), 200);
    EXPECT_EQ(CountBlackPixels(bw, 30, 20, 10, 10), 0) << "inverted rectangle is empty";

    Page grey(10, 10, PixelFormat::Grey8);
    grey.row(3)[4] = 0;
    grey.row(5)[5] = 1;  // dark but not black
    // Only a grey value of exactly 0 counts; 1 does not.
    EXPECT_EQ(CountBlackPixels(grey, 0, 0, 10, 10), 1);
    Page rgb(10, 10, PixelFormat::Rgb24);
    // An RGB pixel counts when all three channels are 0.
    rgb.row(2)[0] = rgb.row(2)[1] = rgb.row(2)[2] = 0;
    EXPECT_EQ(CountBlackPixels(rgb, 0, 0, 10, 10), 1);
}

TEST(AngleFrom3Points, SquareShearedAndDegenerateCorners) {
    // Arguments are the corner, the end of its downward edge and the end of its rightward edge; a
    // square corner gives exactly 90.
    EXPECT_FLOAT_EQ(AngleFrom3Points({100, 100}, {100, 900}, {700, 100}), 90.0f);
    // Left edge leaning right by 10 over 1000: the corner opens to 90 - 0.573 degrees.
    EXPECT_NEAR(AngleFrom3Points({100, 100}, {110, 1100}, {1100, 100}), 89.427f, 0.001f);
    // Top edge rising to the right by 16 over 600.
    EXPECT_NEAR(AngleFrom3Points({100, 100}, {100, 900}, {700, 84}), 91.528f, 0.001f);
    // A second point lying on the corner leaves an edge of zero length and gives NaN, for either
    // edge.
    EXPECT_TRUE(std::isnan(AngleFrom3Points({100, 100}, {100, 100}, {700, 100})));
    EXPECT_TRUE(std::isnan(AngleFrom3Points({100, 100}, {100, 900}, {100, 100})));
}

TEST(CheckFormSize, PageScannedSmallIsFittedToTheRegisteredSize) {
    // Forms whose marks are 7.62 x 10.16 cm apart (600 x 800 pixels at 200 dpi, 900 x 1200
    // at 300 dpi) on pages of 4 x 5 inches, scanned 3 % small. The fitted size is
    // registered distance x page size / measured distance.
    const struct {
        int dpi, width, height;
        MarkPoint tl, tr, bl;
        const char* message;
        int newWidth, newHeight;
    } cases[] = {
        {200, 776, 970, {97, 97}, {679, 97}, {97, 873}, "原長970,原寬776,長變動1000,寬變動800", 800, 1000},
        {300, 1164, 1455, {146, 146}, {1019, 146}, {146, 1310}, "原長1455,原寬1164,長變動1500,寬變動1200", 1200, 1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi");
        Page scanned(c.width, c.height, PixelFormat::Bw1, c.dpi, c.dpi);
        // The dots shrink by the same 3 % as the page.
        const double diameter = 0.3 / 2.54 * c.dpi * 0.97;
        for (MarkPoint p : {c.tl, c.tr, c.bl}) fillDisc(scanned, p.x, p.y, diameter);

        AnchorMarks marks;
        FindAnchors(scanned, "ANCHOR", marks);
        // At 200 dpi the measured spacing is 679 − 97 = 582 by 873 − 97 = 776 pixels.
        ASSERT_EQ(marks.width, c.tr.x - c.tl.x);
        ASSERT_EQ(marks.height, c.bl.y - c.tl.y);
        // The registered size is passed as height, then width, in centimetres as strings.
        const std::string message =
            CheckFormSize(scanned, marks.topLeft, marks.topRight, "10.16", "7.62", marks.bottomLeft);
        // The fitted width is 600 × 776 / 582 = 800 and the height 800 × 970 / 776 = 1000; the
        // expected message carries the measured and fitted heights and widths.
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(scanned.width(), c.newWidth);
        EXPECT_EQ(scanned.height(), c.newHeight);
        // Only the pixel size changes; the resolution stays at the scan's dpi.
        EXPECT_EQ(scanned.dpiX(), c.dpi);
    }
}

TEST(CheckFormSize, LeavesThePageAloneWhenItCannotOrNeedNotFit) {
    // These marks are 600 × 800 pixels apart, exactly 7.62 × 10.16 cm at 200 dpi.
    const MarkPoint tl{100, 100}, tr{700, 100}, bl{100, 900};
    const struct {
        const char* name;
        MarkPoint tl, tr, bl;
        const char *heightCm, *widthCm;
    } cases[] = {
        {"corner of 91.5 degrees", tl, {700, 84}, bl, "10.5", "8"},
        {"corner of 88.5 degrees", tl, {700, 116}, bl, "10.5", "8"},
        {"distances already match", tl, tr, bl, "10.16", "7.62"},
        {"marks not found", {0, 0}, {800, 0}, {0, 1000}, "10.5", "8"},
        {"coinciding marks", tl, tl, bl, "10.5", "8"},
        {"zero registered size", tl, tr, bl, "0", "8"},
        {"negative registered size", tl, tr, bl, "10.5", "-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(800, 1000, PixelFormat::Bw1, 200, 200);
        // The two skewed corners are about 91.53 and 88.47 degrees; like every other case here,
        // they give an empty message and leave the page at 800 × 1000.
        EXPECT_EQ(CheckFormSize(page, c.tl, c.tr, c.heightCm, c.widthCm, c.bl), "");
        EXPECT_EQ(page.width(), 800);
        EXPECT_EQ(page.height(), 1000);
    }
    Page page(800, 1000, PixelFormat::Bw1, 200, 200);
    // A 10.5 × 8 cm size differs from the marks' 10.16 × 7.62, so a message comes back.
    EXPECT_NE(CheckFormSize(page, tl, tr, " 10.5 ", "8", bl), "") << "blanks around a number are fine";
    // Empty, non-numeric, comma-decimal, out-of-range and unit-suffixed sizes all throw
    // invalid_argument.
    for (const char* bad : {"", "abc", "10,5", "1e999", "10.5cm"})
        EXPECT_THROW(CheckFormSize(page, tl, tr, bad, "8", bl), std::invalid_argument) << bad;
    EXPECT_THROW(CheckFormSize(page, tl, tr, "10.5", "9e9", bl), std::invalid_argument) << "absurd size";
}

TEST(MeasureFieldZoom, ZoomScrollAndFrameOfAField) {
    // 2 x 1 cm at 200 dpi (157 x 79 pixels) in a 600 x 400 viewer: shown at 100 percent,
    // scrolled so that 0.3 inch (60) is left and 0.2 inch (40) is above.
    const FieldZoom a = MeasureFieldZoom("0,0,2,1", {0, 0}, 200, 200, 600, 400);
    EXPECT_EQ(a.right, 157);
    EXPECT_EQ(a.bottom, 79);
    EXPECT_DOUBLE_EQ(a.zoom, 100);
    EXPECT_FALSE(a.antiAliased);
    // The scroll is negative, with the frame at (60, 40), because at 100 percent the field sits
    // 0.3 and 0.2 inch in from the viewer's corner.
    EXPECT_EQ(a.scrollX, -60);
    EXPECT_EQ(a.scrollY, -40);
    EXPECT_EQ(a.frameLeft, 60);
    EXPECT_EQ(a.frameTop, 40);
    EXPECT_EQ(a.frameWidth, 157);
    EXPECT_EQ(a.frameHeight, 79);

    // A wide field from the mark at (50, 60) in a small viewer: the width decides the zoom,
    // 280 / (60 + 630) = 40.58 percent.
    const FieldZoom b = MeasureFieldZoom(" 1, 2,9 ,6", {50, 60}, 200, 200, 300, 200);
    // Each edge is the mark plus centimetres in pixels: 50 + 78.7 gives 129, 60 + 157.5 gives 217,
    // 50 + 708.7 gives 759, and 60 + 472.4 gives 532.
    EXPECT_EQ(b.left, 129);
    EXPECT_EQ(b.top, 217);
    EXPECT_EQ(b.right, 759);
    EXPECT_EQ(b.bottom, 532);
    EXPECT_NEAR(b.zoom, 40.5797, 0.0001);
    // At 40.58 percent antiAliased is set, while at exactly 100 percent in the first case it is
    // not.
    EXPECT_TRUE(b.antiAliased);
    // Each scroll is the scaled edge less the scaled margin: 129 × 0.4058 ≈ 52 minus 24 gives 28,
    // and 217 × 0.4058 ≈ 88 minus 16 gives 72.
    EXPECT_EQ(b.scrollX, 28);
    EXPECT_EQ(b.scrollY, 72);
    EXPECT_EQ(b.frameLeft, 24);
    EXPECT_EQ(b.frameTop, 16);
    // The frame is the field's 630 × 315 pixels at that zoom, and its offset is the 60 × 40 margin
    // scaled the same way.
    EXPECT_EQ(b.frameWidth, 256);
    EXPECT_EQ(b.frameHeight, 127);

    // Degenerate viewers and fields still give a usable zoom.
    EXPECT_GE(MeasureFieldZoom("0,0,1,1", {0, 0}, 200, 200, 10, 10).zoom, 1.0);
    // With zero dpi and an inverted field, the zoom must come out as 100.
    EXPECT_DOUBLE_EQ(MeasureFieldZoom("5,5,-5,-5", {0, 0}, 0, 0, 300, 200).zoom, 100);

    // Exactly four comma-separated numbers are accepted; three, five, a letter or semicolons
    // throw.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "1,2,x,4", "1;2;3;4"})
        EXPECT_THROW(MeasureFieldZoom(bad, {0, 0}, 200, 200, 600, 400), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace dokarscan::imaging
