/*
 * Keeps the server's time. set() parses a 14-digit "YYYYMMDDhhmmss" text, validates it, and
 * records it alongside a steady-clock reading. now() adds the steady time elapsed since then and
 * formats the result back into the same 14-digit form. Before any successful set(), now() formats
 * the wall clock's local time instead.
 */
#include "control/server/ServerClock.h"

#include <cstdio>

#include "support/TimeHelpers.h"

namespace dokarscan::control {

namespace {

int digits(std::string_view s, size_t at, size_t n) {
    int v = 0;
    // No checks are made here; set() has already verified that every character is a digit.
    for (size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
    return v;
}

std::string format(std::chrono::sys_seconds t) {
    using namespace std::chrono;
    const sys_days day = floor<days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> hms(t - day);
    char buf[32];
    // Zero padding makes the output exactly 14 digits, the same shape set() accepts, for years 0
    // to 9999.
    std::snprintf(buf, sizeof buf, "%04d%02u%02u%02ld%02ld%02ld", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                  static_cast<long>(hms.seconds().count()));
    return buf;
}

}  // namespace

ServerClock::ServerClock(const support::Clock& wall, SteadySource steady) : wall_(&wall), steady_(std::move(steady)) {
    // Without an injected source, the real steady clock is used.
    if (!steady_) steady_ = [] { return std::chrono::steady_clock::now(); };
}

bool ServerClock::set(std::string_view text) {
    using namespace std::chrono;
    // A rejected text returns false and leaves every member unchanged, so the previously set time
    // stays in use.
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const year_month_day ymd{year(digits(text, 0, 4)), month(static_cast<unsigned>(digits(text, 4, 2))),
                             day(static_cast<unsigned>(digits(text, 6, 2)))};
    const int h = digits(text, 8, 2), m = digits(text, 10, 2), s = digits(text, 12, 2);
    // ymd.ok() rejects impossible dates such as month 13, or day 30 in month 2.
    if (!ymd.ok() || h > 23 || m > 59 || s > 59) return false;

    // Elapsed time is measured on the steady clock, so changes to the system clock after set() do
    // not shift now().
    steadyAtRead_ = steady_();
    serverAtRead_ = sys_days(ymd) + hours(h) + minutes(m) + seconds(s);
    date_ = std::string(text.substr(0, 8));
    time_ = std::string(text.substr(8, 6));
    offset_ = support::SecondsUntil(time_, *wall_);
    set_ = true;
    return true;
}

std::string ServerClock::now() const {
    using namespace std::chrono;
    if (!set_) {
        const support::LocalTime t = support::toLocalTime(wall_->now());
        const sys_days day{year(t.year) / month(static_cast<unsigned>(t.month)) / std::chrono::day(t.day)};
        return format(day + hours(t.hour) + minutes(t.minute) + seconds(t.second));
    }
    // Rounded down to whole seconds before adding, because the output has no finer field.
    const auto passed = floor<seconds>(steady_() - steadyAtRead_);
    return format(serverAtRead_ + passed);
}

}  // namespace dokarscan::control
