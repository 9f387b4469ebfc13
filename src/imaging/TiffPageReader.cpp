#include "imaging/TiffPageReader.h"

#include <tiffio.h>

#include <string>

#include "imaging/TTiffGraphic.h"

namespace dokarscan::imaging {

TiffPageReader::TiffPageReader(std::istream& stream) : handle_(TiffHandle::openRead(stream)) {}

bool TiffPageReader::next(TTiffGraphic& page) {
    // The first directory is read when the handle opens; each later one follows its predecessor.
    if (read_ > 0) {
        if (TIFFLastDirectory(handle_)) return false;
        if (!handle_.readNextDirectory()) {
            const std::string why = handle_.lastError();
            throw ETiffError("page " + std::to_string(read_ + 1) + " not found" + (why.empty() ? "" : ": " + why));
        }
    }
    ++read_;
    page.readImage(handle_, read_);
    return true;
}

}  // namespace dokarscan::imaging
