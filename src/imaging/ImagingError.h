#pragma once

#include <stdexcept>
#include <string>

namespace dokarscan::imaging {

// Failure of an image format or transform: unreadable or hostile file, a format
// combination that cannot be written, a decoder error. The text never names a
// class; the decoding library's own words, when it gave any, are kept apart in
// `reason()` so that a message can show them on a line of their own, and
// follow the text after ": " in what().
class ImagingError : public std::runtime_error {
public:
    explicit ImagingError(const std::string& message, const std::string& reason = {})
        : std::runtime_error(reason.empty() ? message : message + ": " + reason), message_(message), reason_(reason) {}
    // The failure without the library's words.
    const std::string& message() const { return message_; }
    const std::string& reason() const { return reason_; }

private:
    std::string message_;
    std::string reason_;
};

}  // namespace dokarscan::imaging
