#pragma once

#include <iosfwd>

#include "imaging/TiffHandle.h"

namespace dokarscan::imaging {

class TTiffGraphic;

// Writes pages one after another as one TIFF through one handle, so a file of
// many pages costs as much as its pages (appending each to a file walks all
// the pages before it).
class TiffPageWriter {
public:
    // Writes a new TIFF into the empty stream, which must outlive the writer
    // (libtiff reads back what it wrote to link the pages).
    explicit TiffPageWriter(std::iostream& stream);

    // Writes the page, with its compression and tags, as the next page.
    // Throws the writer's error.
    void add(TTiffGraphic& page);
    // Finishes the file; throws ETiffError when that fails.
    void close();

private:
    TiffHandle handle_;
};

}  // namespace dokarscan::imaging
