#pragma once

#include <string>
#include <vector>

namespace dokarscan::workspace {

// The thumbnail strip without widgets: the pages shown (in strip order), the
// marks in the order they were made, and the current thumbnail. Indexes are
// 0-based; -1 is "none".
class PageStrip {
public:
    struct Keys {
        bool shift = false;
        bool ctrl = false;
    };

    // Replaces the pages; no marks and no current thumbnail.
    void setPages(std::vector<std::string> files);
    void clear() { setPages({}); }

    int count() const { return static_cast<int>(files_.size()); }
    const std::string& file(int index) const { return files_.at(static_cast<std::size_t>(index)); }
    const std::vector<std::string>& files() const { return files_; }
    int current() const { return current_; }
    const std::string& currentFile() const;

    // A click on thumbnail `index` with the keys held: Shift marks the range
    // from the current thumbnail, Ctrl toggles the mark and makes it current,
    // a plain click leaves it the only mark. Out-of-range indexes do nothing.
    void click(int index, Keys keys);
    // Marks every thumbnail between both (either order), in ascending order,
    // after removing every mark.
    void markRange(int from, int to);
    void mark(int index);
    void unmark(int index);
    void unmarkAll() { marks_.clear(); }
    bool isMarked(int index) const;
    // Marked thumbnails in marking order.
    const std::vector<int>& marks() const { return marks_; }
    // Their page files, in marking order.
    std::vector<std::string> markedFiles() const;

    // The thumbnail before or after the current one; -1 at an end or with none.
    int previous() const { return current_ > 0 ? current_ - 1 : -1; }
    int next() const { return current_ >= 0 && current_ + 1 < count() ? current_ + 1 : -1; }

private:
    bool valid(int index) const { return index >= 0 && index < count(); }

    std::vector<std::string> files_;
    std::vector<int> marks_;
    int current_ = -1;
};

}  // namespace dokarscan::workspace
