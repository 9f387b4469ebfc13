#pragma once

#include <iosfwd>

#include "imaging/TiffHandle.h"

namespace dokarscan::imaging {

class TTiffGraphic;

// Reads the pages of a TIFF in order through one handle: each page's
// directory is reached from the one before, so reading every page of a file
// costs as much as its pages, not a walk from the first page for each.
class TiffPageReader {
public:
    // The TIFF starts at the stream's position; the stream must outlive the reader.
    explicit TiffPageReader(std::istream& stream);

    // Reads the next page into `page`; false after the last. Throws the
    // reader's error (ETiffError) for a page that cannot be read.
    bool next(TTiffGraphic& page);

private:
    TiffHandle handle_;
    int read_ = 0;  // pages read so far
};

}  // namespace dokarscan::imaging
