#pragma once

#include <filesystem>

namespace dokarscan::workspace {

// Keeps the check log short: a log of more than 100,000 lines loses its first
// 10,001 lines. The rest is written back whole through a temporary file, so a
// crash leaves either the old or the trimmed log. Lines are kept byte for byte.
void TrimCheckLog(const std::filesystem::path& logFile);

}  // namespace dokarscan::workspace
