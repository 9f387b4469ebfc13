/*
 * Reads, writes and edits the case's one-entry-per-line list files. Text is decoded through the
 * code page and split at any line break. Lists are written back with every line ended by CR LF and
 * replaced atomically. Edits are checked against the list bounds before anything changes.
 */
#include "control/store/ListFile.h"

#include <algorithm>

#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/TextCodec.h"
#include "support/TextFileHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

ListIndexError::ListIndexError(int index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")"), index_(index) {}

std::vector<std::string> splitListLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A text ending in a line break adds no empty last line, because the loop stops once start
    // reaches the end. For example, "a\r\nb\rc\n" gives a, b, c, while "a\n\nb" keeps the empty
    // middle line.
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is consumed as one break; a lone CR or LF advances by one.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

std::vector<std::string> readListFile(const fs::path& file, const std::string& codepage) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    // If the size cannot be read (for example, the file is missing), the limit is skipped and the
    // load decides. The limit is 4 << 20 = 4 194 304 bytes.
    if (!ec && size > kMaxListFileBytes)
        throw std::runtime_error("the list \"" + file.string() + "\" is refused: " + std::to_string(size) +
                                 " bytes, more than " + std::to_string(kMaxListFileBytes));
    return splitListLines(support::LoadTextFile(file, codepage));
}

std::string encodeListFile(const std::vector<std::string>& lines, const std::string& codepage) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        // The last line is ended too, so splitListLines gives the same lines back: ["a", ""]
        // encodes as "a\r\n\r\n" and splits into "a" and "".
        text += "\r\n";
    }
    return support::TextCodec(codepage).encode(text);
}

void writeListFile(const fs::path& file, const std::vector<std::string>& lines, const std::string& codepage) {
    support::writeFileAtomically(file, encodeListFile(lines, codepage));
}

void writeUtf8BomList(const fs::path& file, const std::vector<std::string>& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        // Every line is checked before anything is written, because the write happens only after
        // the loop.
        requireSingleLine(line, "list line");
        bytes += line;
        bytes += "\r\n";
    }
    support::writeFileAtomically(file, bytes);
}

void requireSingleLine(std::string_view value, std::string_view what) {
    if (value.find_first_of("\r\n") != std::string_view::npos)
        throw std::runtime_error(
            support::FormatMsg(support::GetMsg("%s\"%s\"含有換行字元"), {std::string(what), std::string(value)}));
}

void checkListEditIndex(const std::vector<std::string>& list, char op, int index) {
    const int size = static_cast<int>(list.size());
    // 'A' and unknown letters are not bounds-checked. 'I' accepts index == size, which inserts at
    // the end. 'D' accepts -1, which means deleting by value.
    switch (op) {
        case 'D':
            if (index != -1 && (index < 0 || index >= size)) throw ListIndexError(index);
            break;
        case 'E':
            if (index < 0 || index >= size) throw ListIndexError(index);
            break;
        case 'I':
            if (index < 0 || index > size) throw ListIndexError(index);
            break;
        default:
            break;
    }
}

int applyListEdit(std::vector<std::string>& list, char op, int index, const std::string& value) {
    checkListEditIndex(list, op, index);
    switch (op) {
        case 'A':
            list.push_back(value);
            return static_cast<int>(list.size()) - 1;
        case 'D':
            if (index == -1) {
                // Deleting by an empty value changes nothing, so an empty line is never removed by
                // search.
                if (value.empty()) return -1;
                auto it = std::find(list.begin(), list.end(), value);
                if (it == list.end()) return -1;
                index = static_cast<int>(it - list.begin());
            }
            list.erase(list.begin() + index);
            return index;
        case 'E':
            list[static_cast<size_t>(index)] = value;
            return index;
        case 'I':
            list.insert(list.begin() + index, value);
            return index;
        default:
            return -1;
    }
}

}  // namespace dokarscan::control
