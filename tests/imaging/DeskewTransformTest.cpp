#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "imaging/Bw1Rotation.h"
#include "imaging/CleanupFixtures.h"
#include "imaging/DeskewTransform.h"
#include "imaging/ImageUtilities.h"
#include "imaging/SkewedPageSet.h"
#include "imaging/TPngGraphic.h"
#include "testsupport/TempDir.h"

namespace dokarscan::imaging {
namespace {

using test::blackCount;
using test::makeTextPage;

TEST(DeskewTransform, MaxSkewAngleIsStoredAsAbsoluteValueWithinLimits) {
    TDeskewTransform t;
    EXPECT_DOUBLE_EQ(t.MaxSkewAngle(), 5.0);
    EXPECT_FALSE(t.FastEstimation());
    EXPECT_FALSE(t.ImageExpansion());
    const struct { double set, read; } cases[] = {{-10, 10}, {60, 45}, {0.5, 1}, {-0.2, 1}, {45, 45}, {7.5, 7.5}};
    for (const auto& c : cases) {
        t.setMaxSkewAngle(c.set);
        EXPECT_DOUBLE_EQ(t.MaxSkewAngle(), c.read) << "set " << c.set;
    }
}

struct SkewCase {
    int dpi;
    double degrees;
};

class DeskewAngles : public ::testing::TestWithParam<SkewCase> {};

// Half a letter page (full width, half height) keeps the width that sets the shifts tried.
Page halfPage(int dpi, double degrees) { return makeTextPage(dpi * 17 / 2, dpi * 11 / 2, dpi, degrees); }

TEST_P(DeskewAngles, FindsTheSlantAndLevelsThePage) {
    const SkewCase c = GetParam();
    const Page page = halfPage(c.dpi, c.degrees);
    TDeskewTransform t;
    const double found = t.FindSkewAngle(page);
    EXPECT_NEAR(found, c.degrees, 0.4) << c.dpi << " dpi";
    EXPECT_DOUBLE_EQ(found, std::nearbyint(found * 100.0) / 100.0) << "rounded to 0.01";

    Page level;
    t.ApplyOnDest(page, level);
    EXPECT_EQ(level.width(), page.width());
    EXPECT_EQ(level.height(), page.height());
    EXPECT_EQ(level.format(), PixelFormat::Bw1);
    EXPECT_EQ(level.dpiY(), c.dpi);
    EXPECT_NEAR(t.FindSkewAngle(level), 0.0, 0.4) << "a deskewed page measures level";
}

INSTANTIATE_TEST_SUITE_P(KnownSlants, DeskewAngles,
                         ::testing::Values(SkewCase{200, 2.0}, SkewCase{200, -2.0}, SkewCase{200, 0.5},
                                           SkewCase{200, -4.5}, SkewCase{300, 1.0}, SkewCase{300, -3.0},
                                           SkewCase{300, 4.8}, SkewCase{300, -0.7}));

TEST(DeskewTransform, StraightPageStaysStraight) {
    const Page page = halfPage(200, 0.0);
    TDeskewTransform t;
    EXPECT_EQ(t.FindSkewAngle(page), 0.0);
    Page out;
    t.ApplyOnDest(page, out);
    EXPECT_TRUE(test::samePixels(page, out));
}

// Divider and guide sheets (barcodes only, some turned a quarter turn) and a
// checkerboard have no text lines: they are turned by the straight edges of their bars
// when those give a clear measure, else left as scanned - never the wrong way (they were
// turned up to 10 degrees the wrong way). The file names carry the true slant.
TEST(DeskewTransform, PagesWithoutTextLinesAreTurnedByTheirEdgesOrLeftAsScanned) {
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::testDataPath("barcodes/deskew"))) {
        if (entry.path().extension() != ".png") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const std::string name = entry.path().stem().string();
        const double truth = std::stod(name.substr(name.rfind('_') + 1));
        TPngGraphic png;
        png.LoadPageFromFile(entry.path());
        Page page = png;
        ToBlackWhite(page);
        ASSERT_EQ(page.format(), PixelFormat::Bw1);
        TDeskewTransform t;
        const double found = t.FindSkewAngle(page);
        Page out;
        t.ApplyOnDest(page, out);
        if (found == 0.0) {
            EXPECT_TRUE(test::samePixels(page, out));
        } else {
            EXPECT_NEAR(found, truth, 0.5);
            EXPECT_GT(found * truth, 0.0) << "turned the wrong way";
        }
        ++pages;
    }
    EXPECT_EQ(pages, 3);
}

// Drawn A4 pages of every kind at 200 and 300 dpi, 0.1 to 5 degrees both ways, some with
// noise and a scanner border. Pages with text lines are measured by their lines; divider
// sheets and checkerboards are turned by their straight edges or left as scanned. No page
// is turned against its slant.
TEST(DeskewTransform, SkewedPageSetIsLevelledAndNeverTurnedTheWrongWay) {
    struct Tally {
        int pages = 0;
        double sum = 0, worst = 0;
    };
    std::map<std::string, Tally> tallies;
    for (const auto& spec : test::skewedPageSet(5)) {
        SCOPED_TRACE(spec.name());
        const Page page = test::makeSkewedPage(spec);
        const double found = TDeskewTransform().FindSkewAngle(page);
        const double err = std::fabs(found - spec.degrees);
        EXPECT_GE(found * spec.degrees, 0.0) << "turned the wrong way: found " << found;
        if (test::hasTextLines(spec.kind)) {
            EXPECT_LE(err, 0.5) << "found " << found;
        } else if (found != 0.0) {
            EXPECT_LE(err, 0.5) << "turned without a clear measure: found " << found;
        }
        Tally& t = tallies[test::kindName(spec.kind)];
        ++t.pages;
        t.sum += err;
        t.worst = std::max(t.worst, err);
    }
    for (const auto& [kind, t] : tallies) {
        SCOPED_TRACE(kind);
        ASSERT_GT(t.pages, 3);
        if (kind != "divider" && kind != "checker") {
            EXPECT_LE(t.sum / t.pages, 0.1) << "mean error";
        }
    }
}

TEST(DeskewTransform, FastEstimationMeasuresTheMiddleHalf) {
    const Page page = halfPage(200, 2.5);
    TDeskewTransform t;
    t.setFastEstimation(true);
    EXPECT_NEAR(t.FindSkewAngle(page), 2.5, 0.25);
}

TEST(DeskewTransform, SlantBeyondTheLargestAngleIsNotReported) {
    // Lines at 8 degrees with a 5 degree limit: whatever is found stays within the limit.
    const Page page = halfPage(200, 8.0);
    TDeskewTransform t;
    EXPECT_LE(std::fabs(t.FindSkewAngle(page)), 5.0);
    t.setMaxSkewAngle(10);
    EXPECT_NEAR(t.FindSkewAngle(page), 8.0, 0.3);
}

TEST(DeskewTransform, ImageExpansionKeepsTheWholeTurnedPage) {
    const Page page = halfPage(200, 3.0);
    TDeskewTransform t;
    t.setImageExpansion(true);
    const double angle = t.FindSkewAngle(page);
    Page out;
    t.ApplyOnDest(page, out);
    const double a = angle * std::numbers::pi / 180.0;
    EXPECT_EQ(out.width(), std::lround(page.width() * std::cos(a) + page.height() * std::sin(a)));
    EXPECT_EQ(out.height(), std::lround(page.width() * std::sin(a) + page.height() * std::cos(a)));
    EXPECT_EQ(blackCount(out), blackCount(page)) << "no pixel of the page is lost";
}

TEST(DeskewTransform, OtherPixelFormatsPassThroughUnchanged) {
    for (PixelFormat format : {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Palette4}) {
        Page page(120, 80, format, 300, 300);
        for (std::size_t i = 0; i < page.stride() * 80; ++i) page.data()[i] = static_cast<std::uint8_t>(i * 37);
        TDeskewTransform t;
        EXPECT_EQ(t.FindSkewAngle(page), 0.0);
        Page out;
        t.ApplyOnDest(page, out);
        ASSERT_EQ(out.format(), format);
        ASSERT_EQ(out.width(), 120);
        EXPECT_EQ(std::memcmp(out.data(), page.data(), page.stride() * 80), 0);
        Page inPlace = page;
        DeskewImage(inPlace);
        EXPECT_EQ(std::memcmp(inPlace.data(), page.data(), page.stride() * 80), 0);
    }
}

TEST(DeskewTransform, DegeneratePagesDoNotBreakTheMeasure) {
    const struct {
        int w, h, dpi;
    } sizes[] = {{1, 1, 200}, {1, 500, 200}, {500, 1, 200}, {500, 5, 300}, {3, 3, 0}, {40, 40, -5}, {9, 700, 72}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " at " + std::to_string(s.dpi));
        Page black(s.w, s.h, PixelFormat::Bw1, s.dpi, s.dpi);
        std::memset(black.data(), 0, black.stride() * static_cast<std::size_t>(s.h));
        Page white(s.w, s.h, PixelFormat::Bw1, s.dpi, s.dpi);
        TDeskewTransform t;
        for (Page* p : {&black, &white}) {
            const double a = t.FindSkewAngle(*p);
            EXPECT_TRUE(std::isfinite(a));
            Page copy = *p;
            DeskewImage(copy);
            EXPECT_EQ(copy.width(), s.w);
            EXPECT_EQ(copy.height(), s.h);
        }
        EXPECT_EQ(t.FindSkewAngle(white), 0.0);
    }
    Page empty;
    EXPECT_EQ(TDeskewTransform().FindSkewAngle(empty), 0.0);
    DeskewImage(empty);
    EXPECT_TRUE(empty.empty());
}

// Wide pages of full-width stripes rising one degree: the band sums are large enough that
// the spread overflows 32 bits, and a wrapped spread picks a wrong shift on these pages.
// The expected angle is the single shift nearest to one degree.
TEST(DeskewTransform, LargeSpreadsDoNotOverflow) {
    const struct {
        int width, stripe;
        double expected;
    } cases[] = {{8000, 6, 1.0}, {8000, 8, 1.0}, {12000, 6, 1.0}};
    const int H = 1000;
    const double slope = std::tan(1.0 * std::numbers::pi / 180.0);
    for (const auto& c : cases) {
        Page page(c.width, H, PixelFormat::Bw1, 100, 100);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < c.width; ++x)
                if (static_cast<long long>(std::floor((y + x * slope) / c.stripe)) % 2 == 0) page.setBlack(x, y, true);
        EXPECT_DOUBLE_EQ(TDeskewTransform().FindSkewAngle(page), c.expected) << c.width << " / " << c.stripe;
    }
}

TEST(Bw1Rotation, TurnsClockwiseAndLosesNothing) {
    Page page(301, 201, PixelFormat::Bw1, 200, 200);
    page.setBlack(250, 100, true);  // 100 px right of the centre
    for (double degrees : {90.0, 30.0, -30.0, 3.0}) {
        const Page out = rotateBw1(page, degrees);
        ASSERT_EQ(blackCount(out), 1) << degrees;
        // Find the pixel and compare with the clockwise turn about the centre.
        int bx = -1, by = -1;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (out.isBlack(x, y)) bx = x, by = y;
        const double a = degrees * std::numbers::pi / 180.0;
        EXPECT_NEAR(bx + 0.5 - out.width() / 2.0, 100 * std::cos(a), 2.0) << degrees;
        EXPECT_NEAR(by + 0.5 - out.height() / 2.0, 100 * std::sin(a), 2.0) << degrees;
    }
    EXPECT_THROW(rotateBw1(page, 91), std::invalid_argument);
    EXPECT_THROW(rotateBw1(Page(4, 4, PixelFormat::Grey8), 1), std::invalid_argument);
}

TEST(Bw1Rotation, IgnoresPaddingBitsAndFillsCornersWhite) {
    Page page(13, 9, PixelFormat::Bw1);
    for (int y = 0; y < 9; ++y) page.row(y)[1] &= 0xF8;  // black padding beyond pixel 12
    const Page out = rotateBw1(page, 10.0);
    EXPECT_EQ(blackCount(out), 0);
    const Page region = copyBw1Region(page, -3, -3, 20, 15);
    EXPECT_EQ(blackCount(region), 0);
}

}  // namespace
}  // namespace dokarscan::imaging
