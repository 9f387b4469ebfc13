/*
 * Tells a web-page reply apart from a line answer, and finds the first line of a reply memo that
 * holds more than whitespace.
 */
#include "control/HtmlReply.h"

#include "support/StringHelpers.h"

namespace dokarscan::control {

bool ReplyIsHtmlPage(const support::ReplyMemo& memo) {
    const std::string text = memo.text();
    // The set includes the three UTF-8 byte-order-mark bytes, so a page that starts with a BOM or
    // blank lines is still seen as starting with '<'.
    const size_t start = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (start == std::string::npos || text[start] != '<') return false;
    return support::ContainsIgnoreAsciiCase(text, "<html") || support::ContainsIgnoreAsciiCase(text, "<!doctype");
}

std::string FirstNonBlankLine(const support::ReplyMemo& memo) {
    for (std::size_t i = 0; i < memo.lineCount(); ++i) {
        const std::string line = memo.line(i);
        // Lines made only of spaces, tabs, CR or LF are skipped; an empty string means no line had
        // content.
        if (line.find_first_not_of(" \t\r\n") != std::string::npos) return line;
    }
    return "";
}

}  // namespace dokarscan::control
