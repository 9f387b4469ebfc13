#include "workspace/check/BlackPixelTable.h"

#include <algorithm>

#include "imaging/PageMeasurement.h"

namespace dokarscan::workspace {

BlackPixelTable::BlackPixelTable(imaging::Page bw) : width_(bw.width()), height_(bw.height()) {
    if (static_cast<std::int64_t>(width_) * height_ > kMaxTablePixels) {
        page_ = std::move(bw);
        return;
    }
    const std::size_t stride = static_cast<std::size_t>(width_) + 1;
    sums_.assign(stride * (static_cast<std::size_t>(height_) + 1), 0);
    for (int y = 0; y < height_; ++y) {
        const std::uint8_t* row = bw.row(y);
        const std::uint32_t* above = &sums_[static_cast<std::size_t>(y) * stride];
        std::uint32_t* out = &sums_[static_cast<std::size_t>(y + 1) * stride];
        std::uint32_t inRow = 0;
        for (int x = 0; x < width_; ++x) {
            // A set bit is white on Bw1.
            inRow += ((row[x >> 3] >> (7 - (x & 7))) & 1u) ^ 1u;
            out[x + 1] = above[x + 1] + inRow;
        }
    }
}

std::int64_t BlackPixelTable::count(int left, int top, int right, int bottom) const {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width_);
    bottom = std::min(bottom, height_);
    if (right <= left || bottom <= top) return 0;
    if (sums_.empty()) return imaging::CountBlackPixels(page_, left, top, right, bottom);
    const std::size_t stride = static_cast<std::size_t>(width_) + 1;
    auto at = [&](int x, int y) { return static_cast<std::int64_t>(sums_[static_cast<std::size_t>(y) * stride + x]); };
    return at(right, bottom) - at(left, bottom) - at(right, top) + at(left, top);
}

std::size_t BlackPixelTable::bytes() const {
    return sums_.size() * sizeof(std::uint32_t) + page_.stride() * static_cast<std::size_t>(page_.height());
}

}  // namespace dokarscan::workspace
