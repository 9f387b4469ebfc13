#pragma once

#include <stdexcept>
#include <string>

namespace dokarscan::workspace {

// A case that the check cannot judge (a malformed server value, a missing
// list, an unreadable page). The transfer records it as a blocking failure of
// that case and goes on with the next one.
class CaseCheckError : public std::runtime_error {
public:
    explicit CaseCheckError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dokarscan::workspace
