#include "imaging/TiffPageWriter.h"

#include <tiffio.h>

#include <string>

#include "imaging/TTiffGraphic.h"

namespace dokarscan::imaging {

// Appending to an empty stream starts a new TIFF on a handle that can also read.
TiffPageWriter::TiffPageWriter(std::iostream& stream) : handle_(TiffHandle::openAppend(stream)) {}

void TiffPageWriter::add(TTiffGraphic& page) {
    page.writeImage(handle_);
    if (!TIFFWriteDirectory(handle_)) {
        const std::string why = handle_.lastError();
        throw ETiffError("TIFFWriteDirectory" + (why.empty() ? std::string() : ": " + why));
    }
}

void TiffPageWriter::close() { handle_.close(); }

}  // namespace dokarscan::imaging
