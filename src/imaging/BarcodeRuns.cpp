#include "imaging/BarcodeRuns.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace dokarscan::imaging {
namespace {

// Shared walk: `black(i)` judges pixel i of the line; i runs from `from` to `to`.
template <typename Black>
int walkRuns(int from, int to, RunArray& bars, RunArray& spaces, Black black) {
    int last = -1;  // index of the last bar begun
    bool inBar = false;
    int run = 0;
    for (int i = from; i <= to; ++i) {
        if (black(i)) {
            if (!inBar) {
                if (last + 1 >= kMaxRuns) break;
                if (last >= 0) spaces[static_cast<std::size_t>(last)] = static_cast<std::uint16_t>(run);
                ++last;
                inBar = true;
                run = 0;
            }
        } else if (inBar) {
            bars[static_cast<std::size_t>(last)] = static_cast<std::uint16_t>(run);
            inBar = false;
            run = 0;
        }
        ++run;
    }
    return std::max(last, 0);
}

// Edges of a line of pixels from..to: `count(i)` is the number of black pixels
// (out of `lines`) across the line at pixel i, `isBar(i)` whether that is more
// than half. An edge lies where the count crosses one half, linearly between
// the centres of the two pixels either side.
template <typename Count, typename IsBar>
int lineEdges(int from, int to, int lines, Count count, IsBar isBar, std::vector<double>& edges) {
    edges.clear();
    bool inBar = false;
    for (int i = from; i <= to; ++i) {
        if (isBar(i) == inBar) continue;
        double x = i;
        if (i > from) {
            const double a = count(i - 1), b = count(i);
            x += (a - lines / 2.0) / (a - b) - 0.5;
        }
        edges.push_back(x);
        inBar = !inBar;
    }
    if (inBar) edges.pop_back();
    return static_cast<int>(edges.size());
}

}  // namespace

bool PixelVote5Rows(const Page& page, int x, int row) {
    if (x < 0 || x >= page.width()) return true;
    int black = 0;
    for (int y = std::max(row - 2, 0); y <= std::min(row + 2, page.height() - 1); ++y) black += page.isBlack(x, y);
    return black <= 1;
}

bool PixelVote5Columns(const Page& page, int column, int y) {
    if (y < 0 || y >= page.height()) return true;
    int black = 0;
    for (int x = std::max(column - 2, 0); x <= std::min(column + 2, page.width() - 1); ++x) black += page.isBlack(x, y);
    return black <= 2;
}

int RowRunLengths(const Page& page, int row, int fromX, int toX, RunArray& bars, RunArray& spaces) {
    bars.fill(0);
    spaces.fill(0);
    if (row < 0 || row >= page.height() || page.format() != PixelFormat::Bw1) return 0;
    int lo = std::max(std::min(fromX, toX), 0);
    int hi = std::min(std::max(fromX, toX), page.width() - 1);
    if (lo > hi) return 0;

    // The vote over five rows, computed a byte at a time: black where at least
    // two of the five rows are black.
    const int firstByte = lo >> 3, lastByte = hi >> 3;
    std::array<const std::uint8_t*, 5> rows{};
    int used = 0;
    for (int y = row - 2; y <= row + 2; ++y)
        if (y >= 0 && y < page.height()) rows[static_cast<std::size_t>(used++)] = page.row(y);
    static thread_local std::vector<std::uint8_t> voted;
    voted.assign(static_cast<std::size_t>(lastByte) - static_cast<std::size_t>(firstByte) + 1, 0);
    for (int b = firstByte; b <= lastByte; ++b) {
        std::uint8_t once = 0, twice = 0;
        for (int k = 0; k < used; ++k) {
            auto black = static_cast<std::uint8_t>(~rows[static_cast<std::size_t>(k)][b]);
            twice |= once & black;
            once |= black;
        }
        voted[static_cast<std::size_t>(b - firstByte)] = twice;
    }
    return walkRuns(lo, hi, bars, spaces, [&](int x) {
        return (voted[static_cast<std::size_t>((x >> 3) - firstByte)] & (0x80 >> (x & 7))) != 0;
    });
}

int ColumnRunLengths(const Page& page, int column, int fromY, int toY, RunArray& bars, RunArray& spaces) {
    bars.fill(0);
    spaces.fill(0);
    if (column < 0 || column >= page.width() || page.format() != PixelFormat::Bw1) return 0;
    int lo = std::max(std::min(fromY, toY), 0);
    int hi = std::min(std::max(fromY, toY), page.height() - 1);
    if (lo > hi) return 0;
    return walkRuns(lo, hi, bars, spaces, [&](int y) { return !PixelVote5Columns(page, column, y); });
}

int RowEdges(const Page& page, int row, int fromX, int toX, int half, std::vector<double>& edges) {
    edges.clear();
    if (row < 0 || row >= page.height() || page.format() != PixelFormat::Bw1 || half < 0) return 0;
    const int lo = std::max(std::min(fromX, toX), 0);
    const int hi = std::min(std::max(fromX, toX), page.width() - 1);
    if (lo > hi) return 0;
    static thread_local std::vector<const std::uint8_t*> rows;
    rows.clear();
    for (int y = std::max(row - half, 0); y <= std::min(row + half, page.height() - 1); ++y)
        rows.push_back(page.row(y));
    const int lines = static_cast<int>(rows.size());

    // Which pixels are black in more than half of the lines, a byte at a time:
    // the count of each bit position added up in three bit planes.
    const int firstByte = lo >> 3, lastByte = hi >> 3;
    static thread_local std::vector<std::uint8_t> bar;
    bar.assign(static_cast<std::size_t>(lastByte) - static_cast<std::size_t>(firstByte) + 1, 0);
    const int need = lines / 2 + 1;
    for (int b = firstByte; b <= lastByte; ++b) {
        unsigned c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (const auto* pixels : rows) {
            const unsigned black = static_cast<std::uint8_t>(~pixels[b]);
            const unsigned carry0 = c0 & black;
            c0 ^= black;
            const unsigned carry1 = c1 & carry0;
            c1 ^= carry0;
            c3 |= c2 & carry1;
            c2 ^= carry1;
        }
        // At least `need` of the lines: compare the planes with the number.
        unsigned atLeast = 0, equal = 0xFF;
        const unsigned planes[4] = {c0, c1, c2, c3};
        for (int bit = 3; bit >= 0; --bit) {
            const unsigned wanted = (need >> bit & 1) ? 0xFF : 0;
            atLeast |= equal & planes[bit] & ~wanted;
            equal &= ~(planes[bit] ^ wanted);
        }
        bar[static_cast<std::size_t>(b - firstByte)] = static_cast<std::uint8_t>(atLeast | equal);
    }
    auto count = [&](int x) {
        int black = 0;
        for (const auto* pixels : rows) black += !(pixels[x >> 3] & (0x80 >> (x & 7)));
        return black;
    };
    auto isBar = [&](int x) { return (bar[static_cast<std::size_t>((x >> 3) - firstByte)] & (0x80 >> (x & 7))) != 0; };
    return lineEdges(lo, hi, lines, count, isBar, edges);
}

int ColumnEdges(const Page& page, int column, int fromY, int toY, int half, std::vector<double>& edges) {
    edges.clear();
    if (column < 0 || column >= page.width() || page.format() != PixelFormat::Bw1 || half < 0 || half > 3) return 0;
    const int lo = std::max(std::min(fromY, toY), 0);
    const int hi = std::min(std::max(fromY, toY), page.height() - 1);
    if (lo > hi) return 0;
    const int left = std::max(column - half, 0), right = std::min(column + half, page.width() - 1);
    const int lines = right - left + 1;
    // The columns as bits of a 16-bit window from the byte that holds the first.
    const int firstByte = left >> 3;
    const bool twoBytes = (right >> 3) != firstByte;
    const unsigned mask = ((1u << lines) - 1) << (15 - (right - 8 * firstByte));
    auto count = [&](int y) {
        const std::uint8_t* pixels = page.row(y);
        const unsigned window = pixels[firstByte] << 8 | (twoBytes ? pixels[firstByte + 1] : 0u);
        return std::popcount(~window & mask);
    };
    auto isBar = [&](int y) { return 2 * count(y) > lines; };
    return lineEdges(lo, hi, lines, count, isBar, edges);
}

void ReverseRuns(RunArray& runs, int r) {
    if (r < 0) return;
    int last = std::min(r, kMaxRuns - 1);
    int kept = 0;
    for (int i = 0; i <= last; ++i)
        if (runs[static_cast<std::size_t>(i)] != 0)
            runs[static_cast<std::size_t>(kept++)] = runs[static_cast<std::size_t>(i)];
    std::reverse(runs.begin(), runs.begin() + kept);
    std::fill(runs.begin() + kept, runs.begin() + last + 1, 0);
}

}  // namespace dokarscan::imaging
