#pragma once

#include <array>
#include <string_view>

namespace dokarscan::support {

struct PixelPoint {
    int x = 0;
    int y = 0;
};

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const PixelRect&) const = default;
};

// The four numbers of "left,top,right,bottom" (comma text, as below); throws
// as CmRectToPixels does.
std::array<long double, 4> CmRectNumbers(std::string_view text);

// Turns "left,top,right,bottom" in centimetres (comma text: unquoted blanks also
// separate items; "." is the decimal point) into pixels at `dpi`, rounding halves
// to even, and shifts it by `origin`. Throws ConversionError for an item that is
// not a number or a result outside int, and std::out_of_range when fewer than
// four items are given.
PixelRect CmRectToPixels(std::string_view text, int dpi, PixelPoint origin);

// The smaller of the two.
long double MinFloat(long double a, long double b);

}  // namespace dokarscan::support
