#pragma once

#include <filesystem>
#include <string>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

// Failure of the TIFF reader or writer: what failed, and libtiff's own words
// about it when it gave any.
class ETiffError : public ImagingError {
public:
    explicit ETiffError(const std::string& text, const std::string& reason = {}) : ImagingError(text, reason) {}
    const std::string& text() const { return message(); }
    // The same failure naming the file it came from, for readers of files.
    ETiffError inFile(const std::filesystem::path& file) const {
        return ETiffError(text() + " in \"" + file.string() + "\"", reason());
    }
};

}  // namespace dokarscan::imaging
