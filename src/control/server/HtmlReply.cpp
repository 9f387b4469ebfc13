/*
 * Recognises web pages sent in place of a service's line answer, and picks a first line fit to
 * show.
 */
#include "control/server/HtmlReply.h"

#include "control/server/ServerReason.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

bool ReplyIsHtmlPage(const support::ReplyMemo& memo) {
    const std::string text = memo.text();
    // Blanks and UTF-8 byte-order-mark bytes are skipped before the test for '<'; a blank reply is
    // not a page.
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos || text[start] != '<') return false;
    return support::ContainsIgnoreAsciiCase(text, "<html") || support::ContainsIgnoreAsciiCase(text, "<!doctype");
}

std::string FirstNonBlankLine(const support::ReplyMemo& memo) { return ServerReason(memo, 0); }

}  // namespace dokarscan::control
