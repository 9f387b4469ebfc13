#pragma once

#include <filesystem>
#include <string_view>

namespace dokarscan::support {

// The mode argument that keeps the mode of a file replaced (a read-only page
// stays read-only) and gives a new file 0644.
inline constexpr int kKeepFileMode = -1;

// Writes bytes to a part file beside `file` (see PartFile), forces them to disk
// and renames it over `file`, so a reader sees either the old or the new
// content, never a part, even after a crash. The file gets `mode`, or with
// kKeepFileMode the permission bits it had. The part is private to the user
// until it has its mode. Throws std::runtime_error with the file name when any
// step fails.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, int mode = kKeepFileMode);

}  // namespace dokarscan::support
