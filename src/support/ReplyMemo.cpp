#include "support/ReplyMemo.h"

namespace dokarscan::support {

void ReplyMemo::setText(std::string_view text) {
    lines_.clear();
    if (!text.empty()) addLine(text);
}

void ReplyMemo::addLine(std::string_view text) {
    std::string current;
    bool open = false;  // a line has begun and not yet ended
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines_.push_back(std::move(current));
            current.clear();
            open = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
            open = true;
        }
    }
    // The last line counts only when it holds text; adding an empty line adds one.
    if (open || text.empty()) lines_.push_back(std::move(current));
}

std::string ReplyMemo::text() const {
    std::string out;
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

std::string ReplyMemo::line(std::size_t index) const { return index < lines_.size() ? lines_[index] : std::string(); }

}  // namespace dokarscan::support
