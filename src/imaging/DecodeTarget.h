#pragma once

namespace dokarscan::imaging {

// The picture a page is read for, so that a reader may decode less: the page
// resampled to `dpi` (0: kept at its own resolution) and then fitted whole
// into `width` x `height` pixels.
struct DecodeTarget {
    int dpi = 0;
    int width = 0;
    int height = 0;
};

}  // namespace dokarscan::imaging
