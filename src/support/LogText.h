#pragma once

#include <string>
#include <vector>

namespace dokarscan::support {

// The text of one log entry. A text given as a string is one line: whatever it
// took from outside cannot break it, so its unsafe characters (line breaks,
// controls, bidirectional controls ...) are written visibly. The system's own
// entries of several lines are made with lines(): each line is written visibly
// on its own, and the lines are joined by CR LF.
class LogText {
public:
    // Every log call of one line passes its text as it is.
    LogText(std::string line);  // NOLINT(google-explicit-constructor)
    LogText(const char* line);  // NOLINT(google-explicit-constructor)

    // `head` followed by the items, each ended by a line break, as the
    // system's lists are logged ("OMRFileList.Text=" and its pages).
    static LogText lines(const std::string& head, const std::vector<std::string>& items);

    // The entry with `prefix` (the log line's time and case) before its first line.
    LogText withPrefix(const std::string& prefix) const;

    // The entry as the log file receives it, before the CR LF that ends it.
    std::string text() const;

private:
    LogText() = default;
    std::vector<std::string> lines_;
};

}  // namespace dokarscan::support
