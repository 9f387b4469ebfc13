#pragma once

#include <chrono>

namespace dokarscan::support {

// The time source of the time helpers, replaceable in tests.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;

    // The real clock.
    static const Clock& system();
};

// A clock that stands still at a set instant (tests).
class FixedClock : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point t) : t_(t) {}
    std::chrono::system_clock::time_point now() const override { return t_; }
    void set(std::chrono::system_clock::time_point t) { t_ = t; }

private:
    std::chrono::system_clock::time_point t_;
};

// Broken-down local time with milliseconds.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime toLocalTime(std::chrono::system_clock::time_point t);

}  // namespace dokarscan::support
