#pragma once

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "control/store/CaseWorkFolders.h"

namespace dokarscan::control {

// A downloaded case or settings archive that is refused: an unsafe archive
// entry, an unsafe line of one of its list files, or names that cannot be told
// apart. The message says which file and which entry.
class DownloadRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files that arrive from the server were named on a system that ignores the
// case of names. The file `name` in `folder`: the exact name when it exists,
// else the one file whose name equals it ignoring ASCII case. Only regular
// files count (no folders, no symbolic links). Empty when none; throws
// DownloadRefused when several differ from `name` only in case and none is exact.
std::filesystem::path findServerFile(const std::filesystem::path& folder, std::string_view name);

// Longest file or folder name (in bytes) the store's file systems take.
inline constexpr std::size_t kMaxNameBytes = 255;

// A name that came from the server and may become a file or folder name: one
// plain path component (support::isPlainComponent: no control character, no
// bidirectional control ...), at most kMaxNameBytes bytes.
bool isDownloadedName(std::string_view name);

// Throws DownloadRefused naming the list file and its first offending line
// unless every line is a downloaded name (above). With `allowEmpty`, empty
// lines pass.
void requirePlainLines(const std::vector<std::string>& lines, std::string_view listName, bool allowEmpty = false);

}  // namespace dokarscan::control
