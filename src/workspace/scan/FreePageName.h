#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::workspace {

// The name a new page of a document folder gets, chosen so that the write can
// never replace or extend a page the folder lists. The usual name is the next
// position (listed pages + 1); when a gap in the numbering means a listed page
// already holds that position, the page goes after the highest listed position
// instead. A page that would need a fourth digit, or a form identifier or
// extension that cannot be part of a file name, is refused with a message.
// A file of the chosen name that the list does not hold is a leftover of an
// interrupted write and may be replaced.
class FreePageName {
public:
    struct Result {
        std::string name;     // the file name to write; empty when refused
        std::string refusal;  // the message for the operator when refused
        bool ok() const { return !name.empty(); }
    };

    // listedPages: the lines of the folder's "Context.dat"; extension with its dot.
    static Result choose(const std::vector<std::string>& listedPages, std::string_view formId,
                         std::string_view extension);

    // The three-digit position a page name starts with; 0 when it has none.
    static int positionOf(std::string_view pageName);

    static constexpr int kMaxPosition = 999;
};

}  // namespace dokarscan::workspace
