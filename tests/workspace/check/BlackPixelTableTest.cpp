// The count of black pixels by blocks of rows and words against the count pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "imaging/Page.h"
#include "workspace/check/BlackPixelTable.h"

namespace dokarscan::workspace::test {
namespace {

// Clamps the rectangle to the page and tests each pixel, so a rectangle reaching past an edge
// counts only its on-page part, and one with right <= left or bottom <= top counts 0 because its
// loops never run.
std::int64_t countByPixel(const imaging::Page& page, int left, int top, int right, int bottom) {
    std::int64_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, page.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, page.width()); ++x) n += page.isBlack(x, y);
    return n;
}

TEST(BlackPixelTable, CountsEveryRectangleAsThePixelsDo) {
    // A width off the byte grid, black pixels at random and along every edge.
    imaging::Page page(203, 117, imaging::PixelFormat::Bw1);
    // A fixed seed makes the pattern, and so any failure, repeat from run to run.
    std::mt19937 random(7);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (random() % 3 == 0 || x == 0 || y == 0 || x == page.width() - 1 || y == page.height() - 1)
                page.setBlack(x, y, true);
    const BlackPixelTable table(page);
    const int w = page.width(), h = page.height();
    // Left and top are inclusive and right and bottom exclusive, as countByPixel reads them; each
    // name goes to SCOPED_TRACE so a failure shows which rectangle it was.
    const struct {
        const char* name;
        int left, top, right, bottom;
    } cases[] = {
        {"whole page", 0, 0, w, h},
        {"beyond every edge", -50, -50, w + 50, h + 50},
        {"one pixel at the origin", 0, 0, 1, 1},
        {"one pixel at the far corner", w - 1, h - 1, w, h},
        {"one pixel inside", 100, 60, 101, 61},
        {"empty: no width", 40, 10, 40, 90},
        {"empty: turned round", 90, 80, 10, 20},
        {"entirely off the page", w, 0, w + 10, h},
        {"left column", 0, 0, 1, h},
        {"bottom row", 0, h - 1, w, h},
        {"off the byte grid", 3, 5, 197, 111},
        {"one byte", 8, 0, 16, h},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.count(c.left, c.top, c.right, c.bottom), countByPixel(page, c.left, c.top, c.right, c.bottom));
    }
    // Column 101 is not on a byte boundary, so the two halves meet inside a byte, and their counts
    // must still add up to the whole page.
    EXPECT_EQ(table.count(0, 0, w, h), table.count(0, 0, 101, h) + table.count(101, 0, w, h));
}

TEST(BlackPixelTable, RandomRectanglesOnPagesOfEveryShapeCountAsThePixelsDo) {
    // Widths on and off the 32-pixel words, heights on and off the blocks of rows.
    std::mt19937 random(11);
    // 1x1 is the smallest page; 257 is one pixel past 8 words of 32, and 31 and 95 fall one pixel
    // short of a word boundary.
    for (const auto& [w, h] : {std::pair{32, 16}, std::pair{64, 48}, std::pair{95, 33}, std::pair{1, 1},
                               std::pair{31, 15}, std::pair{257, 161}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        imaging::Page page(w, h, imaging::PixelFormat::Bw1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (random() % 2 == 0) page.setBlack(x, y, true);
        const BlackPixelTable table(page);
        for (int i = 0; i < 400; ++i) {
            // Left runs from -1 to w and the width from 0 to w+1, so rectangles can start one
            // pixel off the page, run past the right or bottom edge, or be empty.
            const int left = static_cast<int>(random() % (w + 2)) - 1, top = static_cast<int>(random() % (h + 2)) - 1;
            const int right = left + static_cast<int>(random() % (w + 2)),
                      bottom = top + static_cast<int>(random() % (h + 2));
            // ASSERT ends the test at the first mismatch, and the streamed coordinates name the
            // failing rectangle.
            ASSERT_EQ(table.count(left, top, right, bottom), countByPixel(page, left, top, right, bottom))
                << left << "," << top << "," << right << "," << bottom;
        }
    }
}

TEST(BlackPixelTable, APageOfAnySizeGetsATableOfLittleMoreThanItself) {
    // 65000 * 2100 = 136,500,000 pixels, which is more than 2^27 = 134,217,728.
    const int w = 65000, h = 2100;  // over 2^27 pixels
    imaging::Page page(w, h, imaging::PixelFormat::Bw1);
    // The black pixels are the last 20 of the bottom row plus the origin, 21 in all.
    for (int x = 0; x < 20; ++x) page.setBlack(w - 1 - x, h - 1, true);
    page.setBlack(0, 0, true);
    const std::size_t pageBytes = page.stride() * static_cast<std::size_t>(h);
    const BlackPixelTable table(page);
    // The size a table takes can be computed from the width and height alone, without building it.
    EXPECT_EQ(table.bytes(), BlackPixelTable::bytesFor(w, h));
    // A sum a pixel would take 32 times the page.
    EXPECT_LT(BlackPixelTable(imaging::Page(4000, 3000, imaging::PixelFormat::Bw1)).bytes(), 2 * 500U * 3000U);
    // For w = 65000 the last term is 4 * (2031 + 1) * 2 = 16,256 bytes, on top of the page bytes
    // and a sixteenth of them.
    EXPECT_LE(table.bytes(), pageBytes + pageBytes / 16 + 4 * (w / 32 + 1) * 2);
    // Of the run from w-20 to w-1 on the last row, the rectangle keeps columns w-10 to w-1, which
    // is 10 pixels.
    EXPECT_EQ(table.count(w - 10, h - 5, w + 3, h), 10);
    EXPECT_EQ(table.count(0, 0, w, h), 21);
    // Columns 1 to w-21 skip the origin and stop just before the run at w-20, so no black pixel is
    // inside.
    EXPECT_EQ(table.count(1, 0, w - 20, h), 0);
}

}  // namespace
}  // namespace dokarscan::workspace::test
