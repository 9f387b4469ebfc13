#pragma once

#include <stdexcept>
#include <string>

namespace dokarscan::imaging {

// Failure of an image format or transform: unreadable or hostile file, a format
// combination that cannot be written, a decoder error.
class ImagingError : public std::runtime_error {
public:
    explicit ImagingError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dokarscan::imaging
