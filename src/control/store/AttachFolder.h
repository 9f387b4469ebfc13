#pragma once

#include <string>

namespace dokarscan::control {

// The unclassified folders of either side.
inline bool isAttachFolder(const std::string& docDir) { return docDir == "Attach" || docDir == "S_Attach"; }

}  // namespace dokarscan::control
