#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::support {

// The text that receives a server reply, read line by line. Lines end at CR LF, CR
// or LF; an empty last line does not count; a line beyond the last reads as empty.
// Bytes are kept as they came (the replies are UTF-8).
class ReplyMemo {
public:
    void clear() { lines_.clear(); }
    // Replaces the whole text.
    void setText(std::string_view text);
    // Adds one line (a line break inside `line` starts further lines).
    void addLine(std::string_view line);

    // Every line followed by CR LF.
    std::string text() const;
    std::size_t lineCount() const { return lines_.size(); }
    // Line `index` (0-based); empty beyond the last.
    std::string line(std::size_t index) const;
    const std::vector<std::string>& lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace dokarscan::support
