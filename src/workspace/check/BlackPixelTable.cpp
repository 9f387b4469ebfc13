/*
 * Counts black pixels in rectangles of a one-bit page from sums over 16-row blocks and whole
 * 32-pixel words, built once in the constructor. count clips the rectangle and takes its aligned
 * part from four sums. countRows counts the leftover strips through blackBits.
 */
#include "workspace/check/BlackPixelTable.h"

#include <algorithm>
#include <bit>

namespace dokarscan::workspace {

namespace {

// The bits of pixels [from, to) of a word whose first pixel is `first`.
std::uint32_t pixelMask(int first, int from, int to) {
    // Bits run leftmost pixel highest, so shifting right by from-first clears the pixels before
    // `from`. Example: first 32, from 35, to 40 gives 0x1FFFFFFF & ~0x00FFFFFF = 0x1F000000, which
    // is pixels 35 to 39. Shifting a 32-bit value by 32 is undefined, hence the 0 when `to`
    // reaches the word's end.
    const std::uint32_t fromOn = 0xFFFFFFFFu >> (from - first);
    const std::uint32_t toOn = to - first >= 32 ? 0u : 0xFFFFFFFFu >> (to - first);
    return fromOn & ~toOn;
}

}  // namespace

// A partial last word and the rows past the last whole block are left out of the sums; count
// reaches them through countRows.
BlackPixelTable::BlackPixelTable(imaging::Page bw) : page_(std::move(bw)), words_(page_.width() / 32) {
    const int blocks = page_.height() / kBlockRows;
    const std::size_t across = static_cast<std::size_t>(words_) + 1;
    sums_.assign((static_cast<std::size_t>(blocks) + 1) * across, 0);
    std::vector<std::uint32_t> inBlock(static_cast<std::size_t>(words_));
    for (int b = 0; b < blocks; ++b) {
        std::fill(inBlock.begin(), inBlock.end(), 0u);
        for (int y = b * kBlockRows; y < (b + 1) * kBlockRows; ++y)
            for (int w = 0; w < words_; ++w) inBlock[static_cast<std::size_t>(w)] += std::popcount(blackBits(y, w));
        const std::uint32_t* above = &sums_[static_cast<std::size_t>(b) * across];
        std::uint32_t* out = &sums_[static_cast<std::size_t>(b + 1) * across];
        std::uint32_t left = 0;
        for (int w = 0; w < words_; ++w) {
            left += inBlock[static_cast<std::size_t>(w)];
            // Each cell is the cell above plus this block's running total along the row, so
            // sums_[b][w] covers the blocks before b and the words before w.
            out[w + 1] = above[w + 1] + left;
        }
    }
}

std::uint32_t BlackPixelTable::blackBits(int y, int w) const {
    // Rows are padded to whole 4-byte words; a set bit is white on Bw1.
    const std::uint8_t* p = page_.row(y) + static_cast<std::size_t>(w) * 4;
    return ~((std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3]);
}

std::int64_t BlackPixelTable::countRows(int left, int top, int right, int bottom) const {
    std::int64_t n = 0;
    if (right <= left) return 0;
    const int firstWord = left / 32, lastWord = (right - 1) / 32;
    const std::uint32_t firstMask = pixelMask(firstWord * 32, left, std::min(right, firstWord * 32 + 32));
    const std::uint32_t lastMask = pixelMask(lastWord * 32, std::max(left, lastWord * 32), right);
    for (int y = top; y < bottom; ++y) {
        if (firstWord == lastWord) {
            n += std::popcount(blackBits(y, firstWord) & firstMask & lastMask);
            continue;
        }
        n += std::popcount(blackBits(y, firstWord) & firstMask) + std::popcount(blackBits(y, lastWord) & lastMask);
        for (int w = firstWord + 1; w < lastWord; ++w) n += std::popcount(blackBits(y, w));
    }
    return n;
}

std::int64_t BlackPixelTable::count(int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width());
    bottom = std::min(bottom, height());
    if (right <= left || bottom <= top) return 0;
    // Whole words [w0, w1) and whole blocks [b0, b1) come from the sums.
    const int w0 = (left + 31) / 32, w1 = right / 32;
    const int b0 = (top + kBlockRows - 1) / kBlockRows, b1 = bottom / kBlockRows;
    // When no whole word or whole block lies inside the rectangle, every row is counted directly.
    if (w0 >= w1 || b0 >= b1) return countRows(left, top, right, bottom);
    // Example: left 10, right 100, top 5, bottom 60 take columns 32 to 95 and rows 16 to 47 from
    // the sums. Rows 5 to 15 and 48 to 59 of those columns, and columns 10 to 31 and 96 to 99 of
    // all rows, are counted directly.
    std::int64_t n = sumAt(b1, w1) - sumAt(b1, w0) - sumAt(b0, w1) + sumAt(b0, w0);
    n += countRows(w0 * 32, top, w1 * 32, b0 * kBlockRows) + countRows(w0 * 32, b1 * kBlockRows, w1 * 32, bottom);
    n += countRows(left, top, w0 * 32, bottom) + countRows(w1 * 32, top, right, bottom);
    return n;
}

std::size_t BlackPixelTable::bytes() const {
    return page_.stride() * static_cast<std::size_t>(page_.height()) + sums_.size() * sizeof(std::uint32_t);
}

std::size_t BlackPixelTable::bytesFor(int width, int height) {
    const std::size_t sums =
        (static_cast<std::size_t>(height / kBlockRows) + 1) * (static_cast<std::size_t>(width / 32) + 1);
    return imaging::Page::strideFor(width, imaging::PixelFormat::Bw1) * static_cast<std::size_t>(height) +
           sums * sizeof(std::uint32_t);
}

}  // namespace dokarscan::workspace
