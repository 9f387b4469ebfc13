/*
 * Checks the line remover on one-bit pages. Table-driven drawings go through RemoveLines both as
 * drawn and transposed, and then the single-row and single-column erasers are called directly.
 * Each case draws horizontal rules with fillRect and lists boxes that must end fully white or
 * fully black. The vertical run reuses the same boxes with their axes swapped. The erasers read
 * one page and write into another, which is why crossing rules can both go and why the source page
 * is checked to be unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "imaging/CleanupFixtures.h"
#include "imaging/LineRemoval.h"

namespace dokarscan::imaging {
namespace {

using test::blackCountIn;
using test::fillRect;

struct Box {
    int left, top, right, bottom;  // right and bottom excluded
};

// One drawing with the regions that must be gone (all white) and those that must stay
// (all black) after RemoveLines with the corner limit. Drawn as horizontal lines; the
// vertical form of each case is the transposed page.
struct LineCase {
    std::string name;
    // limit goes straight to RemoveLines; width and height are the page size before any
    // transposing.
    int width, height, limit;
    std::function<void(Page&)> draw;
    std::vector<Box> gone, kept;
};

// Swaps x with y so a box drawn on the horizontal page covers the same pixels on the transposed
// page, e.g. {100, 150, 200, 152} becomes {150, 100, 152, 200}.
Box transposed(Box b) { return {b.top, b.left, b.bottom, b.right}; }

std::vector<LineCase> lineCases() {
    // Across the three short-rule cases a lone 50-pixel rule stays at limits 0 and 20 and goes at
    // 25; the last two cases show a page of 15 rows is left as drawn while one of 16 rows loses
    // its 200-pixel rule.
    return {
        {"long rule with text touching it",
         400,
         300,
         0,
         [](Page& p) {
             fillRect(p, 100, 150, 200, 152);
             // Strokes run from row 138 to 164 through the rule at rows 150..151; only their ends,
             // 6 rows clear of the rule on each side, must stay, and the rows in between are not
             // checked.
             for (int x = 105; x < 200; x += 15) fillRect(p, x, 138, x + 3, 164);  // strokes through it
         },
         {{100, 150, 200, 152}},
         {{105, 138, 108, 144}, {105, 158, 108, 164}}},
        {"short free rule, limit 0",
         400,
         300,
         0,
         [](Page& p) { fillRect(p, 100, 150, 150, 152); },
         {},
         {{100, 150, 150, 152}}},
        {"short free rule, limit 20",
         400,
         300,
         20,
         [](Page& p) { fillRect(p, 100, 150, 150, 152); },
         {},
         {{100, 150, 150, 152}}},
        {"short free rule, limit 25",
         400,
         300,
         25,
         [](Page& p) { fillRect(p, 100, 150, 150, 152); },
         {{100, 150, 150, 152}},
         {}},
        {"top edge of an open box",
         400,
         300,
         0,
         [](Page& p) {
             fillRect(p, 100, 100, 150, 102);  // top edge, 50 wide
             // Only the side rows from 112 down must stay, so the 10 rows just under the removed
             // edge are left unchecked.
             fillRect(p, 100, 100, 102, 140);  // sides going down 40 rows, open at the bottom
             fillRect(p, 148, 100, 150, 140);
         },
         {{100, 100, 150, 102}},
         {{100, 112, 102, 140}, {148, 112, 150, 140}}},
        {"underline with letters touching",
         400,
         300,
         25,
         [](Page& p) {
             fillRect(p, 100, 150, 130, 152);
             // The letters end at row 150, where the 30-pixel underline starts; with limit 25 the
             // underline must stay, and so must the letter at column 114.
             for (int x : {104, 114, 122}) fillRect(p, x, 138, x + 3, 150);
         },
         {},
         {{100, 150, 130, 152}, {114, 138, 117, 150}}},
        {"crossing rules are judged on the page as it was",
         400,
         300,
         0,
         [](Page& p) {
             fillRect(p, 50, 150, 350, 152);
             // The vertical rule crosses the horizontal one at columns 200..201; both must go, so
             // neither may be judged after the other has been cut.
             fillRect(p, 200, 20, 202, 280);
         },
         {{50, 150, 350, 152}, {200, 20, 202, 280}},
         {}},
        {"rule running off the page edge",
         400,
         300,
         0,
         [](Page& p) {
             fillRect(p, 300, 150, 400, 152);
             // 15 pixels from column 385 to the right edge; the 100-pixel rule above reaches the
             // same edge and is removed.
             fillRect(p, 385, 220, 400, 222);  // too short when it reaches the edge
         },
         {{300, 150, 400, 152}},
         {{385, 220, 400, 222}}},
        {"15 rows: nothing is judged",
         400,
         15,
         0,
         [](Page& p) { fillRect(p, 100, 7, 300, 8); },
         {},
         {{100, 7, 300, 8}}},
        {"16 rows: the long rule goes",
         400,
         16,
         0,
         [](Page& p) { fillRect(p, 100, 7, 300, 8); },
         {{100, 7, 300, 8}},
         {}},
    };
}

TEST(RemoveLines, HorizontalAndVerticalCases) {
    for (const LineCase& c : lineCases()) {
        for (bool vertical : {false, true}) {
            // Names the case and the direction in any failure, so a failure of the vertical form
            // alone can be told apart.
            SCOPED_TRACE(c.name + (vertical ? " (vertical)" : " (horizontal)"));
            Page page(c.width, c.height, PixelFormat::Bw1, 200, 200);
            c.draw(page);
            // The drawing is always made on the horizontal page and turned afterwards, so both
            // directions see the same shapes.
            if (vertical) page = test::transposed(page);
            RemoveLines(page, c.limit);
            for (Box b : c.gone) {
                if (vertical) b = transposed(b);
                EXPECT_EQ(blackCountIn(page, b.left, b.top, b.right, b.bottom), 0)
                    << "line at " << b.left << "," << b.top << " should be gone";
            }
            for (Box b : c.kept) {
                if (vertical) b = transposed(b);
                // A kept box must be entirely black, so its expected count is its area, taken as
                // long long; e.g. {105, 138, 108, 144} gives 3 × 6 = 18.
                const long long area = static_cast<long long>(b.right - b.left) * (b.bottom - b.top);
                EXPECT_EQ(blackCountIn(page, b.left, b.top, b.right, b.bottom), area)
                    << "region at " << b.left << "," << b.top << " should stay";
            }
        }
    }
}

TEST(RemoveLines, OpenRunAtTheEndIsJudgedDifferentlyPerDirection) {
    // A 32-pixel rule reaching the right edge, crossed by strokes: a run still open at the
    // end of a row needs the isolation test and stays; the same rule turned to reach the
    // bottom edge is removed on its length alone.
    Page horizontal(300, 300, PixelFormat::Bw1, 200, 200);
    // The rule covers columns 268..299 on rows 150..151, 32 × 2 = 64 pixels, the count expected to
    // survive.
    fillRect(horizontal, 268, 150, 300, 152);
    // Two-pixel strokes every 6 columns from 272 cross the rule, so it touches other black.
    for (int x = 272; x < 300; x += 6) fillRect(horizontal, x, 138, x + 2, 164);
    // Erased pixels go into target while horizontal is only read.
    Page target = horizontal;
    EraseHorizontalLines(horizontal, target, 151, 0, 1, 299);
    EXPECT_EQ(blackCountIn(target, 268, 150, 300, 152), 64) << "open horizontal run needs isolation";

    const Page vertical = test::transposed(horizontal);
    Page vTarget = vertical;
    // Same index and ends as the row call, now on column 151 of the turned page.
    EraseVerticalLines(vertical, vTarget, 151, 0, 1, 299);
    EXPECT_EQ(blackCountIn(vTarget, 150, 268, 152, 300), 0) << "open vertical run goes on its length";
}

TEST(RemoveLines, SingleLineCallsAndOtherPages) {
    Page page(200, 100, PixelFormat::Bw1, 200, 200);
    fillRect(page, 20, 50, 180, 51);
    Page target = page;
    // Rows -1, 100 and 5000 and columns -3 and 200 all lie outside the 200 × 100 page.
    for (int y : {-1, 100, 5000}) EraseHorizontalLines(page, target, y, 0, 1, 199);
    for (int x : {-3, 200}) EraseVerticalLines(page, target, x, 0, 1, 99);
    EXPECT_TRUE(test::samePixels(page, target)) << "lines outside the page do nothing";

    EraseHorizontalLines(page, target, 50, 0, 199, 1);  // the ends may come in either order
    EXPECT_EQ(blackCountIn(target, 20, 50, 180, 51), 0);
    // 160 is the rule's length from column 20 to 180 on row 50.
    EXPECT_EQ(blackCountIn(page, 20, 50, 180, 51), 160) << "the page itself is only read";

    Page grey(50, 50, PixelFormat::Grey8, 200, 200);
    // A grey target is refused with invalid_argument even though the source is one-bit.
    EXPECT_THROW(EraseHorizontalLines(page, grey, 10, 0, 1, 49), std::invalid_argument);
    // Fills the grey page with 0, which counts as black, so an unchanged first byte shows
    // RemoveLines skipped it.
    std::memset(grey.data(), 0, grey.stride() * 50);
    RemoveLines(grey, 0);
    EXPECT_EQ(grey.data()[0], 0) << "grey pages are left alone";

    Page tiny(3, 3, PixelFormat::Bw1);
    // The 3 × 3 page and the default-constructed one only have to return; no pixels are checked.
    RemoveLines(tiny, 0);
    Page empty;
    RemoveLines(empty, 0);
}

}  // namespace
}  // namespace dokarscan::imaging
