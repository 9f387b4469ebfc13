#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

// Digest of a page file: MD5 of its bytes from offset 1024 to the end, as 32
// upper-case hexadecimal digits (a file of 1024 bytes or less has the digest
// of empty input). Throws std::runtime_error when the file cannot be read.
std::string GetFileMD5(const std::filesystem::path& file);
// MD5 of all the file's bytes, in the same form.
std::string WholeFileMD5(const std::filesystem::path& file);

}  // namespace dokarscan::control
