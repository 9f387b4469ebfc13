#pragma once

#include <filesystem>
#include <string_view>

namespace dokarscan::support {

// Writes bytes to a part file beside `file` (see PartFile), forces them to disk
// and renames it over `file`, so a reader sees either the old or the new
// content, never a part, even after a crash. A new file gets `mode`; a file
// replaced keeps its permission bits. The part is private to the user until it
// has its mode. Throws std::runtime_error with the file name when any step
// fails.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, int mode = 0644);

}  // namespace dokarscan::support
