#pragma once

#include <filesystem>
#include <string>

#include "imaging/ImagingError.h"

namespace dokarscan::imaging {

// Failure of the TIFF reader or writer; the message is "ETiffError " and the
// failure's text.
class ETiffError : public ImagingError {
public:
    explicit ETiffError(const std::string& text) : ImagingError("ETiffError " + text), text_(text) {}
    const std::string& text() const { return text_; }
    // The same failure naming the file it came from, for readers of files.
    ETiffError inFile(const std::filesystem::path& file) const {
        return ETiffError(text_ + " in \"" + file.string() + "\"");
    }

private:
    std::string text_;
};

}  // namespace dokarscan::imaging
