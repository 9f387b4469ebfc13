#include "imaging/DeskewTransform.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "imaging/Bw1Rotation.h"

namespace dokarscan::imaging {

namespace {

static_assert(Page::kMaxSide < 65536, "row and column projections are kept in 16 bits");

constexpr int kChunk = 32;  // pixels per chunk of a row

// Black-pixel counts of the measured area along lanes (chunks of columns, or blocks of
// rows), a byte an entry, each lane with `pad` empty entries at both ends where a sheared
// line runs past the page.
class CountTable {
public:
    CountTable(int lanes, std::size_t stride, int pad)
        : lanes_(lanes), pad_(pad), stride_(stride), counts_(stride * static_cast<std::size_t>(lanes), 0) {}
    int lanes() const { return lanes_; }
    // Entries of lane l; index 0 is the first measured entry, -pad .. stride - pad - 1 are readable.
    const std::uint8_t* lane(int l) const { return counts_.data() + offset(l, 0); }
    std::uint8_t* lane(int l) { return counts_.data() + offset(l, 0); }
    std::uint8_t& at(int l, int i) { return counts_[offset(l, i)]; }
    // The dark scanner lid beyond a slanted sheet reaches the edges of the scan, which
    // would stand in the projections as level edges of their own: at entry i, the dark
    // lanes (dark(lane, count)) joined to either end are left out; the sheet's own edge stays.
    template <class Dark>
    void clearDarkEnds(int i, Dark dark) {
        int l = 0;
        for (; l < lanes_ && dark(l, at(l, i)); ++l) at(l, i) = 0;
        for (int e = lanes_ - 1; e > l && dark(e, at(e, i)); --e) at(e, i) = 0;
    }

private:
    std::size_t offset(int l, int i) const {
        return static_cast<std::size_t>(l) * stride_ + static_cast<std::size_t>(pad_ + i);
    }
    int lanes_, pad_;
    std::size_t stride_;
    std::vector<std::uint8_t> counts_;
};

// Black pixels in each 32-pixel chunk (lane) of every measured row (entry). A sheared
// line is followed chunk by chunk, one row step at a time.
CountTable rowChunkCounts(const Page& page, int firstRow, int rows, int pad, bool entry0Black) {
    const int W = page.width();
    const int chunks = (W + kChunk - 1) / kChunk;
    CountTable t(chunks, static_cast<std::size_t>(rows) + 2 * static_cast<std::size_t>(pad), pad);
    const std::size_t bytes = (static_cast<std::size_t>(W) + 7) / 8;
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* src = page.row(firstRow + r);
        for (int q = 0; q < chunks; ++q) {
            std::uint32_t word = 0;
            for (int k = 0; k < 4; ++k) {
                const std::size_t b = static_cast<std::size_t>(q) * 4 + static_cast<std::size_t>(k);
                word = word << 8 | (b < bytes ? src[b] : (entry0Black ? 0xFFu : 0u));
            }
            if (entry0Black) word = ~word;
            const int end = std::min(kChunk, W - q * kChunk);  // pixels of the page in this chunk
            if (end < kChunk) word &= ~(~std::uint32_t(0) >> end);
            t.at(q, r) = static_cast<std::uint8_t>(std::popcount(word));
        }
    }
    for (int r = 0; r < rows; ++r)
        t.clearDarkEnds(r, [&](int q, int count) { return count + 4 >= std::min(kChunk, W - q * kChunk); });
    return t;
}

// a / b rounded to the nearest integer, halves up (b > 0).
long long roundedRatio(long long a, long long b) {
    const long long n = 2 * a + b, d = 2 * b;
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// Sum of squared differences of the values from their (integer) mean.
template <class It>
std::int64_t squaredSpread(It first, It last) {
    const auto n = static_cast<std::int64_t>(last - first);
    if (n <= 0) return 0;
    std::int64_t sum = 0;
    for (It i = first; i != last; ++i) sum += *i;
    const std::int64_t mean = sum / n;
    std::int64_t total = 0;
    for (It i = first; i != last; ++i) {
        const std::int64_t d = static_cast<std::int64_t>(*i) - mean;
        total += d * d;
    }
    return total;
}

// The projections below are long runs of byte additions: they get a vectorised clone for
// processors with AVX2 (the build's own optimisation level does not vectorise them).
// Projection along lines that rise `shift` rows over the page width (negative: fall),
// summed in bands of f rows; the spread of the band sums per band. Every line that meets
// the measured rows counts (beyond them the page is taken as white), so that the rows at
// the top and bottom weigh alike at every shift.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
double
bandSpread(const CountTable& counts, int W, int rows, long long shift, int f, std::vector<std::uint16_t>& profile,
           std::vector<std::int64_t>& bands) {
    // Line j starts on row first + j at the left edge.
    const int first = static_cast<int>(std::min(0LL, shift));
    const int lines = rows + static_cast<int>(std::llabs(shift));
    profile.assign(static_cast<std::size_t>(lines), 0);
    for (int q = 0; q < counts.lanes(); ++q) {
        const long long middle = std::min<long long>(static_cast<long long>(q) * kChunk + kChunk / 2, W);
        const long long offset = roundedRatio(shift * middle, W);
        const std::uint8_t* __restrict src = counts.lane(q) + first - offset;
        std::uint16_t* __restrict dst = profile.data();
        for (int j = 0; j < lines; ++j) dst[j] = static_cast<std::uint16_t>(dst[j] + src[j]);
    }
    const int n = lines / f;
    if (n < 2) return 0;
    bands.assign(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        std::int64_t b = 0;
        for (int r = 0; r < f; ++r) b += profile[static_cast<std::size_t>(i) * f + r];
        bands[static_cast<std::size_t>(i)] = b;
    }
    return static_cast<double>(squaredSpread(bands.begin(), bands.end())) / n;
}

// The spread of a projection for each shift tried.
class SpreadCurve {
public:
    void add(long long shift, double spread) { points_.push_back({shift, spread}); }
    bool empty() const { return points_.empty(); }
    // The shift of the largest spread; ties keep the smaller shift, then the falling line.
    long long best() const {
        const Point* top = nullptr;
        for (const Point& p : points_)
            if (!top || p.spread > top->spread ||
                (p.spread == top->spread && (std::llabs(p.shift) < std::llabs(top->shift) ||
                                             (std::llabs(p.shift) == std::llabs(top->shift) && p.shift < top->shift))))
                top = &p;
        return top ? top->shift : 0;
    }
    double at(long long shift) const {
        for (const Point& p : points_)
            if (p.shift == shift) return p.spread;
        return 0;
    }
    // How far the maximum at `shift` stands above the rest of the curve: the part of the
    // curve's range between its largest value beyond `window` shifts of the maximum and the
    // maximum. Text lines or straight edges give one narrow peak (near 1); a page whose
    // projections barely change with the slant gives a flat or ragged curve (near 0).
    double prominence(long long shift, double window) const {
        double top = at(shift), low = top, beyond = -1;
        for (const Point& p : points_) {
            low = std::min(low, p.spread);
            if (std::fabs(static_cast<double>(p.shift - shift)) > window) beyond = std::max(beyond, p.spread);
        }
        if (top <= low) return 0;
        if (beyond < 0) return 1;
        return (top - std::max(beyond, low)) / (top - low);
    }

private:
    struct Point {
        long long shift;
        double spread;
    };
    std::vector<Point> points_;
};

// Black pixels per column (entry) in each block of g measured rows (lane), with `pad`
// empty columns on both sides, summed eight columns at a time from a table.
CountTable columnBlockCounts(const Page& page, int firstRow, int rows, int g, int pad, bool entry0Black) {
    static const auto spreadBits = [] {
        std::array<std::uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b & (0x80 >> i)) t[static_cast<std::size_t>(b)] |= std::uint64_t(1) << (8 * i);
        return t;
    }();
    const int W = page.width();
    const int blocks = rows / g;
    const std::size_t bytes = (static_cast<std::size_t>(W) + 7) / 8;
    CountTable t(blocks, (static_cast<std::size_t>(pad) * 2 + bytes * 8 + 7) / 8 * 8, pad);
    const auto tailMask = static_cast<std::uint8_t>(W & 7 ? 0xFF << (8 - (W & 7)) : 0xFF);
    std::vector<std::uint64_t> acc(bytes);
    for (int k = 0; k < blocks; ++k) {
        std::fill(acc.begin(), acc.end(), 0);
        for (int r = 0; r < g; ++r) {
            const std::uint8_t* src = page.row(firstRow + k * g + r);
            for (std::size_t b = 0; b < bytes; ++b) {
                auto black = static_cast<std::uint8_t>(entry0Black ? ~src[b] : src[b]);
                if (b + 1 == bytes) black &= tailMask;
                acc[b] += spreadBits[black];
            }
        }
        // Byte i of each word is its column i, leftmost first.
        std::uint8_t* c = t.lane(k);
        for (std::size_t b = 0; b < bytes; ++b)
            for (int i = 0; i < 8; ++i)
                c[b * 8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(acc[b] >> (8 * i));
    }
    for (int x = 0; x < W; ++x) t.clearDarkEnds(x, [&](int, int count) { return count + 1 >= g; });
    return t;
}

// Projection along lines that drift `shift` columns to the right over the measured rows
// (negative: to the left), one value per column; the spread per column. Every line that
// meets the page counts.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default"), optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
double
columnSpread(const CountTable& counts, int W, int g, long long shift, std::vector<std::uint16_t>& profile) {
    // Line j starts on column first + j at the top.
    const int first = static_cast<int>(std::min(0LL, -shift));
    const int lines = W + static_cast<int>(std::llabs(shift));
    profile.assign(static_cast<std::size_t>(lines), 0);
    const long long rows = static_cast<long long>(counts.lanes()) * g;
    for (int k = 0; k < counts.lanes(); ++k) {
        const long long offset = roundedRatio(shift * (static_cast<long long>(k) * g + g / 2), rows);
        const std::uint8_t* __restrict src = counts.lane(k) + first + offset;
        std::uint16_t* __restrict dst = profile.data();
        for (int j = 0; j < lines; ++j) dst[j] = static_cast<std::uint16_t>(dst[j] + src[j]);
    }
    return static_cast<double>(squaredSpread(profile.begin(), profile.end())) / lines;
}

// The largest spread of a curve tried every `step` shifts, refined to the single shift
// between its neighbours.
template <class Spread>
long long refinedBest(const SpreadCurve& curve, long long step, long long maxShift, Spread spreadOf) {
    const long long coarse = curve.best();
    long long best = coarse;
    double top = curve.at(coarse);
    for (long long s = std::max(-maxShift, coarse - step + 1); s <= std::min(maxShift, coarse + step - 1); ++s) {
        if (s == coarse) continue;
        const double v = spreadOf(s);
        if (v > top || (v == top && std::llabs(s) < std::llabs(best))) {
            top = v;
            best = s;
        }
    }
    return best;
}

// Peaks at least this prominent are taken as a measure of the slant. Text lines stand
// out at 0.4 and more (sparse forms the least); the flat curves of barcode-only pages and
// checkerboards stay below 0.3. Column projections of bars, rules and frames are taken
// only from a clearer peak, as a checkerboard's columns give false ones up to 0.41.
constexpr double kClearLinePeak = 0.35;
constexpr double kClearEdgePeak = 0.45;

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
    const long long tries = std::llrint(maxSkewAngle_ * 10.0);  // at least 10: the angle is 1..45
    // Bands of half a millimetre.
    const int f = std::max<int>(2, static_cast<int>(std::llrint(page.dpiY() / 2.54 / 20.0)));

    const int firstRow = fastEstimation_ ? H / 4 : 0;
    const int rows = fastEstimation_ ? H / 2 : H;
    if (rows <= 0) return 0.0;

    // A usual page has black as palette entry 0 (set bits are white). Any other palette
    // counts set pixels as black.
    const auto& pal = page.palette();
    const bool entry0Black = pal.empty() || pal[0] == PaletteEntry{0, 0, 0};

    // Text lines: projections along lines rising or falling up to the largest angle over
    // the page width, in bands of f rows; the shift whose band sums vary most follows them.
    const long long maxShift = std::min<long long>(std::llrint(std::sin(maxRad) * W), rows - 1);
    long long step = maxShift / tries;
    if (step == 0) step = 1;
    std::vector<std::uint16_t> profile;
    std::vector<std::int64_t> bands;
    const CountTable rowCounts = rowChunkCounts(page, firstRow, rows, static_cast<int>(maxShift) + 1, entry0Black);
    auto lineSpread = [&](long long s) { return bandSpread(rowCounts, W, rows, s, f, profile, bands); };
    SpreadCurve lines;
    for (long long s = 0; s <= maxShift; s += step) {
        lines.add(-s, lineSpread(-s));
        if (s > 0) lines.add(s, lineSpread(s));
    }
    const double degree = std::sin(std::numbers::pi / 180.0);
    const long long lineBest = lines.best();
    const double linePeak = lines.prominence(lineBest, degree * W);

    double ratio = 0;
    if (linePeak >= kClearLinePeak) {
        ratio = static_cast<double>(refinedBest(lines, step, maxShift, lineSpread)) / W;
    } else {
        // No text lines to follow: take the slant of what stands straight on the page, the
        // bars of barcodes, rules and frames, from projections along near-vertical lines.
        const long long maxDrift = std::min<long long>(std::llrint(std::sin(maxRad) * rows), W - 1);
        long long driftStep = maxDrift / tries;
        if (driftStep == 0) driftStep = 1;
        const int g = std::min(2 * f, 255);
        const CountTable columnCounts =
            columnBlockCounts(page, firstRow, rows, g, static_cast<int>(maxDrift) + 1, entry0Black);
        if (columnCounts.lanes() < 2) return 0.0;
        auto edgeSpread = [&](long long s) { return columnSpread(columnCounts, W, g, s, profile); };
        // Edge peaks are wide (short bars): every second shift tried first, then the
        // ones beside the best.
        SpreadCurve edges;
        for (long long s = 0; s <= maxDrift; s += 2 * driftStep) {
            edges.add(-s, edgeSpread(-s));
            if (s > 0) edges.add(s, edgeSpread(s));
        }
        const long long coarseBest = edges.best();
        const double edgePeak = edges.prominence(coarseBest, 2 * degree * rows);
        if (edgePeak < kClearEdgePeak) return 0.0;
        for (long long s : {coarseBest - driftStep, coarseBest + driftStep})
            if (std::llabs(s) <= maxDrift) edges.add(s, edgeSpread(s));
        // Lines drifting right going down stand on text lines rising to the right.
        const long long measuredRows = static_cast<long long>(columnCounts.lanes()) * g;
        ratio = static_cast<double>(refinedBest(edges, driftStep, maxDrift, edgeSpread)) / measuredRows;
    }
    const double degrees = std::asin(std::clamp(ratio, -1.0, 1.0)) * 180.0 / std::numbers::pi;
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
