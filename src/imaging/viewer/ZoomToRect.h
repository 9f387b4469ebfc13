#pragma once

#include <string_view>

#include "imaging/PageMeasurement.h"

namespace dokarscan::imaging {

class TImageScrollBox;

// Zooms and scrolls the viewer onto a form field ("left,top,right,bottom" in
// centimetres from `origin`, the page's top-left mark) and frames it. Nothing
// happens on a viewer that shows no page. Throws std::invalid_argument for a
// field text that does not hold four numbers.
void ZoomToRect(TImageScrollBox& viewer, std::string_view fieldText, MarkPoint origin);

}  // namespace dokarscan::imaging
