#pragma once

#include <stdexcept>
#include <string>

namespace dokarscan::support {

// A text that should hold a number (or hexadecimal digits) does not.
class ConversionError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A file or folder could not be created, written or removed.
class InputOutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace dokarscan::support
