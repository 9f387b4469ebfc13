#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "support/ReplyMemo.h"

namespace dokarscan::control {

// The web application's login page, which it sends instead of an answer when
// the login has expired.
inline constexpr std::string_view kLoginPageTag =
    "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>";
// The same page as the case upload and the case download over HTTP meet it.
inline constexpr std::string_view kCaseLoginPageTag =
    "<script type=\"text/javascript\" src=\"scripts/DOKAR00/login.js\"></script>";

enum class ReplyStatus {
    Success,           // first line "0"; the data follow
    TransportFailure,  // the request itself failed
    Refused,           // first line "1"; the reason is on line 2
    LoginExpired,      // the login page came back
    Unexpected,        // any other reply
};

// How a service reads its replies; the defaults are the common rules.
struct ReplyRules {
    std::string_view loginTag = kLoginPageTag;
    // Some services count every first line but "1" as success (after the login test).
    bool anyFirstLineButOneSucceeds = false;
    // Between the error code and its text in a transport failure.
    std::string_view codeSeparator = ",";
};

// Applies the reply conventions to a finished request and writes `lastError`
// on failure: "錯誤代碼:" + code + separator + text for a transport failure
// (from support::LastHttpError), "錯誤原因:" + line 2 for a refusal, "錯誤原因:"
// + the expired-login message for the login page, and for a reply that is none
// of these a reason that quotes its first line (or says it was empty).
ReplyStatus CheckReply(bool transportOk, const support::ReplyMemo& memo, std::string& lastError,
                       const ReplyRules& rules = {});

// Whether a line of the reply holds `tag` (a login page's mark).
bool ReplyHoldsTag(const support::ReplyMemo& memo, std::string_view tag);

// How far into a large body kept as a file (a case or settings archive) the
// login page is looked for.
inline constexpr std::uintmax_t kLoginPageSearch = 64 * 1024;

// Whether the first `limit` bytes of a body kept as a file hold `tag`; the memo
// holds a short reply only, so a longer login page is found here.
bool FileHoldsTag(const std::filesystem::path& file, std::string_view tag,
                  std::uintmax_t limit = std::numeric_limits<std::uintmax_t>::max());

// The texts of `lastError`, for services that build them themselves.
std::string TransportErrorText(std::string_view codeSeparator = ",");
std::string RefusalText(const support::ReplyMemo& memo);
std::string LoginExpiredText();
std::string UnexpectedReplyText(const support::ReplyMemo& memo);

}  // namespace dokarscan::control
