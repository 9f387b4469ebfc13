/*
 * Averages a page down by a whole factor while its rows arrive one at a time, so only one row of
 * per-block sums is kept rather than the whole page. add and addUniform accumulate each row into
 * sums_: black-pixel counts for 1-bit rows, sample values for grey and colour rows. rowAdded works
 * out which top-based row just came in, and it calls flush once the last row of a block of factor
 * rows has arrived. flush turns the sums into one output row of rounded averages and clears them
 * for the next block. take hands over the finished page, but only once exactly height rows were
 * added.
 */
#include "imaging/RowReducer.h"

#include <algorithm>
#include <bit>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

namespace {

// The next 64 pixels of a 1-bit row from byte `at` on, the leftmost in the
// highest bit; bytes beyond `bytes` read as 0.
std::uint64_t wordAt(const std::uint8_t* row, std::size_t at, std::size_t bytes) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) word = (word << 8) | (at + i < bytes ? row[at + i] : 0u);
    return word;
}

}  // namespace

// The output is the page's size divided by the factor, rounded up, so a partial last block still
// gives a pixel: width 10 at factor 4 gives 3 columns. Resolution is divided by the factor too,
// and kept at least 1. A factor below 1 acts as 1.
RowReducer::RowReducer(int width, int height, Rows rows, bool whiteIsZero, int factor, int dpiX, int dpiY,
                       bool bottomUp)
    : width_(width),
      height_(height),
      factor_(std::max(1, factor)),
      channels_(rows == Rows::Rgb ? 3 : 1),
      rows_(rows),
      whiteIsZero_(whiteIsZero),
      bottomUp_(bottomUp),
      out_((width + factor_ - 1) / factor_, (height + factor_ - 1) / factor_,
           rows == Rows::Rgb ? PixelFormat::Rgb24 : PixelFormat::Grey8, std::max(1, dpiX / factor_),
           std::max(1, dpiY / factor_)) {
    // There is one running sum per output column and channel. A single row of sums is enough
    // because each block of rows is flushed before the next block starts.
    sums_.assign(static_cast<std::size_t>(out_.width()) * static_cast<std::size_t>(channels_), 0);
}

void RowReducer::add(const std::uint8_t* row) {
    if (row_ >= height_) throw ImagingError("more rows than the page has");
    const auto k = static_cast<std::size_t>(factor_);
    if (rows_ == Rows::Bits) {
        // Black pixels are counted one by one: pages are mostly white, so a
        // word of white costs one test.
        const auto width = static_cast<std::size_t>(width_);
        const std::size_t bytes = (width + 7) / 8;
        for (std::size_t at = 0; at < bytes; at += 8) {
            std::uint64_t ink = wordAt(row, at, bytes);
            // Whichever way the file marks black, black becomes a 1 bit here.
            if (!whiteIsZero_) ink = ~ink;
            const std::size_t valid = width - at * 8;
            // Clears the padding bits past the row's end in the last word: for width 10, only the
            // top 10 bits are kept.
            if (valid < 64) ink &= ~std::uint64_t{0} << (64 - valid);
            while (ink != 0) {
                const auto lead = static_cast<std::size_t>(std::countl_zero(ink));
                // The count of leading zeros is the pixel's offset within the word, so the pixel's
                // column is at * 8 + lead. Its block is that column divided by the factor.
                ++sums_[(at * 8 + lead) / k];
                ink &= ~(std::uint64_t{1} << (63 - lead));
            }
        }
    } else {
        const auto c = static_cast<std::size_t>(channels_);
        for (std::size_t x = 0; x < static_cast<std::size_t>(width_); ++x) {
            std::uint32_t* sum = &sums_[x / k * c];
            const std::uint8_t* px = row + x * c;
            if (rows_ == Rows::Grey) {
                // The value is stored so that 255 is white, whatever sense the file uses.
                sum[0] += whiteIsZero_ ? 255u - px[0] : px[0];
            } else {
                // The sums take the channels in the reverse order of the row, so the reduced
                // colour page holds each pixel's bytes reversed.
                sum[0] += px[2];
                sum[1] += px[1];
                sum[2] += px[0];
            }
        }
    }
    rowAdded();
}

void RowReducer::addUniform(const std::uint8_t* pixel, int count) {
    const auto c = static_cast<std::size_t>(channels_);
    std::uint32_t value[3] = {pixel[0], 0, 0};
    if (rows_ == Rows::Bits) value[0] = (pixel[0] != 0) == whiteIsZero_ ? 1u : 0u;  // black counts
    if (rows_ == Rows::Grey && whiteIsZero_) value[0] = 255u - pixel[0];
    if (rows_ == Rows::Rgb) value[0] = pixel[2], value[1] = pixel[1], value[2] = pixel[0];
    for (int i = 0; i < count; ++i) {
        if (row_ >= height_) throw ImagingError("more rows than the page has");
        for (int bx = 0; bx < out_.width(); ++bx) {
            // The last block may be narrower than the factor: width 10 at factor 4 leaves it only
            // 2 columns, so its sum grows by value * 2.
            const auto columns = static_cast<std::uint32_t>(std::min(factor_, width_ - bx * factor_));
            for (std::size_t ch = 0; ch < c; ++ch) sums_[static_cast<std::size_t>(bx) * c + ch] += value[ch] * columns;
        }
        rowAdded();
    }
}

void RowReducer::rowAdded() {
    // The row just added, counted from the top.
    const int y = bottomUp_ ? height_ - 1 - row_ : row_;
    ++row_;
    ++blockRows_;
    // Bottom-up rows close a block at its top row. Top-down rows close it at its bottom row, or at
    // the page's last row, which ends a partial block. Example: height 10, factor 4, bottom-up.
    // Rows 9 and 8 arrive first, and row 8 flushes output row 2 from those two rows.
    const bool blockDone = bottomUp_ ? y % factor_ == 0 : (y % factor_ == factor_ - 1 || y == height_ - 1);
    if (blockDone) flush(y / factor_);
}

void RowReducer::flush(int outRow) {
    std::uint8_t* dst = out_.row(outRow);
    // For 1-bit rows, the share of white pixels is scaled to 255. For grey and colour rows, the
    // sums are already 0..255 values.
    const std::uint32_t full = rows_ == Rows::Bits ? 255u : 1u;
    const auto c = static_cast<std::size_t>(channels_);
    for (int bx = 0; bx < out_.width(); ++bx) {
        const int columns = std::min(factor_, width_ - bx * factor_);
        const auto pixels = static_cast<std::uint32_t>(columns * blockRows_);
        for (std::size_t ch = 0; ch < c; ++ch) {
            std::uint32_t& sum = sums_[static_cast<std::size_t>(bx) * c + ch];
            // 1-bit rows count black pixels, the others add their values.
            const std::uint32_t light = rows_ == Rows::Bits ? pixels - sum : sum;
            dst[static_cast<std::size_t>(bx) * c + ch] =
                static_cast<std::uint8_t>((light * full + pixels / 2) / pixels);
            sum = 0;
        }
    }
    blockRows_ = 0;
}

Page RowReducer::take() {
    // Reading stops with an error unless every row the page states was added. Otherwise the last
    // blocks would never have been flushed.
    if (row_ != height_) throw ImagingError("the page has fewer rows than it states");
    return std::move(out_);
}

}  // namespace dokarscan::imaging
