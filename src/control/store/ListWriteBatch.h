#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dokarscan::support {
class PartFile;
}

namespace dokarscan::control {

// Several list files changed together with no room needed once begun: every
// new content is first written whole to a part file beside its list, and
// only when all are written do they take their lists' places, by renames. A
// full disk therefore stops the batch before any list has changed; a batch
// dropped before commit() leaves every list as it was.
class ListWriteBatch {
public:
    explicit ListWriteBatch(std::string codepage);
    ~ListWriteBatch();
    ListWriteBatch(const ListWriteBatch&) = delete;
    ListWriteBatch& operator=(const ListWriteBatch&) = delete;

    // Writes the new content of `file` to its part; an empty list removes the
    // file at the commit. Throws std::runtime_error naming the file.
    void stage(const std::filesystem::path& file, const std::vector<std::string>& lines);
    bool empty() const { return entries_.empty(); }

    // Puts the staged lists in place in the order staged. Throws on the first
    // that fails; `committed()` then tells how many went in before it.
    void commit();
    std::size_t committed() const { return committed_; }

private:
    struct Entry {
        std::filesystem::path file;
        std::unique_ptr<support::PartFile> part;  // none: the list goes
    };
    std::string codepage_;
    std::vector<Entry> entries_;
    std::size_t committed_ = 0;
};

}  // namespace dokarscan::control
