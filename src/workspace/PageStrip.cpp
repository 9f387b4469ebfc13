/*
 * Tracks a list of page files, the current index (-1 for none) and the marked indices in the order
 * they were marked. Shift marks the range from the current page, ctrl toggles one page, and a
 * plain click marks only the clicked one.
 */
#include "workspace/pages/PageStrip.h"

#include <algorithm>

namespace dokarscan::workspace {

void PageStrip::setPages(std::vector<std::string> files) {
    files_ = std::move(files);
    marks_.clear();
    current_ = -1;
}

const std::string& PageStrip::currentFile() const {
    static const std::string none;
    return valid(current_) ? files_[static_cast<std::size_t>(current_)] : none;
}

void PageStrip::click(int index, Keys keys) {
    if (!valid(index)) return;
    if (keys.shift) {
        // With no current page, the range starts and ends at the clicked index.
        markRange(current_ >= 0 ? current_ : index, index);
    } else if (keys.ctrl) {
        if (isMarked(index))
            unmark(index);
        else
            mark(index);
    } else {
        marks_.clear();
        mark(index);
    }
    current_ = index;
}

void PageStrip::markRange(int from, int to) {
    marks_.clear();
    if (from > to) std::swap(from, to);
    // Bounds are clamped to the list, so a range of 2..9 over 5 files marks 2, 3 and 4.
    for (int i = std::max(from, 0); i <= to && i < count(); ++i) marks_.push_back(i);
}

void PageStrip::mark(int index) {
    if (valid(index) && !isMarked(index)) marks_.push_back(index);
}

void PageStrip::unmark(int index) { std::erase(marks_, index); }

bool PageStrip::isMarked(int index) const { return std::find(marks_.begin(), marks_.end(), index) != marks_.end(); }

std::vector<std::string> PageStrip::markedFiles() const {
    std::vector<std::string> out;
    for (int i : marks_) out.push_back(files_[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace dokarscan::workspace
