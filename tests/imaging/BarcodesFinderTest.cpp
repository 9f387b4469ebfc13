#include <gtest/gtest.h>

#include <stdexcept>

#include "BarcodeTestPages.h"
#include "imaging/BarcodeReader.h"
#include "imaging/BarcodesFinder.h"

namespace dokarscan::imaging {
namespace {

// Columns a .. a + width - 1 of rows top .. bottom - 1 as 2-pixel bars and gaps,
// starting and ending with a bar (width odd multiples of 2 give a trailing bar).
void paintBars(Page& page, int a, int width, int top, int bottom) {
    for (int x = a; x < a + width; ++x)
        if ((x - a) % 4 < 2 || x == a + width - 1)
            for (int y = top; y < bottom; ++y) page.setBlack(x, y, true);
}

TBarcodesFinder readerSettings() {
    TBarcodesFinder finder;
    finder.MinQuietZoneH = 0.05;
    finder.MinQuietZoneV = 0.05;
    return finder;
}

struct Resolution {
    int dpi;
    int quiet;       // blank columns that make a quiet zone
    int widestMiss;  // widest pattern that is still too narrow
    int lastBottom;  // bottom of the region over bars in rows 20..119
};

class FinderAtResolution : public ::testing::TestWithParam<Resolution> {};

TEST_P(FinderAtResolution, MinimumWidthIsStrict) {
    const auto p = GetParam();
    for (int width : {p.widestMiss, p.widestMiss + 1}) {
        Page page(600, 60, PixelFormat::Bw1, p.dpi, p.dpi);
        paintBars(page, 50, width, 0, 60);
        auto finder = readerSettings();
        bool found = finder.FindHorizontal(page, 0.3);
        EXPECT_EQ(found, width > p.widestMiss) << "pattern width " << width;
        if (found) {
            EXPECT_EQ(finder.GetRect(0).left, 49);
            EXPECT_EQ(finder.GetRect(0).right, 50 + width);
        }
    }
}

TEST_P(FinderAtResolution, QuietZoneSplitsOnlyAtItsFullWidth) {
    const auto p = GetParam();
    for (int gap : {p.quiet - 1, p.quiet}) {
        Page page(800, 40, PixelFormat::Bw1, p.dpi, p.dpi);
        paintBars(page, 30, 151, 0, 40);
        paintBars(page, 30 + 151 + gap, 151, 0, 40);
        auto finder = readerSettings();
        finder.FindHorizontal(page, 0.3);
        EXPECT_EQ(finder.Count(), gap < p.quiet ? 1 : 2) << "gap " << gap;
    }
}

TEST_P(FinderAtResolution, BandsOverABarcodeMergeIntoOneRegion) {
    const auto p = GetParam();
    Page page(400, 200, PixelFormat::Bw1, p.dpi, p.dpi);
    paintBars(page, 40, 201, 20, 120);
    auto finder = readerSettings();
    ASSERT_TRUE(finder.FindHorizontal(page, 0.3));
    ASSERT_EQ(finder.Count(), 1);
    EXPECT_EQ(finder.GetRect(0), (BarcodeRect{39, 20, 241, p.lastBottom}));

    finder.FineStep = true;
    ASSERT_TRUE(finder.FindHorizontal(page, 0.3));
    EXPECT_EQ(finder.GetRect(0), (BarcodeRect{39, 20, 241, 120}));
}

TEST_P(FinderAtResolution, ColumnSearchMirrorsTheRowSearch) {
    const auto p = GetParam();
    Page page(400, 200, PixelFormat::Bw1, p.dpi, p.dpi);
    paintBars(page, 40, 201, 20, 120);
    Page turned = test::rotatedClockwise(page, 90);  // bars now run across, x -> y
    auto finder = readerSettings();
    EXPECT_FALSE(finder.FindHorizontal(turned, 0.3));
    ASSERT_TRUE(finder.FindVertical(turned, 0.3));
    ASSERT_EQ(finder.Count(), 1);
    // Column x of the turned page is row 199 - x of the original.
    const auto r = finder.GetRect(0);
    EXPECT_EQ(r.top, 39);
    EXPECT_EQ(r.bottom, 241);
    EXPECT_GE(r.left, 199 - 120);
    EXPECT_LE(r.right, 199 - 20 + 10);
}

INSTANTIATE_TEST_SUITE_P(Barcodes, FinderAtResolution,
                         ::testing::Values(Resolution{300, 15, 89, 118}, Resolution{200, 10, 59, 120}));

// At 4 pixels a module (300 dpi) a 4-module space is as wide as the quiet
// zone: the symbol falls into two regions, which stay as they are, and the
// stretches joined give one more region that reads.
TEST(BarcodesFinder, WideSpaceSplitsASymbolAndTheJoinedStretchReads) {
    const auto modules = test::code128Modules({105, 12, 12, 12, 61, 12, 12});  // 61 holds a 4-module space
    Page page(700, 160, PixelFormat::Bw1, 300, 300);
    const int end = test::paintSymbol(page, modules, 100, 30, 4, 100);
    const int wideSpace = 100 + 4 * (4 * 11 + 5);  // after start, three symbols and 2 + 2 + 1 modules
    auto finder = readerSettings();
    ASSERT_TRUE(finder.FindHorizontal(page, 0.3));
    ASSERT_EQ(finder.Count(), 2);
    EXPECT_EQ(finder.GetRect(0).left, 99);
    EXPECT_EQ(finder.GetRect(0).right, wideSpace);
    EXPECT_EQ(finder.GetRect(1).left, wideSpace + 15);
    EXPECT_EQ(finder.GetRect(1).right, end);
    ASSERT_EQ(finder.JoinedRects().size(), 1u);
    EXPECT_EQ(finder.JoinedRects()[0].left, 99);
    EXPECT_EQ(finder.JoinedRects()[0].right, end);

    TQtxBarcodeinf info;
    ASSERT_EQ(ReadPageBarcodes(page, info), 1);
    EXPECT_EQ(info.Texts[0], "121212611212");
    EXPECT_EQ(info.Rects[0], finder.JoinedRects()[0]);
    EXPECT_EQ(ReadPageBarcodes(test::rotatedClockwise(page, 90), info), 1);
    EXPECT_EQ(info.Texts[0], "121212611212");
}

// Noise dots in a bar leave one-pixel columns in every band; the stretch's
// module is then taken as 2 pixels, not 1, and the wide space still joins.
TEST(BarcodesFinder, NoiseDotsInABarDoNotKeepTheStretchesApart) {
    const auto modules = test::code128Modules({105, 12, 12, 12, 61, 12, 12});
    Page page(700, 160, PixelFormat::Bw1, 300, 300);
    const int end = test::paintSymbol(page, modules, 100, 30, 4, 100);
    for (int y = 30; y < 130; y += 5) page.setBlack(101, y, false);  // start bar: 1 + dot + 6 pixels
    auto finder = readerSettings();
    ASSERT_TRUE(finder.FindHorizontal(page, 0.3));
    EXPECT_EQ(finder.Count(), 2);
    ASSERT_EQ(finder.JoinedRects().size(), 1u);
    EXPECT_EQ(finder.JoinedRects()[0].right, end);
    TQtxBarcodeinf info;
    ASSERT_EQ(ReadPageBarcodes(page, info), 1);
    EXPECT_EQ(info.Texts[0], "121212611212");
}

// A gap of 10 modules or more between two stretches is a real quiet zone.
TEST(BarcodesFinder, StretchesApartByTenModulesAreNotJoined) {
    for (int gap : {19, 20}) {
        Page page(800, 40, PixelFormat::Bw1, 300, 300);
        paintBars(page, 30, 151, 0, 40);
        paintBars(page, 30 + 151 + gap, 151, 0, 40);
        auto finder = readerSettings();
        finder.FindHorizontal(page, 0.3);
        EXPECT_EQ(finder.Count(), 2);
        EXPECT_EQ(finder.JoinedRects().size(), gap < 20 ? 1u : 0u) << "gap " << gap;
    }
}

TEST(BarcodesFinder, PagesTooShortForABandHaveNoRegion) {
    for (int height : {11, 12}) {
        Page page(400, height, PixelFormat::Bw1, 300, 300);
        paintBars(page, 40, 201, 0, height);
        auto finder = readerSettings();
        EXPECT_EQ(finder.FindHorizontal(page, 0.3), height == 12) << height << " rows";
    }
}

TEST(BarcodesFinder, OneWhitePixelMakesASpaceColumn) {
    Page page(400, 10 + 12, PixelFormat::Bw1, 300, 300);
    for (int y = 0; y < 10; ++y)
        for (int x = 40; x < 240; ++x) page.setBlack(x, y, true);
    auto finder = readerSettings();
    EXPECT_FALSE(finder.FindHorizontal(page, 0.3)) << "solid black is no barcode";
    for (int x = 41; x < 240; x += 3) page.setBlack(x, 7, false);
    EXPECT_TRUE(finder.FindHorizontal(page, 0.3));
}

TEST(BarcodesFinder, AddRectMergesWhatTheGrownRectangleMeets) {
    struct Case {
        BarcodeRect added;
        int count;
        BarcodeRect first;
    };
    const BarcodeRect base{100, 100, 200, 110};
    const Case cases[] = {
        {{100, 111, 200, 121}, 1, {100, 100, 200, 121}},  // one row apart: merged
        {{100, 112, 200, 122}, 2, base},                  // grown by 2 it only touches
        {{100, 88, 200, 98}, 2, base},                    // the same above
        {{150, 89, 300, 99}, 1, {100, 89, 300, 110}},     // union of the ungrown rectangle
        {{200, 100, 300, 110}, 2, base},                  // side by side, touching
    };
    for (const auto& c : cases) {
        TBarcodesFinder finder;
        finder.AddRect(base);
        EXPECT_TRUE(finder.AddRect(c.added));
        EXPECT_EQ(finder.Count(), c.count);
        EXPECT_EQ(finder.GetRect(0), c.first);
    }
}

TEST(BarcodesFinder, ErrorsCarryTheirMessages) {
    TBarcodesFinder finder;
    finder.AddRect({0, 0, 10, 10});
    try {
        finder.GetRect(1);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Index out of bounds (1)");
    }
    EXPECT_THROW(finder.GetRect(-1), std::out_of_range);
    Page grey(100, 100, PixelFormat::Grey8);
    for (bool vertical : {false, true}) {
        try {
            vertical ? finder.FindVertical(grey, 0.3) : finder.FindHorizontal(grey, 0.3);
            FAIL() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "No monochrome image !");
        }
    }
}

TEST(BarcodesFinder, RegionListIsCappedNotFailed) {
    TBarcodesFinder finder;
    for (int i = 0; i < TBarcodesFinder::kMaxRegions; ++i) ASSERT_TRUE(finder.AddRect({0, i * 20, 10, i * 20 + 10}));
    EXPECT_FALSE(finder.AddRect({0, 100000, 10, 100010}));
    EXPECT_EQ(finder.Count(), TBarcodesFinder::kMaxRegions);
    EXPECT_TRUE(finder.AddRect({0, 5, 10, 15})) << "a full list still merges";
    EXPECT_EQ(finder.GetRect(0), (BarcodeRect{0, 0, 10, 15}));
}

// Many small bar patches: more candidates than the region list holds.
Page crowdedPage() {
    Page page(2000, 40 * 17, PixelFormat::Bw1, 50, 50);
    for (int row = 0; row < 17; ++row)
        for (int x = 3; x + 24 < page.width(); x += 27)
            for (int i = 0; i < 23; i += 2)
                for (int y = row * 40; y < row * 40 + 20; ++y) page.setBlack(x + i, y, true);
    return page;
}

TEST(BarcodesFinder, CrowdedPageKeepsTheFirstRegions) {
    Page page = crowdedPage();
    auto finder = readerSettings();
    ASSERT_TRUE(finder.FindHorizontal(page, 0.3));
    EXPECT_EQ(finder.Count(), TBarcodesFinder::kMaxRegions);
    EXPECT_EQ(finder.GetRect(0).top, 0);

    // The reader goes on with the regions it has instead of failing the page.
    TQtxBarcodeinf info;
    EXPECT_NO_THROW(ReadPageBarcodes(page, info));
    EXPECT_EQ(info.Count, 0);
}

}  // namespace
}  // namespace dokarscan::imaging
