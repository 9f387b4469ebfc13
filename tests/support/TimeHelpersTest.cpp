/*
 * Tests time formatting and time-of-day arithmetic against a FixedClock set to a chosen local
 * time, so the results do not depend on when the tests run.
 */
#include <gtest/gtest.h>

#include "support/SupportError.h"
#include "support/TimeHelpers.h"
#include "testsupport/LocalTime.h"

using namespace dokarscan::support;

namespace {

// A clock standing at a local date and time.
FixedClock localClock(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    // The milliseconds are added after the local instant is built from whole seconds.
    return FixedClock(dokarscan::test::localInstant(y, mo, d, h, mi, s) + std::chrono::milliseconds(ms));
}

}  // namespace

TEST(TimeHelpers, StampsWithMilliseconds) {
    FixedClock clock = localClock(2026, 3, 4, 5, 6, 7, 8);
    // Milliseconds follow a colon, padded to three digits: 8 gives 008.
    EXPECT_EQ(TimeStampMs(clock), "05:06:07:008");
    EXPECT_EQ(TimeStampedLine("掃描開始", clock), "05:06:07:008 掃描開始");
    EXPECT_EQ(TimeStampMs(localClock(2026, 12, 31, 23, 59, 59, 999)), "23:59:59:999");
}

TEST(TimeHelpers, LogDateTime) {
    // The log form drops the milliseconds.
    EXPECT_EQ(LogDateTime(localClock(2026, 1, 2, 3, 4, 5, 678)), "20260102 03:04:05");
    EXPECT_EQ(LogDateTime(localClock(2026, 12, 12, 23, 59, 59)), "20261212 23:59:59");
}

TEST(TimeHelpers, SecondsUntilATimeOfDay) {
    // The clock stands 900 ms after noon.
    FixedClock clock = localClock(2026, 6, 1, 12, 0, 0, 900);
    struct Case {
        const char* hhmmss;
        long long want;
    } cases[] = {{"120000", 0},      {"130000", 3600},  {"115959", -1},
                 {"000000", -43200}, {"240000", 43200}, {"12000", 0}};  // pairs "12", "00", "0"
    // The 900 ms are ignored. 130000 is 3600 s ahead and 115959 is -1. 240000 gives 43200 because
    // hours past 23 are accepted. 12000 reads as 12, 00 and 0, which is noon again.
    for (const auto& c : cases) EXPECT_EQ(SecondsUntil(c.hhmmss, clock), c.want) << c.hhmmss;
}

TEST(TimeHelpers, SecondsUntilRefusesMalformedTimes) {
    FixedClock clock = localClock(2026, 6, 1, 12, 0, 0);
    // Each throws ConversionError: too short, letters, a space, separators or a trailing
    // non-digit.
    for (const char* bad : {"", "12", "1200", "ab0000", "12 000", "12:00:00", "1200xx"})
        EXPECT_THROW(SecondsUntil(bad, clock), ConversionError) << "'" << bad << "'";
}

TEST(TimeHelpers, TimeAfterSecondsDoesNotWrapHours) {
    struct Case {
        int h, m, s;
        long long plus;
        const char* want;
    } cases[] = {
        {23, 30, 0, 3600, "243000"}, {10, 0, 0, 0, "100000"},     {10, 0, 0, 59, "100059"},
        {10, 0, 0, -3600, "090000"}, {0, 10, 0, -1200, "235000"}, {23, 59, 59, 86400 * 2, "715959"},
    };
    // 23:30:00 plus 3600 gives 243000 because hours run past 24. Going back before midnight wraps,
    // so 00:10:00 minus 1200 gives 235000. Two days on from 23:59:59 reads 715959.
    for (const auto& c : cases)
        EXPECT_EQ(TimeAfterSeconds(c.plus, localClock(2026, 6, 1, c.h, c.m, c.s)), c.want) << c.plus;
}
