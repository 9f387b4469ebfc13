#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::control {

// The plain list files of the case store: one entry per line, in the code page
// (no byte-order mark when written), every line ended by CR LF.

// An index outside the list of a 'D', 'E' or 'I' edit.
class ListIndexError : public std::out_of_range {
public:
    explicit ListIndexError(int index);
    int index() const { return index_; }

private:
    int index_;
};

// Splits text into lines at CR LF, CR or LF; an empty last line does not count.
std::vector<std::string> splitListLines(std::string_view text);

// Largest list file read; a longer one is refused (throws naming the file).
// A real case's lists stay far below it.
inline constexpr std::uintmax_t kMaxListFileBytes = 4u << 20;

// The lines of a list file; a missing file is an empty list. A byte-order mark
// selects UTF-8 or UTF-16, otherwise the bytes are in `codepage` (empty: the
// local setting; bytes that are not valid in it are read as UTF-8). Throws
// when the file exists but cannot be read.
std::vector<std::string> readListFile(const std::filesystem::path& file, const std::string& codepage = {});

// The bytes of a list file holding `lines`.
std::string encodeListFile(const std::vector<std::string>& lines, const std::string& codepage = {});

// Writes the whole list to a temporary file and renames it over `file`.
void writeListFile(const std::filesystem::path& file, const std::vector<std::string>& lines,
                   const std::string& codepage = {});

// Writes lines ended by CR LF as UTF-8 with a byte-order mark (through a
// temporary file); throws before writing when a line holds CR or LF.
void writeUtf8BomList(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Throws when `value` cannot be stored as one line (it holds CR or LF).
void requireSingleLine(std::string_view value, std::string_view what);

// Applies one edit to a list: 'A' appends value; 'D' deletes the line at index,
// or with index -1 the first line equal to a non-empty value; 'E' replaces the
// line at index; 'I' inserts value as the line at index; any other letter does
// nothing. Throws ListIndexError before changing anything. Returns the index
// of the line appended, deleted, replaced or inserted, or -1 when nothing changed.
int applyListEdit(std::vector<std::string>& list, char op, int index, const std::string& value);

// Throws ListIndexError when applyListEdit would refuse this index.
void checkListEditIndex(const std::vector<std::string>& list, char op, int index);

}  // namespace dokarscan::control
