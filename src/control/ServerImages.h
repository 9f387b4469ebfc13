#pragma once

#include <filesystem>

#include "control/properties/ControlState.h"

namespace dokarscan::control {

// True when no page that the document folder's "Context.dat" lists is a page
// the server already has (by digest); true also without a "Context.dat".
bool HasNoServerImages(const ControlState& state, const std::filesystem::path& docFolder);

}  // namespace dokarscan::control
