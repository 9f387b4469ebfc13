#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "imaging/CleanupBorderTransform.h"
#include "imaging/CleanupFixtures.h"

namespace dokarscan::imaging {
namespace {

using test::fillRect;
using test::samePixels;

// Paper with text blocks and a frame well inside the margins.
Page makePaper(int w, int h, int dpi) {
    Page page = test::makeTextPage(w, h, dpi, 0.0);
    fillRect(page, w / 5, h / 6, w / 5 + 3, h - h / 6);  // a long rule
    return page;
}

struct Margins {
    int left, top, right, bottom;
};

// The paper as scanned: black margins with ragged inner edges (a few pixels of wobble).
Page withMargins(const Page& paper, Margins m) {
    Page page = paper;
    const int w = page.width(), h = page.height();
    for (int y = 0; y < h; ++y) {
        const int wobble = (y * 7) % 5;
        fillRect(page, 0, y, m.left + wobble, y + 1);
        fillRect(page, w - m.right - wobble, y, w, y + 1);
    }
    for (int x = 0; x < w; ++x) {
        const int wobble = (x * 3) % 4;
        fillRect(page, x, 0, x + 1, m.top + wobble);
        fillRect(page, x, h - m.bottom - wobble, x + 1, h);
    }
    return page;
}

TEST(CleanupBorder, MarginsOfKnownWidthAreWhitenedUpToThePaper) {
    const struct {
        int dpi;
        double factor;  // 0: CleanBorderImage
        Margins margins;
    } cases[] = {
        {200, 0.0, {40, 25, 60, 35}},   // the scan pipeline's clean-up
        {200, 0.0, {1, 1, 1, 1}},       // thin margins
        {300, 1.0, {80, 90, 45, 100}},  // deep margins within the one-inch depth
        {150, 0.5, {20, 30, 10, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, factor " + std::to_string(c.factor));
        const Page paper = makePaper(c.dpi * 4, c.dpi * 5, c.dpi);
        Page scanned = withMargins(paper, c.margins);
        if (c.factor == 0.0) {
            CleanBorderImage(scanned);
        } else {
            TNBCleanupBorderTransform t;
            t.setDepthFactor(c.factor);
            t.Apply(scanned);
        }
        EXPECT_TRUE(samePixels(scanned, paper));
    }
}

TEST(CleanupBorder, PageWithoutMarginIsUnchanged) {
    const Page paper = makePaper(800, 1000, 200);
    Page page = paper;
    CleanBorderImage(page);
    EXPECT_TRUE(samePixels(page, paper));
}

TEST(CleanupBorder, SpecksAndGapsAlongOneLine) {
    // 300 x 300 at 100 dpi with factor 1: the lines reach 100 pixels in.
    Page page(300, 300, PixelFormat::Bw1, 100, 100);
    fillRect(page, 0, 100, 10, 101);   // margin
    fillRect(page, 13, 100, 21, 101);  // more margin after a gap of 3
    fillRect(page, 60, 100, 71, 101);  // text after a gap of many
    fillRect(page, 0, 120, 10, 121);
    fillRect(page, 16, 120, 21, 121);  // after a gap of exactly 6: the paper has begun
    fillRect(page, 0, 150, 151, 151);  // text from the edge to beyond the line's depth
    TNBCleanupBorderTransform t;
    t.Apply(page);
    EXPECT_EQ(test::blackCountIn(page, 0, 100, 21, 101), 0) << "a short gap does not stop the line";
    EXPECT_EQ(test::blackCountIn(page, 60, 100, 71, 101), 11) << "text beyond six white pixels stays";
    EXPECT_EQ(test::blackCountIn(page, 0, 120, 10, 121), 0);
    EXPECT_EQ(test::blackCountIn(page, 16, 120, 21, 121), 5) << "six white pixels end the line";
    EXPECT_EQ(test::blackCountIn(page, 0, 150, 101, 151), 0) << "whitened up to the depth (column 100)";
    EXPECT_EQ(test::blackCountIn(page, 101, 150, 151, 151), 50) << "never beyond the line's length";
}

TEST(CleanupBorder, LinesStopAtTheirDepthOnAnAllBlackPage) {
    // 400 x 400 at 50 dpi, factor 1: depth 50 from each edge, narrowing towards the corners.
    Page page(400, 400, PixelFormat::Bw1, 50, 50);
    std::memset(page.data(), 0, page.stride() * 400);
    CleanupBorder(page, true, 1.0);
    const struct {
        int x, y;
        bool black;
    } probes[] = {
        {200, 50, false},  {200, 51, true},   // top strip: rows 0 .. 50
        {200, 350, false}, {200, 349, true},  // bottom strip: rows 399 down to 350
        {50, 200, false},  {51, 200, true},   // left: columns 0 .. 50
        {350, 200, false}, {349, 200, true},  // right: columns 399 down to 350
        {10, 10, false},   {60, 60, true},   {200, 200, true}, {395, 395, false},
    };
    for (const auto& p : probes) EXPECT_EQ(page.isBlack(p.x, p.y), p.black) << p.x << "," << p.y;
}

TEST(CleanupBorder, OtherFormatsAndTinyPagesAreSafe) {
    Page grey(50, 40, PixelFormat::Grey8, 200, 200);
    std::memset(grey.data(), 0, grey.stride() * 40);
    const Page before = grey;
    CleanBorderImage(grey);
    EXPECT_EQ(std::memcmp(grey.data(), before.data(), grey.stride() * 40), 0);

    const struct {
        int w, h, dpi;
    } sizes[] = {{1, 1, 200}, {1, 30, 200}, {30, 1, 200}, {7, 7, 0}, {20, 20, -300}, {2, 2, 65000}};
    for (const auto& s : sizes) {
        Page page(s.w, s.h, PixelFormat::Bw1, s.dpi, s.dpi);
        std::memset(page.data(), 0, page.stride() * static_cast<std::size_t>(s.h));
        CleanBorderImage(page);
        EXPECT_EQ(page.width(), s.w);
        EXPECT_EQ(page.height(), s.h);
    }
    Page empty;
    CleanBorderImage(empty);
}

TEST(CleanupBorder, ApplyOnDestLeavesTheSourceAlone) {
    const Page paper = makePaper(400, 500, 100);
    const Page scanned = withMargins(paper, {10, 10, 10, 10});
    TNBCleanupBorderTransform t;
    EXPECT_DOUBLE_EQ(t.DepthFactor(), 1.0);
    EXPECT_TRUE(t.FillWhite());
    Page out;
    t.ApplyOnDest(scanned, out);
    EXPECT_TRUE(samePixels(out, paper));
    EXPECT_FALSE(samePixels(scanned, paper));
}

}  // namespace
}  // namespace dokarscan::imaging
