/*
 * Turns a finished service request into a ReplyStatus and the matching lastError text. CheckReply
 * tests in a fixed order: transport failure, a first line of "1", a first line of "0", the login
 * page, and then, for lenient services, any answer that is not a web page. The text builders are
 * public so that services that read their replies themselves produce the same messages.
 */
#include "control/server/ReplyConventions.h"

#include <algorithm>
#include <fstream>

#include "control/server/HtmlReply.h"
#include "control/server/ServerReason.h"
#include "support/HttpError.h"
#include "support/MessageLookup.h"

namespace dokarscan::control {

namespace {

constexpr size_t kQuotedLineMax = 80;

}  // namespace

bool ReplyHoldsTag(const support::ReplyMemo& memo, std::string_view tag) {
    for (const std::string& line : memo.lines())
        if (line.find(tag) != std::string::npos) return true;
    return false;
}

// Reads at most `limit` bytes in 64 KB chunks, so a large archive body is never loaded whole; a
// file that cannot be opened holds no tag.
bool FileHoldsTag(const std::filesystem::path& file, std::string_view tag, std::uintmax_t limit) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text;
    char chunk[64 * 1024];
    while (text.size() < limit) {
        const std::uintmax_t want = std::min<std::uintmax_t>(sizeof chunk, limit - text.size());
        in.read(chunk, static_cast<std::streamsize>(want));
        if (in.gcount() <= 0) break;
        text.append(chunk, static_cast<size_t>(in.gcount()));
    }
    return text.find(tag) != std::string::npos;
}

std::string TransportErrorText(std::string_view codeSeparator) {
    const support::THttpError& e = support::LastHttpError;
    return support::GetMsg("錯誤代碼:") + std::to_string(e.Code) + std::string(codeSeparator) + e.Text;
}

std::string RefusalText(const support::ReplyMemo& memo) { return support::GetMsg("錯誤原因:") + ServerReason(memo, 1); }

std::string LoginExpiredText() { return support::GetMsg("錯誤原因:") + support::GetMsg("閒置過久或被登出,請重新登入"); }

std::string UnexpectedReplyText(const support::ReplyMemo& memo) {
    // A reply with no lines, or with only blank lines, is reported as empty instead of being
    // quoted.
    if (memo.lineCount() == 0 || memo.text().find_first_not_of("\r\n \t") == std::string::npos)
        return support::GetMsg("錯誤原因:") + support::GetMsg("伺服器沒有回覆資料。");
    return support::GetMsg("錯誤原因:") + support::GetMsg("伺服器的回覆無法辨識:") + "\"" +
           ServerReason(memo, 0, kQuotedLineMax) + "\"";
}

ReplyStatus CheckReply(bool transportOk, const support::ReplyMemo& memo, std::string& lastError,
                       const ReplyRules& rules) {
    if (!transportOk) {
        lastError = TransportErrorText(rules.codeSeparator);
        return ReplyStatus::TransportFailure;
    }
    const std::string first = memo.line(0);
    // The refusal is checked before anything else, so even a lenient service fails on "1".
    if (first == "1") {
        lastError = RefusalText(memo);
        return ReplyStatus::Refused;
    }
    // A lenient service does not take "0" here, so its reply still goes through the login-page
    // test below.
    if (first == "0" && !rules.anyFirstLineButOneSucceeds) return ReplyStatus::Success;
    if (ReplyHoldsTag(memo, rules.loginTag)) {
        lastError = LoginExpiredText();
        return ReplyStatus::LoginExpired;
    }
    if (rules.anyFirstLineButOneSucceeds) {
        // Any line is an answer, but no login page and no web page is.
        if (ReplyHoldsTag(memo, kCaseLoginPageTag) || ReplyHoldsTag(memo, kLoginPageTag)) {
            lastError = LoginExpiredText();
            return ReplyStatus::LoginExpired;
        }
        // A lenient reply that is a web page, for example a proxy error page sent with status 200,
        // falls through to Unexpected.
        if (!ReplyIsHtmlPage(memo)) return ReplyStatus::Success;
    }
    lastError = UnexpectedReplyText(memo);
    return ReplyStatus::Unexpected;
}

}  // namespace dokarscan::control
