// The summed-area count of black pixels against the count pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "imaging/Page.h"
#include "workspace/check/BlackPixelTable.h"

namespace dokarscan::workspace::test {
namespace {

std::int64_t countByPixel(const imaging::Page& page, int left, int top, int right, int bottom) {
    std::int64_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, page.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, page.width()); ++x) n += page.isBlack(x, y);
    return n;
}

TEST(BlackPixelTable, CountsEveryRectangleAsThePixelsDo) {
    // A width off the byte grid, black pixels at random and along every edge.
    imaging::Page page(203, 117, imaging::PixelFormat::Bw1);
    std::mt19937 random(7);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (random() % 3 == 0 || x == 0 || y == 0 || x == page.width() - 1 || y == page.height() - 1)
                page.setBlack(x, y, true);
    const BlackPixelTable table(page);
    const int w = page.width(), h = page.height();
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
    EXPECT_EQ(table.count(0, 0, w, h), table.count(0, 0, 101, h) + table.count(101, 0, w, h));
}

TEST(BlackPixelTable, APageTooLargeForATableIsCountedPixelByPixel) {
    const int w = 65000, h = static_cast<int>(BlackPixelTable::kMaxTablePixels / w) + 1;
    imaging::Page page(w, h, imaging::PixelFormat::Bw1);
    for (int x = 0; x < 20; ++x) page.setBlack(w - 1 - x, h - 1, true);
    const BlackPixelTable table(page);
    EXPECT_LT(table.bytes(), page.stride() * static_cast<std::size_t>(h) + 1);
    EXPECT_EQ(table.count(w - 10, h - 5, w + 3, h), 10);
}

}  // namespace
}  // namespace dokarscan::workspace::test
