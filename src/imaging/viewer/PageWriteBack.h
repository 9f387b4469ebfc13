#pragma once

#include "imaging/viewer/ViewerDocument.h"

namespace dokarscan::imaging {

// JPEG quality of a turned page written back (lower than filing uses).
inline constexpr int kWriteBackJpegQuality = 30;

// Writes a turned page back to the file it was loaded from: a 1-bit page as a
// new page of the format the file's content has (not its name), with the
// annotation text in tag 40000, any other page by its own format class, which
// its content chose too (JPEG at kWriteBackJpegQuality, TIFF with
// the compression it was read with). Always through a temporary file renamed
// over the old one. Throws ImagingError, leaving the file as it was, when
// there is no file or no page, or when the file holds more than one page
// (writing one page would lose the others).
void WriteBackPage(ViewerDocument& document);

}  // namespace dokarscan::imaging
