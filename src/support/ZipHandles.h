#pragma once

#include <zip.h>

#include <memory>

namespace dokarscan::support {

// Owners of libzip objects. An archive is discarded, never closed, by its owner:
// writing it out is an explicit zip_close whose result the caller checks.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileClose {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileClose>;

}  // namespace dokarscan::support
