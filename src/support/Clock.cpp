/*
 * Supplies the real clock as one shared instance and splits an instant into local calendar fields
 * with milliseconds.
 */
#include "support/Clock.h"

#include <ctime>

namespace dokarscan::support {

namespace {
class SystemClock : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }
};
}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

LocalTime toLocalTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    auto secs = time_point_cast<seconds>(t);
    // The cast rounds toward zero, so before the epoch it lands after t. Stepping back keeps ms
    // within 0..999: t = -0.5 s gives -1 s and 500 ms.
    if (secs > t) secs -= seconds(1);
    std::time_t tt = system_clock::to_time_t(secs);
    std::tm tm{};
    localtime_r(&tt, &tm);
    int ms = static_cast<int>(duration_cast<milliseconds>(t - secs).count());
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

}  // namespace dokarscan::support
