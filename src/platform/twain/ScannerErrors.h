#pragma once

#include <stdexcept>
#include <string>

namespace dokarscan::platform::twain {

// A refusal of the open source (opening, enabling, closing, a bad image type).
class ETwainError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure of the manager or of the scanner object itself.
class EScannerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No memory left for a capability container.
class EOutOfResources : public std::runtime_error {
public:
    EOutOfResources() : std::runtime_error("Out of resources") {}
};

}  // namespace dokarscan::platform::twain
