#pragma once

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace dokarscan::support {

// A file written beside `target` under a name of its own (the target's name,
// ".part" and a random number) that replaces the target only through commit(),
// so a reader sees either the old or the new content, never a part. A part
// dropped without a commit is removed.
class PartFile {
public:
    // Bytes the part's name adds to the target's at most: ".part" and up to nine digits.
    static constexpr std::size_t kNameSuffixBytes = 14;

    // Whether close() forces the bytes to the disk before the rename.
    enum class Durability { Buffered, Synced };

    // Creates the part (never through a link; `createMode` before the umask).
    // Throws std::system_error("cannot create the file <target>" and the reason)
    // when no such file can be made.
    explicit PartFile(std::filesystem::path target, int createMode = 0666);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Open for writing until close(); null afterwards.
    FILE* stream() const { return stream_; }
    const std::filesystem::path& path() const { return part_; }
    const std::filesystem::path& target() const { return target_; }

    // Flushes and closes the stream; the first failure (a write error seen
    // earlier included). Does nothing once closed.
    [[nodiscard]] std::error_code close(Durability durability = Durability::Buffered);
    // Closes when still open, then renames the part over the target. On a
    // failure the part stays until this object goes.
    [[nodiscard]] std::error_code commit(Durability durability = Durability::Buffered);

private:
    std::filesystem::path target_;
    std::filesystem::path part_;
    FILE* stream_ = nullptr;
    bool committed_ = false;
};

}  // namespace dokarscan::support
