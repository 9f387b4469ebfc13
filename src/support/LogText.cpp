/*
 * Builds a log entry as a list of lines and renders it with each line escaped by VisibleControls
 * and CR LF between lines.
 */
#include "support/LogText.h"

#include "support/StringHelpers.h"

namespace dokarscan::support {

LogText::LogText(std::string line) : lines_{std::move(line)} {}

LogText::LogText(const char* line) : lines_{std::string(line)} {}

LogText LogText::lines(const std::string& head, const std::vector<std::string>& items) {
    LogText entry;
    entry.lines_.push_back(head);
    if (items.empty()) return entry;
    // The first item shares the head's line: head "List=" with items {a, b} gives the lines
    // "List=a", "b" and "", which text() joins as "List=a\r\nb\r\n".
    entry.lines_.front() += items.front();
    entry.lines_.insert(entry.lines_.end(), items.begin() + 1, items.end());
    entry.lines_.emplace_back();  // the last item's line break
    return entry;
}

LogText LogText::withPrefix(const std::string& prefix) const {
    LogText entry = *this;
    // front() always exists, since both public constructors and lines() put at least one line in
    // lines_.
    entry.lines_.front().insert(0, prefix);
    return entry;
}

std::string LogText::text() const {
    std::string out;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0) out += "\r\n";
        out += VisibleControls(lines_[i]);
    }
    return out;
}

}  // namespace dokarscan::support
