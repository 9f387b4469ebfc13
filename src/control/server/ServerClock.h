#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "support/Clock.h"

namespace dokarscan::control {

// The server's clock as the control estimates it: the server's date and time
// read once, plus the time that has passed since on a steady clock. A run that
// goes past the server's midnight therefore moves on to the next date.
class ServerClock {
public:
    using SteadySource = std::function<std::chrono::steady_clock::time_point()>;

    // wall: the local clock, for the offset of the time of day; steady: the
    // clock that measures time passed (both replaceable in tests).
    explicit ServerClock(const support::Clock& wall = support::Clock::system(), SteadySource steady = {});

    // Takes the server's "yyyymmddhhmmss". False, and nothing changed, when
    // the text is not 14 digits of a real date and time.
    bool set(std::string_view yyyymmddhhmmss);
    bool isSet() const { return set_; }

    // The date ("yyyymmdd") and time of day ("hhmmss") as the server sent them.
    const std::string& serverDate() const { return date_; }
    const std::string& serverTime() const { return time_; }
    // The server's time of day minus the local time of day when it was read, in seconds.
    long long clockOffset() const { return offset_; }

    // The server's current date and time, "yyyymmddhhmmss"; before `set`, the local time.
    std::string now() const;
    // The date ("yyyymmdd") and time of day ("hhmmss") parts of now().
    std::string nowDate() const { return now().substr(0, 8); }
    std::string nowTime() const { return now().substr(8, 6); }

private:
    const support::Clock* wall_;
    SteadySource steady_;
    bool set_ = false;
    std::string date_;
    std::string time_;
    long long offset_ = 0;
    std::chrono::sys_seconds serverAtRead_{};  // the server's wall time, read as if it were UTC
    std::chrono::steady_clock::time_point steadyAtRead_{};
};

}  // namespace dokarscan::control
