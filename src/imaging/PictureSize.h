#pragma once

#include <cstddef>

#include "imaging/DecodeTarget.h"

namespace dokarscan::imaging {

// Sizes of the pictures made from a page, reckoned without its pixels.

// A side of `size` pixels at `from` dpi resampled to `dpi`, as SetImageDpi makes it.
int SideAtDpi(int size, int from, int dpi);

// A page of width x height shown whole in a box, as large as the box allows:
// the zoom in percent and the picture's size (each side 1..the box's).
struct BoxFit {
    float zoomPercent = 100;
    int width = 0;
    int height = 0;
};
BoxFit FitIntoBox(int width, int height, int boxWidth, int boxHeight);

// The smallest n of libjpeg's n / 8 scales whose reduced page (sides rounded
// up) still has a pixel for every pixel of the whole page's picture in the
// target; 8 when none does.
int ReducedJpegScale(int width, int height, const DecodeTarget& target);
// The largest whole k for which a page reduced k times (sides rounded up)
// still has a pixel for every pixel of that picture; 1 when none.
int ReductionFactor(int width, int height, const DecodeTarget& target);
// Bytes a read that averages a width x height page down for `target` holds:
// the reduced picture (colour at most) and `bandBytes` of decoded rows.
std::size_t RowReducedBytes(int width, int height, const DecodeTarget& target, std::size_t bandBytes);
// A resolution reduced by n / 8, at least 1.
int ReducedDpi(int dpi, int scale);

}  // namespace dokarscan::imaging
