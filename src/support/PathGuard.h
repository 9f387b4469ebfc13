#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dokarscan::support {

// True when `name` can stand as one plain path component: not empty, not "." or
// "..", without "/", "\" or NUL, and without the characters of UnsafeCharAt
// (controls, bidirectional controls, line and paragraph separators, the
// byte-order mark). Every name that comes from outside (barcodes, properties,
// server lists, archive entries) passes this before it touches the disk.
bool isPlainComponent(std::string_view name);

// True when `path` lies inside `root` (or is `root` itself) once both are made
// absolute and ".."/symbolic links of existing parts are resolved.
bool isInsideRoot(const std::filesystem::path& path, const std::filesystem::path& root);

// Throws std::runtime_error naming `what` when isPlainComponent fails.
void requirePlainComponent(std::string_view name, std::string_view what);
// Throws std::runtime_error when isInsideRoot fails.
void requireInsideRoot(const std::filesystem::path& path, const std::filesystem::path& root);

// Maps a server "LOCAL_PATH" (a Windows path such as "D:\Scan\") under `root`:
// the drive letter is dropped and "\" becomes "/". Throws when the result would
// leave `root`. The result ends with "/".
std::filesystem::path mapServerLocalPath(std::string_view localPath, const std::filesystem::path& root);

}  // namespace dokarscan::support
