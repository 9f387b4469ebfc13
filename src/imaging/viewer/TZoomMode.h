#pragma once

#include <cstdint>

namespace dokarscan::imaging {

// How a page viewer chooses its zoom.
enum class TZoomMode : std::uint8_t {
    zmOriginalSize = 0,  // 100 percent
    zmFullPage = 1,      // the whole page fills the view
    zmFitWidth = 2,      // the page width fills the view
    zmFitHeight = 3,     // the page height fills the view
    zmPercent = 4,       // the zoom set by the owner
    zmFitToPage = 5,     // as zmFullPage, never enlarged
};

}  // namespace dokarscan::imaging
