/*
 * Plans a reduced or part read of a page, then passes decoded rows, or runs of identical rows, to
 * a RowReducer sized to the part. Plan fixes the part and the factor. The constructor works out
 * the byte offset of the part's first column, and Add and AddUniform drop rows outside the part
 * before handing them on.
 */
#include "imaging/ReducedRowRead.h"

#include <algorithm>

#include "imaging/ImagingError.h"
#include "imaging/PictureSize.h"

namespace dokarscan::imaging {

std::optional<DecodePart> ReducedRowRead::Plan(const std::optional<DecodePart>& part,
                                               const std::optional<DecodeTarget>& reduction, int width, int height) {
    if (part) {
        const DecodePart& asked = *part;
        // The left edge is rounded down to a multiple of 8 so 1-bit rows start on a whole byte.
        // Right is reckoned from the asked left, so the part widens: left 13, width 20 gives
        // columns 8..33, width 25.
        const int left = std::clamp(asked.left, 0, width) / 8 * 8;
        const int right = std::clamp(
            static_cast<int>(std::min<long long>(static_cast<long long>(asked.left) + std::max(asked.width, 0), width)),
            left, width);
        const int top = std::clamp(asked.top, 0, height);
        const int bottom = std::clamp(static_cast<int>(std::min<long long>(
                                          static_cast<long long>(asked.top) + std::max(asked.height, 0), height)),
                                      top, height);
        if (right <= left || bottom <= top) throw ImagingError("the part asked for lies outside the page");
        return DecodePart{left, top, right - left, bottom - top, std::max(1, asked.factor)};
    }
    // Without a part, a factor of 1 gains nothing, so nullopt asks for the whole page.
    const int factor = reduction ? ReductionFactor(width, height, *reduction) : 1;
    if (factor <= 1) return std::nullopt;
    return DecodePart{0, 0, width, height, factor};
}

ReducedRowRead::ReducedRowRead(const DecodePart& part, RowReducer::Rows rows, bool whiteIsZero, int dpiX, int dpiY,
                               bool bottomUp)
    : part_(part),
      offset_(static_cast<std::size_t>(part.left) / (rows == RowReducer::Rows::Bits ? 8 : 1) *
              (rows == RowReducer::Rows::Rgb ? 3 : 1)),
      bottomUp_(bottomUp),
      reducer_(part.width, part.height, rows, whiteIsZero, part.factor, dpiX, dpiY, bottomUp) {}

void ReducedRowRead::Add(int y, const std::uint8_t* row) {
    if (Wants(y)) reducer_.add(row + offset_);
}

void ReducedRowRead::AddUniform(int y, int count, const std::uint8_t* pixel) {
    // The run cut to the part's rows.
    const long long first = bottomUp_ ? static_cast<long long>(y) - count + 1 : y;
    const long long last = bottomUp_ ? y : static_cast<long long>(y) + count - 1;
    const long long from = std::max<long long>(first, part_.top);
    const long long to = std::min<long long>(last, part_.top + part_.height - 1);
    if (to >= from) reducer_.addUniform(pixel, static_cast<int>(to - from + 1));
}

}  // namespace dokarscan::imaging
