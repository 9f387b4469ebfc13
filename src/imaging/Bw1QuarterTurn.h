#pragma once

#include "imaging/Page.h"

namespace dokarscan::imaging {

// Turns a black-and-white page by `quarters` quarter turns clockwise (1, 2 or 3; other
// values give a copy), working on whole bytes: a bit-reversal table for the half turn,
// 8 x 8 bit-matrix transposes for the quarter turns. Keeps the resolution as it is
// (the caller swaps it when it must); padding bits come out white, as on a new page.
// Throws std::invalid_argument for a page that is not 1-bit.
Page turnBw1Quarters(const Page& page, int quarters);

}  // namespace dokarscan::imaging
