/*
 * Formats and compares local times of day read from a Clock passed in, so a fixed clock gives
 * fixed results. Each function reads the clock once and builds its answer from that single
 * reading.
 */
#include "support/TimeHelpers.h"

#include <charconv>

#include "support/StringHelpers.h"
#include "support/SupportError.h"

namespace dokarscan::support {

namespace {

// Seconds since local midnight: 13:05:07 gives 47107.
long long secondsOfDay(const LocalTime& t) { return t.hour * 3600LL + t.minute * 60LL + t.second; }

int pairValue(std::string_view text, std::size_t at) {
    // A position at or past the end gives an empty pair, which fails below; a single last digit is
    // read alone ("12345" makes the seconds 5).
    std::string_view pair = at < text.size() ? text.substr(at, 2) : std::string_view();
    int v = 0;
    auto [ptr, ec] = std::from_chars(pair.data(), pair.data() + pair.size(), v);
    // from_chars has to use the whole pair, so " 5", "5a" or "+5" throw.
    if (pair.empty() || ec != std::errc() || ptr != pair.data() + pair.size())
        throw ConversionError("'" + std::string(pair) + "' is not a valid integer value in the time \"" +
                              std::string(text) + "\"");
    return v;
}

}  // namespace

std::string TimeStampMs(const Clock& clock) {
    LocalTime t = toLocalTime(clock.now());
    return ZeroPad(t.hour, 2) + ":" + ZeroPad(t.minute, 2) + ":" + ZeroPad(t.second, 2) + ":" +
           ZeroPad(t.millisecond, 3);
}

std::string TimeStampedLine(std::string_view text, const Clock& clock) {
    return TimeStampMs(clock) + " " + std::string(text);
}

long long SecondsUntil(std::string_view hhmmss, const Clock& clock) {
    // Example: "143000" at 14:00:00 gives 1800; at 15:00:00 it gives -1800.
    long long target = pairValue(hhmmss, 0) * 3600LL + pairValue(hhmmss, 2) * 60LL + pairValue(hhmmss, 4);
    return target - secondsOfDay(toLocalTime(clock.now()));
}

std::string TimeAfterSeconds(long long seconds, const Clock& clock) {
    long long t = seconds + secondsOfDay(toLocalTime(clock.now()));
    // Only a negative sum wraps: 00:10:00 minus 1200 gives -600, wrapped to 85800, "235000"; a
    // positive sum keeps hours above 23.
    if (t < 0) t = (t % 86400 + 86400) % 86400;
    return ZeroPad(t / 3600, 2) + ZeroPad(t % 3600 / 60, 2) + ZeroPad(t % 60, 2);
}

std::string LogDateTime(const Clock& clock) {
    LocalTime t = toLocalTime(clock.now());
    return ZeroPad(t.year, 4) + ZeroPad(t.month, 2) + ZeroPad(t.day, 2) + " " + ZeroPad(t.hour, 2) + ":" +
           ZeroPad(t.minute, 2) + ":" + ZeroPad(t.second, 2);
}

}  // namespace dokarscan::support
