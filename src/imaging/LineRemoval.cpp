#include "imaging/LineRemoval.h"

#include <algorithm>
#include <stdexcept>

namespace dokarscan::imaging {

namespace {

// The page seen along a line: `along` runs with the line, `across` crosses it.
template <bool Vertical>
struct LineView {
    const Page& page;

    bool white(long long along, long long across) const {
        const long long x = Vertical ? across : along;
        const long long y = Vertical ? along : across;
        if (x <= 0 || y <= 0 || x >= page.width() || y >= page.height()) return true;
        return !page.isBlack(static_cast<int>(x), static_cast<int>(y));
    }
    long long length() const { return Vertical ? page.height() : page.width(); }
    long long breadth() const { return Vertical ? page.width() : page.height(); }
};

// A neighbour line (one of `count` lines from `line` + `dir` outward) white over a..b.
template <bool Vertical>
bool someLineWhite(const LineView<Vertical>& v, long long line, int dir, int count, long long a, long long b) {
    if (a > b) return true;
    for (int k = 1; k <= count; ++k) {
        bool clear = true;
        for (long long i = a; i <= b && clear; ++i) clear = v.white(i, line + dir * k);
        if (clear) return true;
    }
    return false;
}

template <bool Vertical>
bool isolated(const LineView<Vertical>& v, long long line, long long a, long long b) {
    return someLineWhite(v, line, -1, 7, a, b) && someLineWhite(v, line, +1, 7, a, b);
}

// Of the 25 lines beyond `line` in direction dir, how many are white over the 5 pixels
// centred on position `at`.
template <bool Vertical>
int freeLinesAtEnd(const LineView<Vertical>& v, long long line, int dir, long long at) {
    int free = 0;
    for (int k = 1; k <= 25; ++k) {
        bool clear = true;
        for (long long i = at - 2; i <= at + 2 && clear; ++i) clear = v.white(i, line + dir * k);
        free += clear;
    }
    return free;
}

template <bool Vertical>
bool endsJoined(const LineView<Vertical>& v, long long line, int limit, long long s, long long last) {
    for (int dir : {+1, -1})
        if (freeLinesAtEnd(v, line, dir, s) <= limit && freeLinesAtEnd(v, line, dir, last) <= limit) return true;
    return false;
}

// Paints a removed run white onto the target. The pen of the original drawing is `pen`
// pixels wide; its footprint here is a flat-ended band from `s` to `e` (both included)
// over the pen/2 lines before the line, the line itself and pen/2 - 1 lines after it.
template <bool Vertical>
void paintRun(Page& target, long long line, long long s, long long e, int pen) {
    const long long along0 = std::max<long long>(0, s);
    const long long along1 = std::min<long long>((Vertical ? target.height() : target.width()) - 1, e);
    const long long across0 = std::max<long long>(0, line - pen / 2);
    const long long across1 =
        std::min<long long>((Vertical ? target.width() : target.height()) - 1, line + pen / 2 - 1);
    for (long long c = across0; c <= across1; ++c)
        for (long long a = along0; a <= along1; ++a) {
            if (Vertical)
                target.setBlack(static_cast<int>(c), static_cast<int>(a), false);
            else
                target.setBlack(static_cast<int>(a), static_cast<int>(c), false);
        }
}

template <bool Vertical>
void eraseLines(const Page& page, Page& target, long long line, int limit, long long p1, long long p2) {
    if (page.format() != PixelFormat::Bw1 || target.format() != PixelFormat::Bw1)
        throw std::invalid_argument("line removal needs black-and-white pages");
    const LineView<Vertical> v{page};
    if (line < 0 || line >= v.breadth()) return;
    const int pen = Vertical ? 6 : 8;
    auto candidate = [&](long long a) { return !v.white(a, line - 1) || !v.white(a, line) || !v.white(a, line + 1); };

    const long long from = std::min(p1, p2) + 1;
    const long long to = std::max(p1, p2);
    bool inRun = false;
    long long s = 0;
    for (long long a = from; a <= to; ++a) {
        if (!inRun) {
            if (candidate(a)) {
                inRun = true;
                s = a;
            }
            continue;
        }
        if (candidate(a)) continue;
        const long long e = a;  // first pixel white in all three lines
        inRun = false;
        const long long length = e - s;
        bool remove = length > 90;
        if (!remove && length >= 26) remove = isolated(v, line, s + 10, e - 9) && endsJoined(v, line, limit, s, e - 1);
        if (remove) paintRun<Vertical>(target, line, s, e, pen);
    }
    if (inRun) {
        const long long length = to - s;
        if (length > 20 && (Vertical || isolated(v, line, s + 8, to - 7))) paintRun<Vertical>(target, line, s, to, pen);
    }
}

}  // namespace

void EraseHorizontalLines(const Page& page, Page& target, int y, int cornerLimit, int x1, int x2) {
    eraseLines<false>(page, target, y, cornerLimit, x1, x2);
}

void EraseVerticalLines(const Page& page, Page& target, int x, int cornerLimit, int y1, int y2) {
    eraseLines<true>(page, target, x, cornerLimit, y1, y2);
}

void RemoveLines(Page& page, int cornerLimit) {
    if (page.format() != PixelFormat::Bw1 || page.empty()) return;
    Page target = page;
    const int W = page.width();
    const int H = page.height();
    if (H >= 16)
        for (int y = 8; y <= H - 8; ++y) EraseHorizontalLines(page, target, y, cornerLimit, 1, W - 1);
    if (W >= 16)
        for (int x = 8; x <= W - 8; ++x) EraseVerticalLines(page, target, x, cornerLimit, 1, H - 1);
    page = std::move(target);
}

}  // namespace dokarscan::imaging
