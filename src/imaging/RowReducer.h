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

    RowReducer(int width, int height, Rows rows, bool whiteIsZero, int factor, int dpiX, int dpiY);

    // The next row from the top.
    void add(const std::uint8_t* row);
    // The reduced page once every row was added.
    Page take();

private:
    void flush();

    int width_, height_, factor_, channels_;
    Rows rows_;
    bool whiteIsZero_;
    int row_ = 0, blockRows_ = 0;
    std::vector<std::uint32_t> sums_;
    Page out_;
};

}  // namespace dokarscan::imaging
