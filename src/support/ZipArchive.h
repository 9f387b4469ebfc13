#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace dokarscan::support {

// An archive that cannot be read or written, or one refused as unsafe.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packs `files` into `archive` (deflate, level 6), adding to an archive that already
// exists. Each file is stored under its bare name, in the listed order; with
// `relativePaths` under its path relative to `root` instead. With `recurse`, a listed
// folder adds every file below it. A later file of the same stored name replaces the
// earlier entry. Throws ZipError; on failure an existing archive stays unchanged.
bool ZipFiles(const std::filesystem::path& archive, const std::filesystem::path& root,
              const std::vector<std::filesystem::path>& files, bool relativePaths, bool recurse);

// Caps that keep a hostile archive from filling the disk.
struct UnzipLimits {
    std::uint64_t maxEntries = 20000;
    std::uint64_t maxTotalBytes = 4ULL << 30;  // unpacked bytes of all entries
};

// Unpacks every entry of `archive` into `destination` (created when missing),
// overwriting existing files. With `recreateFolders` each entry lands at its stored
// path below `destination`; without, directly in it under its bare name. Archives
// with absolute names, ".." components ("/" or "\" as separator), links, or more
// than the caps are refused before anything is written. Throws ZipError.
bool UnzipFile(const std::filesystem::path& archive, const std::filesystem::path& destination, bool recreateFolders,
               const UnzipLimits& limits = {});

}  // namespace dokarscan::support
