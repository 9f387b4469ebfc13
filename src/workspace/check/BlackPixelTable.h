#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::workspace {

// The black pixels of any rectangle of a black-and-white page in constant
// time: a summed-area table built once per page. A page too large for a table
// of reasonable size is kept and counted pixel by pixel instead.
class BlackPixelTable {
public:
    // Largest page (in pixels) that gets a table: 512 MiB of sums, beyond a
    // 600-dpi A3 page.
    static constexpr std::int64_t kMaxTablePixels = std::int64_t(1) << 27;

    BlackPixelTable() = default;
    // `bw` is a Bw1 page.
    explicit BlackPixelTable(imaging::Page bw);

    int width() const { return width_; }
    int height() const { return height_; }
    // The black pixels of columns [left, right) and rows [top, bottom), the
    // rectangle cut to the page; 0 for an empty one.
    std::int64_t count(int left, int top, int right, int bottom) const;
    // Bytes held, for the owner's budget.
    std::size_t bytes() const;

private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> sums_;  // (width + 1) x (height + 1), row 0 and column 0 zero
    imaging::Page page_;               // only when there is no table
};

}  // namespace dokarscan::workspace
