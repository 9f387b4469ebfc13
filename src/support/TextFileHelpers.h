#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dokarscan::support {

// Whole-file text helpers. `codepage` empty means the `codepage` local setting.

// Writes the text as lines, each ended by CR LF (the last included), in the code
// page, replacing the file. Throws InputOutputError when it cannot be written.
void SaveTextToFile(std::string_view text, const std::filesystem::path& fileName, const std::string& codepage = {});

// The whole file as lines each followed by CR LF; the empty text when the file does
// not exist. A byte-order mark selects UTF-8 or UTF-16, otherwise the code page (a
// file that is not valid in it is read as UTF-8). Throws InputOutputError when an
// existing file cannot be read.
std::string LoadTextFile(const std::filesystem::path& fileName, const std::string& codepage = {});

// Adds the line at the end of the file (made when missing) and writes it whole as
// SaveTextToFile does. Nothing when the file name is empty.
void AppendLineToFile(std::string_view line, const std::filesystem::path& fileName, const std::string& codepage = {});

}  // namespace dokarscan::support
