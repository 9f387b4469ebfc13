/*
 * Checks ServerClock, which takes the server's date and time from a 14-digit text and advances it
 * by a steady clock. It also checks CheckReply and UnexpectedReplyText, which turn a reply into a
 * status and a lastError text. Clocks wires a fixed local wall clock at 2024-01-02 10:00:00 and a
 * steady time that the test moves by hand, so only steady time moves the server time after set.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "control/server/ReplyConventions.h"
#include "control/server/ServerClock.h"
#include "control/server/ServerReason.h"
#include "support/HttpError.h"
#include "support/MessageLookup.h"
#include "testsupport/LocalTime.h"

using namespace dokarscan;
using namespace dokarscan::control;
using namespace std::chrono;
using dokarscan::test::localInstant;

namespace {

// The clock reads steady through this, so changing steady advances it. wall and steady are
// declared before clock so both exist when clock is built.
struct Clocks {
    support::FixedClock wall{localInstant(2024, 1, 2, 10, 0, 0)};
    steady_clock::time_point steady{};
    ServerClock clock{wall, [this] { return steady; }};
};

}  // namespace

TEST(ServerClock, ReadsDateTimeAndOffset) {
    Clocks c;
    ASSERT_TRUE(c.clock.set("20240102030405"));
    EXPECT_EQ(c.clock.serverDate(), "20240102");
    EXPECT_EQ(c.clock.serverTime(), "030405");
    // The offset is server seconds minus local seconds: 11045 − 36000 = −24955. Then 61.999 s of
    // steady time shows as 61 s, so 03:04:05 becomes 03:05:06 and the fraction is dropped.
    EXPECT_EQ(c.clock.clockOffset(), 3 * 3600 + 4 * 60 + 5 - 10 * 3600);  // that time has passed locally
    EXPECT_EQ(c.clock.now(), "20240102030405");
    c.steady += milliseconds(61999);
    EXPECT_EQ(c.clock.now(), "20240102030506");

    ASSERT_TRUE(c.clock.set("20240102123000"));
    // 12:30:00 − 10:00:00 = 9000 s.
    EXPECT_EQ(c.clock.clockOffset(), 2 * 3600 + 30 * 60);
}

// 23:59:50 plus 20 s crosses into the next day and the next year. Another 48 h moves two more
// days. From 2024-02-28 23:59:59, one second reaches Feb 29, so leap years are honoured.
TEST(ServerClock, RunPastTheServersMidnightMovesToTheNextDate) {
    Clocks c;
    ASSERT_TRUE(c.clock.set("20241231235950"));
    c.steady += seconds(20);
    c.wall.set(c.wall.now() + seconds(20));
    EXPECT_EQ(c.clock.now(), "20250101000010");
    EXPECT_EQ(c.clock.nowDate(), "20250101");
    EXPECT_EQ(c.clock.nowTime(), "000010");
    EXPECT_EQ(c.clock.serverDate(), "20241231");  // the date as it was read stays available
    c.steady += hours(48);
    EXPECT_EQ(c.clock.now(), "20250103000010");
    // Leap day.
    ASSERT_TRUE(c.clock.set("20240228235959"));
    c.steady += seconds(1);
    EXPECT_EQ(c.clock.now(), "20240229000000");
}

// Putting the wall clock back 5 h does not change the result; only the 30 s of steady time count.
TEST(ServerClock, ChangesOfTheLocalWallClockDoNotMoveTheServerTime) {
    Clocks c;
    ASSERT_TRUE(c.clock.set("20240102080000"));
    c.wall.set(c.wall.now() - hours(5));  // the local clock is put back
    c.steady += seconds(30);
    EXPECT_EQ(c.clock.now(), "20240102080030");
}

// Wrong length, a letter, Feb 30, month 13, hour 24, minute 60, second 60 and a leading blank are
// all refused, and the earlier time stays.
TEST(ServerClock, RefusesTextsThatAreNoDateAndTime) {
    for (const char* bad : {"", "2024010203040", "202401020304055", "2024010203040a", "20240230120000",
                            "20241301120000", "20240102240000", "20240102126000", "20240102120060", " 2024010203040"}) {
        Clocks c;
        ASSERT_TRUE(c.clock.set("20240102030405"));
        EXPECT_FALSE(c.clock.set(bad)) << bad;
        EXPECT_EQ(c.clock.serverTime(), "030405") << bad;
    }
}

// Until set succeeds, now() is the local wall time in the same 14-digit form.
TEST(ServerClock, BeforeTheServerAnsweredItIsTheLocalTime) {
    Clocks c;
    EXPECT_FALSE(c.clock.isSet());
    EXPECT_EQ(c.clock.now(), "20240102100000");
}

// lastError starts as "earlier", and only a success leaves it unchanged. A transport failure
// formats LastHttpError, with a comma between code and text unless codeSeparator says otherwise.
// "1" refuses with the next line as the reason. A login tag expires the session unless a first
// line of "0" succeeds first; with anyFirstLineButOneSucceeds the tag wins even after "0". An
// empty reply, or one of only line breaks, gives the no-data text.
TEST(ReplyConventions, OutcomesAndLastError) {
    support::MsgFile.clear();
    const std::string tag(kLoginPageTag);
    struct Case {
        bool transportOk;
        std::string reply;
        ReplyRules rules;
        ReplyStatus status;
        std::string lastError;
    };
    const std::vector<Case> cases = {
        {false, "", {}, ReplyStatus::TransportFailure, "錯誤代碼:500,Internal Server Error"},
        {false, "", {.codeSeparator = " "}, ReplyStatus::TransportFailure, "錯誤代碼:500 Internal Server Error"},
        {true, "0\r\n20240102030405\r\n", {}, ReplyStatus::Success, "earlier"},
        {true, "1", {}, ReplyStatus::Refused, "錯誤原因:"},
        {true, "1\r\n案件不存在\r\nmore", {}, ReplyStatus::Refused, "錯誤原因:案件不存在"},
        {true, "1\nreason", {}, ReplyStatus::Refused, "錯誤原因:reason"},
        {true,
         "<html>\r\n<head>" + tag + "</head>\r\n</html>",
         {},
         ReplyStatus::LoginExpired,
         "錯誤原因:閒置過久或被登出,請重新登入"},
        {true, "0\r\n" + tag, {}, ReplyStatus::Success, "earlier"},  // "0" wins over the tag
        {true, "<html>500</html>", {}, ReplyStatus::Unexpected, "錯誤原因:伺服器的回覆無法辨識:\"<html>500</html>\""},
        {true, " 0\r\nx", {}, ReplyStatus::Unexpected, "錯誤原因:伺服器的回覆無法辨識:\"0\""},
        {true, "", {}, ReplyStatus::Unexpected, "錯誤原因:伺服器沒有回覆資料。"},
        {true, "\r\n\r\n", {}, ReplyStatus::Unexpected, "錯誤原因:伺服器沒有回覆資料。"},
        // Services that take every first line but "1".
        {true, "OK", {.anyFirstLineButOneSucceeds = true}, ReplyStatus::Success, "earlier"},
        {true, "", {.anyFirstLineButOneSucceeds = true}, ReplyStatus::Success, "earlier"},
        {true, "1\r\nno", {.anyFirstLineButOneSucceeds = true}, ReplyStatus::Refused, "錯誤原因:no"},
        // A front end's error page sent with status 200, and the case services' login page, are no answer.
        {true,
         "<html>Service Temporarily Unavailable</html>",
         {.anyFirstLineButOneSucceeds = true},
         ReplyStatus::Unexpected,
         "錯誤原因:伺服器的回覆無法辨識:\"<html>Service Temporarily Unavailable</html>\""},
        {true,
         "\r\n<!DOCTYPE html>\r\n<p>busy",
         {.anyFirstLineButOneSucceeds = true},
         ReplyStatus::Unexpected,
         "錯誤原因:伺服器的回覆無法辨識:\"<!DOCTYPE html>\""},
        {true,
         std::string(kCaseLoginPageTag),
         {.anyFirstLineButOneSucceeds = true},
         ReplyStatus::LoginExpired,
         "錯誤原因:閒置過久或被登出,請重新登入"},
        {true,
         "0\r\n" + tag,
         {.anyFirstLineButOneSucceeds = true},
         ReplyStatus::LoginExpired,
         "錯誤原因:閒置過久或被登出,請重新登入"},
        // The case services look for their own login page.
        {true,
         "<p>" + tag,
         {.loginTag = kCaseLoginPageTag},
         ReplyStatus::Unexpected,
         "錯誤原因:伺服器的回覆無法辨識:\"<p>" + tag + "\""},
        {true,
         "<p>" + std::string(kCaseLoginPageTag),
         {.loginTag = kCaseLoginPageTag},
         ReplyStatus::LoginExpired,
         "錯誤原因:閒置過久或被登出,請重新登入"},
    };
    for (const Case& c : cases) {
        // Reset every pass so each transport case reports the same 500.
        support::LastHttpError = {500, "Internal Server Error"};
        support::ReplyMemo memo;
        memo.setText(c.reply);
        std::string lastError = "earlier";
        EXPECT_EQ(CheckReply(c.transportOk, memo, lastError, c.rules), c.status) << c.reply;
        EXPECT_EQ(lastError, c.lastError) << c.reply;
    }
}

// The server's reason reaches a message box: only its first printable line,
// without control characters, and bounded whatever the reply's size.
TEST(ReplyConventions, ARefusalShowsItsFirstPrintableLineBounded) {
    // The 1 MiB reason is cut to kServerReasonMax characters plus "...". NUL, BEL and ESC are
    // dropped, a tab becomes a blank, and lines of only control characters or blanks are skipped.
    // Direction marks, the byte-order mark, U+0085 and U+2028 are removed rather than treated as
    // line ends, so "x" stays on the shown line.
    support::MsgFile.clear();
    using namespace std::string_literals;
    const struct {
        std::string reply, shown;
    } cases[] = {
        {"1\r\n"s + std::string(1 << 20, 'x'), "錯誤原因:" + std::string(kServerReasonMax, 'x') + "..."},
        {"1\r\nbad\0 news\a\x1b[1m!\tend\r\nsecond"s, "錯誤原因:bad news[1m! end"},
        {"1\r\n\a\x1b\0\r\n  \r\n案件不存在\r\nmore"s, "錯誤原因:案件不存在"},
        {"1\r\n"s, "錯誤原因:"},
        // Nothing of the reason changes its direction or hides in it.
        {"1\r\n\u202E案件\u2066不存在\u2069\u0085\uFEFF!\u2028x"s, "錯誤原因:案件不存在!x"},
    };
    for (const auto& c : cases) {
        support::ReplyMemo memo;
        memo.setText(c.reply);
        std::string lastError;
        EXPECT_EQ(CheckReply(true, memo, lastError), ReplyStatus::Refused);
        EXPECT_EQ(lastError, c.shown) << c.reply.substr(0, 40);
    }
}

// A cut at 80 characters keeps 27 letters and 53 three-byte characters, 186 bytes, so no character
// is split.
TEST(ReplyConventions, LongFirstLineIsCutOnACharacterBoundary) {
    support::MsgFile.clear();
    std::string line(27, 'a');
    for (int i = 0; i < 60; ++i) line += "中";  // three bytes each
    support::ReplyMemo memo;
    memo.setText(line + "\r\nsecond");
    // 80 characters: the 27 letters and 53 whole characters of three bytes.
    EXPECT_EQ(UnexpectedReplyText(memo), "錯誤原因:伺服器的回覆無法辨識:\"" + line.substr(0, 27 + 53 * 3) + "...\"");
}
