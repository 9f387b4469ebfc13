#pragma once

#include <string>

namespace dokarscan::support {

// The last failure of an HTTP(S) request: the status of a failed reply with its
// reason phrase, or -1 with the message of a failure on the way (refused
// connection, time-out, TLS).
struct THttpError {
    int Code = 0;
    std::string Text;
};

// Written by every failed request, never cleared. One for the whole process.
extern THttpError LastHttpError;

}  // namespace dokarscan::support
