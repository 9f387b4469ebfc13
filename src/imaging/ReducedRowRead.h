#pragma once

#include <cstdint>
#include <optional>

#include "imaging/DecodeTarget.h"
#include "imaging/Page.h"
#include "imaging/RowReducer.h"

namespace dokarscan::imaging {

// A page read row by row for a reduced picture or a part, as a graphic's
// reduced and part reads ask: the rows the part needs are cut to its columns and
// averaged down while they are decoded, so the page itself is never held.
class ReducedRowRead {
public:
    // What a read of a width x height page covers: `part` (its left edge moved
    // left to a whole byte), else the whole page reduced as far as `reduction`
    // allows; unset when the page is to be read whole. ImagingError for a part
    // outside the page.
    static std::optional<DecodePart> Plan(const std::optional<DecodePart>& part,
                                          const std::optional<DecodeTarget>& reduction, int width, int height);

    // Rows of the whole page's width arrive from the top, or from the bottom when `bottomUp`.
    ReducedRowRead(const DecodePart& part, RowReducer::Rows rows, bool whiteIsZero, int dpiX, int dpiY,
                   bool bottomUp = false);

    // Whether page row `y` lies in the part.
    bool Wants(int y) const { return y >= part_.top && y < part_.top + part_.height; }
    // Page row `y`, laid out as `rows` says; rows outside the part are passed over.
    void Add(int y, const std::uint8_t* row);
    // `count` page rows from `y` on (downwards, or upwards when bottom-up), every pixel `pixel`.
    void AddUniform(int y, int count, const std::uint8_t* pixel);
    // The reduced part once its every row was added.
    Page Take() { return reducer_.take(); }
    const DecodePart& Part() const { return part_; }

private:
    DecodePart part_;
    std::size_t offset_;
    bool bottomUp_;
    RowReducer reducer_;
};

}  // namespace dokarscan::imaging
