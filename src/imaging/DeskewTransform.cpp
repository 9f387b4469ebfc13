#include "imaging/DeskewTransform.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "imaging/Bw1Rotation.h"

namespace dokarscan::imaging {

namespace {

static_assert(Page::kMaxSide < 65536, "row prefix counts are kept in 16 bits");

// How far the best spread must stand above the median spread of all shifts tried.
constexpr double kClearMaximum = 4.0;

// Set-pixel counts of arbitrary row segments in constant time: each measured row is kept
// as 64-bit words (leftmost pixel in the top bit) with the running count before each word.
class RowSegmentCounter {
public:
    RowSegmentCounter(const Page& page, int firstRow, int rows)
        : wordsPerRow_((static_cast<std::size_t>(page.width()) + 63) / 64 + 1),
          words_(wordsPerRow_ * static_cast<std::size_t>(rows), 0),
          before_(wordsPerRow_ * static_cast<std::size_t>(rows), 0) {
        const std::size_t bytes = (static_cast<std::size_t>(page.width()) + 7) / 8;
        for (int r = 0; r < rows; ++r) {
            const std::uint8_t* src = page.row(firstRow + r);
            std::uint64_t* w = &words_[static_cast<std::size_t>(r) * wordsPerRow_];
            for (std::size_t b = 0; b < bytes; ++b) w[b / 8] |= std::uint64_t(src[b]) << (56 - 8 * (b % 8));
            std::uint16_t* pre = &before_[static_cast<std::size_t>(r) * wordsPerRow_];
            unsigned running = 0;
            for (std::size_t k = 0; k < wordsPerRow_; ++k) {
                pre[k] = static_cast<std::uint16_t>(running);
                running += static_cast<unsigned>(std::popcount(w[k]));
            }
        }
    }

    // Set pixels among x .. x + m - 1 of measured row r (the segment lies inside the row).
    [[gnu::always_inline]] int count(int r, int x, int m) const {
        const std::size_t base = static_cast<std::size_t>(r) * wordsPerRow_;
        return upTo(base, x + m) - upTo(base, x);
    }

private:
    [[gnu::always_inline]] int upTo(std::size_t base, int bit) const {
        const std::size_t k = static_cast<std::size_t>(bit) >> 6;
        const std::uint64_t mask = ~(~std::uint64_t(0) >> (bit & 63));  // the bits before `bit`
        return before_[base + k] + std::popcount(words_[base + k] & mask);
    }

    std::size_t wordsPerRow_;
    std::vector<std::uint64_t> words_;
    std::vector<std::uint16_t> before_;
};

// Band sums of one shift s: the falling line of band i adds row t + j over the segment
// starting at m j, the rising line over the segment starting at W - m j - m (t = f i).
// Counting set bits dominates the measure, so the loop gets a clone for processors
// with a population-count instruction.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("popcnt", "default")))
#endif
void sumBands(const RowSegmentCounter& counter, int W, int s, int m, int f, int n, bool entry0Black,
              std::int64_t* falling, std::int64_t* rising) {
    for (int i = 0; i < n; ++i) {
        const int t = f * i;
        std::int64_t p = 0, q = 0;
        for (int j = 0; j <= s; ++j) {
            p += counter.count(t + j, m * j, m);
            q += counter.count(t + j, W - m * j - m, m);
        }
        falling[i] = entry0Black ? W - p : p;
        rising[i] = entry0Black ? W - q : q;
    }
}

// Sum of squared differences from the mean (integer mean, as the measure is defined).
std::int64_t spread(const std::vector<std::int64_t>& v, int n) {
    if (n <= 0) return 0;
    std::int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += v[static_cast<std::size_t>(i)];
    const std::int64_t mean = sum / n;
    std::int64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const std::int64_t d = v[static_cast<std::size_t>(i)] - mean;
        total += d * d;
    }
    return total;
}

}  // namespace

void TDeskewTransform::setMaxSkewAngle(double degrees) {
    if (std::isnan(degrees)) return;
    maxSkewAngle_ = std::clamp(std::fabs(degrees), 1.0, 45.0);
}

double TDeskewTransform::FindSkewAngle(const Page& page) const {
    if (page.format() != PixelFormat::Bw1 || page.empty()) return 0.0;
    const int W = page.width();
    const int H = page.height();

    const double maxRad = maxSkewAngle_ * std::numbers::pi / 180.0;
    const long long maxShift = std::llrint(std::sin(maxRad) * W);
    const long long tries = std::llrint(maxSkewAngle_ * 10.0);  // at least 10: the angle is 1..45
    long long step = tries > 0 ? maxShift / tries : 0;
    if (step == 0) step = 1;
    // Bands of half a millimetre.
    const int f = std::max<int>(2, static_cast<int>(std::llrint(page.dpiY() / 2.54 / 20.0)));

    const int firstRow = fastEstimation_ ? H / 4 : 0;
    const int rows = fastEstimation_ ? H / 2 : H;
    if (rows <= 0) return 0.0;

    // A usual page has black as palette entry 0 (set bits are white): its black count of a
    // band is taken as W - c. Any other palette counts set pixels as black.
    const auto& pal = page.palette();
    const bool entry0Black = pal.empty() || pal[0] == PaletteEntry{0, 0, 0};

    RowSegmentCounter counter(page, firstRow, rows);
    std::vector<std::int64_t> falling, rising, spreads;
    std::int64_t best = 0;
    long long shiftFound = 0;
    for (long long s = 0; s <= maxShift; s += step) {
        const int m = static_cast<int>(W / (s + 1));
        const long long bands = (rows - s) / f;
        const int n = bands > 0 ? static_cast<int>(bands) : 0;
        falling.assign(static_cast<std::size_t>(n), 0);
        rising.assign(static_cast<std::size_t>(n), 0);
        if (m > 0) sumBands(counter, W, static_cast<int>(s), m, f, n, entry0Black, falling.data(), rising.data());
        // Ties keep the earlier choice: smaller shifts first, the falling line first.
        const std::int64_t sp = spread(falling, n);
        if (sp > best) {
            best = sp;
            shiftFound = -s;
        }
        const std::int64_t sq = spread(rising, n);
        if (sq > best) {
            best = sq;
            shiftFound = s;
        }
        spreads.push_back(sp);
        spreads.push_back(sq);
    }

    // Text lines give one sharp maximum, several times the typical spread
    // (at least 6 times on text pages); a page of barcodes, a checkerboard or
    // rules give a flat curve whose largest value (below 2.5 times) says nothing
    // of a slant. Such a page is left as it is.
    const auto middle = spreads.begin() + static_cast<std::ptrdiff_t>(spreads.size() / 2);
    std::nth_element(spreads.begin(), middle, spreads.end());
    if (static_cast<double>(best) < kClearMaximum * static_cast<double>(*middle)) return 0.0;

    const double ratio = std::clamp(static_cast<double>(shiftFound) / W, -1.0, 1.0);
    const double degrees = std::asin(ratio) * 180.0 / std::numbers::pi;
    return std::nearbyint(degrees * 100.0) / 100.0;
}

void TDeskewTransform::ApplyOnDest(const Page& page, Page& destination) const {
    if (page.format() != PixelFormat::Bw1 || page.empty()) {
        destination = page;
        return;
    }
    const double angle = FindSkewAngle(page);
    destination = imageExpansion_ ? rotateBw1(page, angle) : rotateBw1KeepSize(page, angle);
}

void TDeskewTransform::Apply(Page& page) const {
    Page turned;
    ApplyOnDest(page, turned);
    page = std::move(turned);
}

void DeskewImage(Page& page) { TDeskewTransform().Apply(page); }

}  // namespace dokarscan::imaging
