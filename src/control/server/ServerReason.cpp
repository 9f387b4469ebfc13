/*
 * Returns the first line from fromLine on that stays non-empty after PrintableLine, else an empty
 * text.
 */
#include "control/server/ServerReason.h"

#include "support/StringHelpers.h"

namespace dokarscan::control {

std::string ServerReason(const support::ReplyMemo& memo, std::size_t fromLine, std::size_t maxChars) {
    for (std::size_t i = fromLine; i < memo.lineCount(); ++i) {
        std::string line = support::PrintableLine(memo.line(i), maxChars);
        if (!line.empty()) return line;
    }
    // A fromLine at or past the memo's end also ends here.
    return {};
}

}  // namespace dokarscan::control
