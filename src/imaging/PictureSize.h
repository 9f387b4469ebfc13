#pragma once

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

}  // namespace dokarscan::imaging
