#include "imaging/RowReducer.h"

#include <algorithm>
#include <bit>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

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
        // Whole bytes are counted at once: a byte's eight pixels fall in one
        // block, or in two when a block ends inside it.
        const auto bytes = static_cast<std::size_t>(width_ + 7) / 8;
        for (std::size_t i = 0; i < bytes; ++i) {
            std::uint8_t b = row[i];
            if (whiteIsZero_) b = static_cast<std::uint8_t>(~b);
            const std::size_t first = 8 * i, last = std::min<std::size_t>(first + 8, static_cast<std::size_t>(width_));
            if (last - first < 8) b &= static_cast<std::uint8_t>(0xFF << (8 - (last - first)));
            const std::size_t from = first / k, to = (last - 1) / k;
            if (from == to) {
                sums_[from] += static_cast<std::uint32_t>(std::popcount(b));
                continue;
            }
            for (std::size_t x = first; x < last; ++x)
                if (b & (0x80 >> (x - first))) ++sums_[x / k];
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
