#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace dokarscan::support {

// Writes bytes to a temporary file beside `file`, flushes it to disk and renames it
// over `file`, so a reader sees either the old or the new content, never a part.
// Throws std::runtime_error with the file name when any step fails.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, int mode = 0644);

// Creates a new file beside `target` (its name, ".part" and a random number) and
// opens it for writing in `out`, so a download can replace `target` only once it is
// complete. Returns the new file's path; throws std::runtime_error("cannot create
// the file <target>") when no such file can be made.
std::filesystem::path createPartFileBeside(const std::filesystem::path& target, FILE*& out);

}  // namespace dokarscan::support
