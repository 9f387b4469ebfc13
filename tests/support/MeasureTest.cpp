/*
 * Tests turning a list of four centimetre values into a pixel rectangle at a given dpi, shifted by
 * an origin. They cover list syntax, round-half-to-even, parse errors, short lists and results
 * beyond int range.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/Measure.h"
#include "support/SupportError.h"

using namespace dokarscan::support;

TEST(CmRectToPixels, CentimetresToPixelsPlusOrigin) {
    EXPECT_EQ(CmRectToPixels("2.54,2.54,5.08,7.62", 200, {}), (PixelRect{200, 200, 400, 600}));
    // At 300 dpi, 1.27 cm is 150 px. The origin's x is added to left and right and its y to top
    // and bottom, giving 130 and 310.
    EXPECT_EQ(CmRectToPixels("0,1.27,2.54,0", 300, {10, -20}), (PixelRect{10, 130, 310, -20}));
    // Comma text: blanks separate as commas do, quotes hold an item.
    EXPECT_EQ(CmRectToPixels(" 2.54 \"2.54\",2.54   ,2.54,extra", 100, {}), (PixelRect{100, 100, 100, 100}));
    EXPECT_EQ(CmRectToPixels("\" 1.27 \",+2.54,-2.54,0.0", 100, {}), (PixelRect{50, 100, -100, 0}));
}

TEST(CmRectToPixels, HalvesRoundToEven) {
    // 1.27 cm is exactly half an inch, so these land on x.5 pixels.
    struct Case {
        int dpi;
        int want;
    } cases[] = {{1, 0}, {3, 2}, {5, 2}, {7, 4}, {9, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(CmRectToPixels("1.27,1.27,1.27,1.27", c.dpi, {}).left, c.want) << c.dpi;
        EXPECT_EQ(CmRectToPixels("-1.27,0,0,0", c.dpi, {}).left, -c.want) << c.dpi;
    }
}

TEST(CmRectToPixels, BadListsFail) {
    for (const char* bad :
         {"1,2,x,4", "1,2,,4", "1,2,3,4e", "nan,1,1,1", "1e999,1,1,1", "1,2,3,\"\"", "1,2,3,+-4", "1,2,3,\" \""})
        EXPECT_THROW(CmRectToPixels(bad, 200, {}), ConversionError) << bad;
    // Fewer than four items raise std::out_of_range, not ConversionError; semicolons do not
    // separate.
    for (const char* shortList : {"", "1,2,3", "1 2 3", "   ", "1;2;3;4"})
        EXPECT_THROW(CmRectToPixels(shortList, 200, {}), std::out_of_range) << shortList;
}

TEST(CmRectToPixels, AResultOutsideIntFailsInsteadOfWrapping) {
    // 2147483647 pixels at 1 dpi, then shifted by the origin.
    const std::string edge = "5454608463.38";
    EXPECT_THROW(CmRectToPixels("0,0," + edge + ",1", 1, {100, 0}), ConversionError);
    EXPECT_THROW(CmRectToPixels("-" + edge + ",0,1,1", 1, {-100, 0}), ConversionError);
    EXPECT_THROW(CmRectToPixels("0,0,1,1e12", 200, {}), ConversionError);
    // One pixel plus 2147483646 lands exactly on the int maximum and is still allowed.
    EXPECT_EQ(CmRectToPixels("0,0,2.54,2.54", 1, {2147483646, 0}).right, 2147483647);
}

TEST(MinFloat, TheSmaller) {
    EXPECT_EQ(MinFloat(1.5L, 2.5L), 1.5L);
    EXPECT_EQ(MinFloat(2.5L, -1.0L), -1.0L);
    EXPECT_EQ(MinFloat(3.0L, 3.0L), 3.0L);
}
