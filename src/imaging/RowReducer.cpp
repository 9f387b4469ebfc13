#include "imaging/RowReducer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

namespace {

// Set bits among columns [from, to) of a 1-bit row (the leftmost pixel in the
// highest bit), counted eight bytes at a time between the edges.
std::uint32_t setBits(const std::uint8_t* row, std::size_t from, std::size_t to) {
    std::uint32_t n = 0;
    auto bit = [row](std::size_t x) { return static_cast<std::uint32_t>((row[x >> 3] >> (7 - (x & 7))) & 1); };
    for (; from < to && (from & 7) != 0; ++from) n += bit(from);
    for (; from + 64 <= to; from += 64) {
        std::uint64_t word = 0;
        std::memcpy(&word, row + (from >> 3), sizeof word);
        n += static_cast<std::uint32_t>(std::popcount(word));
    }
    for (; from + 8 <= to; from += 8) n += static_cast<std::uint32_t>(std::popcount(row[from >> 3]));
    for (; from < to; ++from) n += bit(from);
    return n;
}

}  // namespace

RowReducer::RowReducer(int width, int height, Rows rows, bool whiteIsZero, int factor, int dpiX, int dpiY)
    : width_(width),
      height_(height),
      factor_(std::max(1, factor)),
      channels_(rows == Rows::Rgb ? 3 : 1),
      rows_(rows),
      whiteIsZero_(whiteIsZero),
      out_((width + factor_ - 1) / factor_, (height + factor_ - 1) / factor_,
           rows == Rows::Rgb ? PixelFormat::Rgb24 : PixelFormat::Grey8, std::max(1, dpiX / factor_),
           std::max(1, dpiY / factor_)) {
    sums_.assign(static_cast<std::size_t>(out_.width()) * static_cast<std::size_t>(channels_), 0);
}

void RowReducer::add(const std::uint8_t* row) {
    if (row_ >= height_) throw ImagingError("more rows than the page has");
    const auto k = static_cast<std::size_t>(factor_);
    if (rows_ == Rows::Bits) {
        for (std::size_t bx = 0; bx < sums_.size(); ++bx) {
            const std::size_t from = bx * k, to = std::min(from + k, static_cast<std::size_t>(width_));
            const std::uint32_t set = setBits(row, from, to);
            sums_[bx] += whiteIsZero_ ? static_cast<std::uint32_t>(to - from) - set : set;
        }
    } else {
        const auto c = static_cast<std::size_t>(channels_);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x) {
            std::uint32_t* sum = &sums_[x / k * c];
            const std::uint8_t* px = row + x * c;
            if (rows_ == Rows::Grey) {
                sum[0] += whiteIsZero_ ? 255u - px[0] : px[0];
            } else {
                sum[0] += px[2];
                sum[1] += px[1];
                sum[2] += px[0];
            }
        }
    }
    ++row_;
    if (++blockRows_ == factor_ || row_ == height_) flush();
}

void RowReducer::flush() {
    std::uint8_t* dst = out_.row((row_ - 1) / factor_);
    const std::uint32_t full = rows_ == Rows::Bits ? 255u : 1u;
    const auto c = static_cast<std::size_t>(channels_);
    for (int bx = 0; bx < out_.width(); ++bx) {
        const int columns = std::min(factor_, width_ - bx * factor_);
        const auto pixels = static_cast<std::uint32_t>(columns * blockRows_);
        for (std::size_t ch = 0; ch < c; ++ch) {
            std::uint32_t& sum = sums_[static_cast<std::size_t>(bx) * c + ch];
            dst[static_cast<std::size_t>(bx) * c + ch] = static_cast<std::uint8_t>((sum * full + pixels / 2) / pixels);
            sum = 0;
        }
    }
    blockRows_ = 0;
}

Page RowReducer::take() {
    if (row_ != height_) throw ImagingError("the page has fewer rows than it states");
    return std::move(out_);
}

}  // namespace dokarscan::imaging
