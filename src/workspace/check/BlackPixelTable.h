#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::workspace {

// The black pixels of any rectangle of a black-and-white page, at a cost of
// the rectangle's height plus its width over 32 times a block of rows: the
// page is kept with the counts of each block of rows and whole 32-pixel words
// summed from the top-left corner, and the rows and columns at a rectangle's
// edges are counted from the page itself. The sums add a sixteenth to the
// page's own bytes, so a page of any size gets a table.
class BlackPixelTable {
public:
    // Rows of one block.
    static constexpr int kBlockRows = 16;

    BlackPixelTable() = default;
    // `bw` is a Bw1 page.
    explicit BlackPixelTable(imaging::Page bw);

    int width() const { return page_.width(); }
    int height() const { return page_.height(); }
    // The black pixels of columns [left, right) and rows [top, bottom), the
    // rectangle cut to the page; 0 for an empty one.
    std::int64_t count(int left, int top, int right, int bottom) const;
    // Bytes held, for the owner's budget.
    std::size_t bytes() const;
    // Bytes the table of a Bw1 page of that size holds, known before it is built.
    static std::size_t bytesFor(int width, int height);

private:
    // The word `w` of row `y` with a bit set for each black pixel, leftmost highest.
    std::uint32_t blackBits(int y, int w) const;
    // Black pixels of rows [top, bottom) in columns [left, right), counted word by word.
    std::int64_t countRows(int left, int top, int right, int bottom) const;
    std::int64_t sumAt(int block, int word) const {
        return sums_[static_cast<std::size_t>(block) * (static_cast<std::size_t>(words_) + 1) +
                     static_cast<std::size_t>(word)];
    }

    imaging::Page page_;
    int words_ = 0;                    // whole 32-pixel words of a row
    std::vector<std::uint32_t> sums_;  // (blocks + 1) x (words_ + 1), first row and column zero
};

}  // namespace dokarscan::workspace
