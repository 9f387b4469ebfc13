#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Shrinks a page by a whole factor while its rows are decoded one by one, so
// that a thumbnail of a huge page never holds the page: each block of
// factor x factor pixels becomes their average, 1-bit and grey rows into a grey
// page, colour rows into a colour page.
class RowReducer {
public:
    // Rows arrive as the file holds them: 1-bit (1 is white unless
    // `whiteIsZero`), 8-bit grey (255 is white unless `whiteIsZero`) or
    // red, green, blue.
    enum class Rows : std::uint8_t { Bits, Grey, Rgb };

    // Rows come from the top, or from the bottom when `bottomUp` (as bitmaps store them).
    RowReducer(int width, int height, Rows rows, bool whiteIsZero, int factor, int dpiX, int dpiY,
               bool bottomUp = false);

    // The next row.
    void add(const std::uint8_t* row);
    // The next `count` rows, every pixel of them `pixel` (one byte, or red,
    // green, blue; for 1-bit rows 0 or 1): blank runs cost a pass over the blocks.
    void addUniform(const std::uint8_t* pixel, int count);
    // The reduced page once every row was added.
    Page take();

private:
    void rowAdded();
    void flush(int outRow);

    int width_, height_, factor_, channels_;
    Rows rows_;
    bool whiteIsZero_, bottomUp_;
    int row_ = 0, blockRows_ = 0;
    std::vector<std::uint32_t> sums_;
    Page out_;
};

}  // namespace dokarscan::imaging
