/*
 * Reckons the sizes of fitted and reduced pictures from page and box dimensions alone. FitIntoBox
 * gives the whole page's picture, and ReducedJpegScale and ReductionFactor pick the strongest
 * reduction whose rounded-up sides still cover it. RowReducedBytes turns that factor into a memory
 * size.
 */
#include "imaging/PictureSize.h"

#include <algorithm>
#include <cmath>

namespace dokarscan::imaging {

int SideAtDpi(int size, int from, int dpi) {
    // 1700 pixels taken from 200 to 300 dpi gives 2550.
    return std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(size) * dpi / from)));
}

BoxFit FitIntoBox(int width, int height, int boxWidth, int boxHeight) {
    BoxFit fit;
    // The tighter ratio wins: 2000 x 3000 in a 400 x 300 box gives min(0.2, 0.1), so 10 percent
    // and a 200 x 300 picture.
    fit.zoomPercent = 100.0f * std::min(static_cast<float>(boxWidth) / static_cast<float>(width),
                                        static_cast<float>(boxHeight) / static_cast<float>(height));
    fit.width = std::clamp(static_cast<int>(std::lround(width * fit.zoomPercent / 100.0f)), 1, boxWidth);
    fit.height = std::clamp(static_cast<int>(std::lround(height * fit.zoomPercent / 100.0f)), 1, boxHeight);
    return fit;
}

namespace {

// Whether a page of reduced sides still has a pixel for every pixel of the whole page's picture.
bool holdsPicture(int width, int height, int reducedWidth, int reducedHeight, const DecodeTarget& target) {
    const BoxFit whole = FitIntoBox(width, height, target.width, target.height);
    return reducedWidth >= whole.width && reducedHeight >= whole.height;
}

int roundedUp(long long side, long long num, long long denom) {
    // Ceiling of side * num / denom, worked in long long: 2001 * 1 / 8 gives 251.
    return static_cast<int>((side * num + denom - 1) / denom);
}

}  // namespace

int ReducedJpegScale(int width, int height, const DecodeTarget& target) {
    constexpr int kWhole = 8;
    if (target.width <= 0 || target.height <= 0 || width <= 0 || height <= 0) return kWhole;
    for (int n = 1; n < kWhole; ++n)
        if (holdsPicture(width, height, roundedUp(width, n, kWhole), roundedUp(height, n, kWhole), target)) return n;
    return kWhole;
}

int ReductionFactor(int width, int height, const DecodeTarget& target) {
    if (target.width <= 0 || target.height <= 0 || width <= 0 || height <= 0) return 1;
    const double ratio =
        std::max(static_cast<double>(width) / target.width, static_cast<double>(height) / target.height);
    // Starts at the whole part of the larger ratio and counts down. For the same page and box, k =
    // 10 gives 200 x 300, which holds the picture.
    for (int k = static_cast<int>(ratio); k > 1; --k)
        if (holdsPicture(width, height, roundedUp(width, 1, k), roundedUp(height, 1, k), target)) return k;
    return 1;
}

std::size_t RowReducedBytes(int width, int height, const DecodeTarget& target, std::size_t bandBytes) {
    const auto k = static_cast<std::size_t>(ReductionFactor(width, height, target));
    const auto side = [k](int v) { return (static_cast<std::size_t>(std::max(v, 1)) + k - 1) / k; };
    // Three bytes per reduced pixel: k 10 on 2000 x 3000 gives 200 * 300 * 3 = 180000, plus
    // bandBytes.
    return side(width) * side(height) * 3 + bandBytes;
}

// 300 dpi at scale 3 gives 112.5, which lround makes 113.
int ReducedDpi(int dpi, int scale) { return std::max(1, static_cast<int>(std::lround(dpi * scale / 8.0))); }

}  // namespace dokarscan::imaging
