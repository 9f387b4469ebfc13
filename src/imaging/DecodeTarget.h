#pragma once

namespace dokarscan::imaging {

// The picture a page is read for, so that a reader may decode less: the whole
// page fitted into `width` x `height` pixels.
struct DecodeTarget {
    int width = 0;
    int height = 0;
};

// A part of a page in the page's own pixels, read `factor` times reduced.
struct DecodePart {
    int left = 0, top = 0, width = 0, height = 0;
    int factor = 1;
};

}  // namespace dokarscan::imaging
