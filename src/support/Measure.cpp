/*
 * Parses a comma-text rectangle in centimetres into four long doubles and turns each into pixels
 * at a given dpi, shifted by an origin. CmRectNumbers cuts the text at the first NUL, needs at
 * least four items and ignores any beyond the fourth. Each number passes through number(),
 * toPixels() and the origin shift, and each of these steps checks its range and throws
 * ConversionError on failure.
 */
#include "support/Measure.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/CommaText.h"
#include "support/SupportError.h"

namespace dokarscan::support {

namespace {

long double number(const std::string& item) {
    // Blanks around the number (inside quotes) and a leading "+" are allowed.
    std::size_t b = item.find_first_not_of(' ');
    std::size_t e = item.find_last_not_of(' ');
    std::string_view t = b == std::string::npos ? std::string_view() : std::string_view(item).substr(b, e - b + 1);
    // from_chars refuses a leading "+", so it is removed here. "+-1" keeps its "+" and so still
    // fails.
    if (t.size() > 1 && t[0] == '+' && t[1] != '-') t.remove_prefix(1);
    long double v = 0;
    const char* end = t.data() + t.size();
    // from_chars reads "." as the decimal point whatever the locale. ptr must reach the end, so
    // "1.5cm" is refused, and isfinite refuses "inf" and "nan".
    auto [ptr, ec] = std::from_chars(t.data(), end, v);
    if (t.empty() || ec != std::errc() || ptr != end || !std::isfinite(v))
        throw ConversionError("'" + item + "' is not a valid floating point value");
    return v;
}

int toPixels(long double cm, int dpi) {
    // Example: 2.54 cm at 300 dpi gives 300, and 0.5 cm at 127 dpi gives 25.
    long double px = cm / 2.54L * dpi;
    // nearbyint rounds halves to even in the default rounding mode.
    long double r = std::nearbyintl(px);
    // The range is checked on the long double before the cast, because converting an out-of-range
    // floating value to int is undefined.
    if (r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max())
        throw ConversionError("the value " + std::to_string(static_cast<double>(cm)) + " cm is out of range");
    return static_cast<int>(r);
}

}  // namespace

std::array<long double, 4> CmRectNumbers(std::string_view text) {
    // A NUL ends the text.
    std::vector<std::string> items = SplitCommaText(text.substr(0, text.find('\0')));
    if (items.size() < 4) throw std::out_of_range("List index out of bounds (" + std::to_string(items.size()) + ")");
    return {number(items[0]), number(items[1]), number(items[2]), number(items[3])};
}

PixelRect CmRectToPixels(std::string_view text, int dpi, PixelPoint origin) {
    const std::array<long double, 4> cm = CmRectNumbers(text);
    // The shift by the origin must not leave int either.
    auto shifted = [](long double value, int dpi, int by) {
        // Widened to long long so that adding the origin cannot overflow before the check.
        const long long v = static_cast<long long>(toPixels(value, dpi)) + by;
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            throw ConversionError("the value " + std::to_string(static_cast<double>(value)) + " cm is out of range");
        return static_cast<int>(v);
    };
    PixelRect r;
    r.left = shifted(cm[0], dpi, origin.x);
    r.top = shifted(cm[1], dpi, origin.y);
    r.right = shifted(cm[2], dpi, origin.x);
    r.bottom = shifted(cm[3], dpi, origin.y);
    return r;
}

// Returns a unless b is strictly smaller, so a NaN in either argument yields a.
long double MinFloat(long double a, long double b) { return b < a ? b : a; }

}  // namespace dokarscan::support
