#pragma once

#include "imaging/TTiffGraphic.h"

namespace dokarscan::workspace {

// The compression a page is filed with: CCITT G4 for black and white, JPEG at
// `jpegQuality` (the server's FILE_COMPRESSION) for grey and colour, and
// `otherwise` for the palette and four-bit pages.
void setFilingCompression(imaging::TTiffGraphic& page, int jpegQuality, imaging::TTiffCompression otherwise);

}  // namespace dokarscan::workspace
