#pragma once

#include <string>
#include <string_view>

#include "support/Clock.h"

namespace dokarscan::support {

// Local time of day as "hh:mm:ss:zzz" (two digits each, milliseconds three).
std::string TimeStampMs(const Clock& clock = Clock::system());
// TimeStampMs, one blank, the text.
std::string TimeStampedLine(std::string_view text, const Clock& clock = Clock::system());

// Seconds from now until the time of day "hhmmss" (negative when it has passed).
// Throws ConversionError when one of the three pairs is not a number.
long long SecondsUntil(std::string_view hhmmss, const Clock& clock = Clock::system());

// The local time of day `seconds` from now as "hhmmss". Hours are not wrapped at 24
// (23:30:00 plus 3600 gives "243000"); a time before today's midnight counts back
// from the previous midnight (00:10:00 minus 1200 gives "235000").
std::string TimeAfterSeconds(long long seconds, const Clock& clock = Clock::system());

// Local date and time as "yyyymmdd hh:mm:ss", the time stamp of log lines.
std::string LogDateTime(const Clock& clock = Clock::system());

}  // namespace dokarscan::support
