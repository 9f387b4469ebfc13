#include "imaging/BarcodesFinder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace dokarscan::imaging {
namespace {

constexpr int kBand = 10;

// A line of the band as bits, first column in the top bit of word 0:
// 1 where the column (or row) is a space, 0 where all band pixels are black.
class BandBits {
public:
    void reset(int length) {
        length_ = length;
        words_.assign(static_cast<std::size_t>((length + 63) / 64), 0);
    }
    std::uint64_t* words() { return words_.data(); }
    void setSpace(int i) { words_[static_cast<std::size_t>(i >> 6)] |= std::uint64_t(1) << (63 - (i & 63)); }
    bool space(int i) const { return (words_[static_cast<std::size_t>(i >> 6)] >> (63 - (i & 63))) & 1; }
    int length() const { return length_; }

    // First position at or after `pos` whose kind differs from `space`.
    int runEnd(int pos, bool isSpace) const {
        while (pos < length_) {
            std::uint64_t w = words_[static_cast<std::size_t>(pos >> 6)];
            if (isSpace) w = ~w;
            w &= ~std::uint64_t(0) >> (pos & 63);
            if (w) return std::min(length_, (pos & ~63) + std::countl_zero(w));
            pos = (pos & ~63) + 64;
        }
        return length_;
    }

private:
    int length_ = 0;
    std::vector<std::uint64_t> words_;
};

// A symbol's own quiet zone is 10 modules; a blank narrower than that between
// two stretches may be a wide space inside one symbol.
constexpr int kQuietModules = 10;
constexpr int kLeastModule = 2;

// Walks the runs of one band and reports each stretch between two quiet zones
// that holds enough bars and spaces and is wide enough. Neighbouring stretches
// whose separating blank is narrower than 10 of their modules are also
// reported joined (`joined`). Returns true when a stretch was found.
template <typename Found, typename Joined>
bool scanBand(const BandBits& bits, int quiet, double minWidth, double dpi, Found found, Joined joined) {
    bool started = false, hit = false;
    int last = 0, bars = 0, spaces = 0;
    int narrowestBar = 0, narrowestSpace = 0;
    // The chain of stretches joined so far: its first column and its content.
    int chainLast = 0, chainBars = 0, chainSpaces = 0, chainLinks = 0;
    auto passes = [&](int left, int right, int b, int s) {
        int n = right - left;
        return n / 4 < b && n / 4 < s && n / dpi > minWidth;
    };
    for (int pos = 0; pos < bits.length();) {
        bool isSpace = bits.space(pos);
        int end = bits.runEnd(pos, isSpace);
        int length = end - pos;
        if (isSpace && length >= quiet) {
            if (started) {
                if (passes(last, pos, bars, spaces)) {
                    found(last, pos);
                    hit = true;
                }
                chainBars += bars;
                chainSpaces += spaces;
                // Joined stretches do not count as a hit: the bands, and so the
                // regions, stay as the search without them finds them.
                if (chainLinks > 0 && passes(chainLast, pos, chainBars, chainSpaces)) joined(chainLast, pos);
                // The module of a stretch: its narrowest bar or space, whichever is wider
                // (noise splits spaces, ink spread thins them), and at least 2 pixels:
                // a noise dot in a bar leaves a column of one pixel on either side, and
                // below 2 pixels a module 10 of them are less than 20 pixels anyway.
                int module = std::max({narrowestBar, narrowestSpace, kLeastModule});
                if (bars > 0 && length < kQuietModules * module) {
                    chainSpaces += length;
                    ++chainLinks;
                } else {
                    chainLast = end - 1;
                    chainBars = chainSpaces = chainLinks = 0;
                }
            } else {
                chainLast = end - 1;
            }
            started = true;
            last = end - 1;
            bars = spaces = 0;
            narrowestBar = narrowestSpace = 0;
        } else if (started) {
            (isSpace ? spaces : bars) += length;
            int& narrowest = isSpace ? narrowestSpace : narrowestBar;
            if (narrowest == 0 || length < narrowest) narrowest = length;
        }
        pos = end;
    }
    return hit;
}

void requireMonochrome(const Page& page) {
    if (page.format() != PixelFormat::Bw1) throw std::runtime_error("No monochrome image !");
}

int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

bool TBarcodesFinder::FindHorizontal(const Page& page, double minWidthInches) {
    requireMonochrome(page);
    rects_.clear();
    joined_.clear();
    const int quiet = roundHalfEven(page.dpiX() * MinQuietZoneH);
    const int step = FineStep ? 1 : std::max(1, roundHalfEven(page.dpiY() * 0.025));
    const int width = page.width();
    const std::size_t stride = page.stride();
    const std::size_t words = (stride + 7) / 8;

    BandBits bits;
    bits.reset(width);
    std::vector<std::uint64_t> band(words);
    for (int y = 0; y < page.height() - 11;) {
        // A column is a space when any of the band's rows is white there.
        std::fill(band.begin(), band.end(), 0);
        for (int k = 0; k < kBand; ++k) {
            const std::uint8_t* row = page.row(y + k);
            for (std::size_t w = 0; w < words; ++w) {
                std::uint64_t v = 0;
                std::memcpy(&v, row + w * 8, std::min<std::size_t>(8, stride - w * 8));
                band[w] |= v;
            }
        }
        std::uint64_t* out = bits.words();
        for (std::size_t w = 0; w * 64 < static_cast<std::size_t>(width); ++w) {
            std::uint64_t v = band[w];
            if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
            out[w] = v;
        }
        bool hit = scanBand(
            bits, quiet, minWidthInches, page.dpiX(),
            [&](int left, int right) {
                AddRect({left, y, right, y + kBand});
            },
            [&](int left, int right) {
                addJoined({left, y, right, y + kBand}, true);
            });
        y += hit ? step : kBand;
    }
    return Count() > 0;
}

bool TBarcodesFinder::FindVertical(const Page& page, double minWidthInches) {
    requireMonochrome(page);
    rects_.clear();
    joined_.clear();
    const int quiet = roundHalfEven(page.dpiY() * MinQuietZoneV);
    const int step = FineStep ? 1 : std::max(1, roundHalfEven(page.dpiX() * 0.025));
    const int height = page.height();
    const std::size_t stride = page.stride();

    BandBits bits;
    for (int x = 0; x < page.width() - 11;) {
        // A row is a space when any of the band's ten pixels is white.
        bits.reset(height);
        const std::size_t byte = static_cast<std::size_t>(x >> 3);
        const int shift = 24 - (x & 7) - kBand;
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row = page.row(y);
            std::uint32_t v = std::uint32_t(row[byte]) << 16;
            if (byte + 1 < stride) v |= std::uint32_t(row[byte + 1]) << 8;
            if (byte + 2 < stride) v |= row[byte + 2];
            if ((v >> shift) & 0x3FF) bits.setSpace(y);
        }
        bool hit = scanBand(
            bits, quiet, minWidthInches, page.dpiY(),
            [&](int top, int bottom) {
                AddRect({x, top, x + kBand, bottom});
            },
            [&](int top, int bottom) {
                addJoined({x, top, x + kBand, bottom}, false);
            });
        x += hit ? step : kBand;
    }
    return Count() > 0;
}

BarcodeRect TBarcodesFinder::GetRect(int index) const {
    if (index < 0 || index >= Count()) throw std::out_of_range("Index out of bounds (" + std::to_string(index) + ")");
    return rects_[static_cast<std::size_t>(index)];
}

bool TBarcodesFinder::AddRect(const BarcodeRect& rect) {
    return mergeInto(rects_, rect, {rect.left, rect.top - 2, rect.right, rect.bottom + 2});
}

bool TBarcodesFinder::addJoined(const BarcodeRect& rect, bool alongRows) {
    // Grown across the bands, so that the bands of one symbol merge whatever
    // the direction of the search.
    return mergeInto(joined_, rect,
                     alongRows ? BarcodeRect{rect.left, rect.top - 2, rect.right, rect.bottom + 2}
                               : BarcodeRect{rect.left - 2, rect.top, rect.right + 2, rect.bottom});
}

bool TBarcodesFinder::mergeInto(std::vector<BarcodeRect>& rects, const BarcodeRect& rect, const BarcodeRect& grown) {
    for (auto& region : rects) {
        bool meets = std::max(region.left, grown.left) < std::min(region.right, grown.right) &&
                     std::max(region.top, grown.top) < std::min(region.bottom, grown.bottom);
        if (meets) {
            region = {std::min(region.left, rect.left), std::min(region.top, rect.top),
                      std::max(region.right, rect.right), std::max(region.bottom, rect.bottom)};
            return true;
        }
    }
    // A page full of noise can yield more candidates than a page holds
    // barcodes; keep what was found rather than fail the page.
    if (static_cast<int>(rects.size()) >= kMaxRegions) return false;
    rects.push_back(rect);
    return true;
}

}  // namespace dokarscan::imaging
