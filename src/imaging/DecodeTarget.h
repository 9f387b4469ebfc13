#pragma once

namespace dokarscan::imaging {

// The picture a page is read for, so that a reader may decode less: the whole
// page fitted into `width` x `height` pixels.
struct DecodeTarget {
    int width = 0;
    int height = 0;
};

}  // namespace dokarscan::imaging
