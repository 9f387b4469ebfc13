/*
 * Reads and writes whole text files with line breaks made CR LF. Loading decodes through TextCodec
 * and falls back to UTF-8 with "?" for bad bytes; saving encodes in the code page and hands the
 * bytes to writeFileAtomically. Appending loads, adds and rewrites the whole file, so its cost
 * grows with the file.
 */
#include "support/TextFileHelpers.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "support/AtomicFile.h"
#include "support/SupportError.h"
#include "support/TextCodec.h"

namespace dokarscan::support {

namespace {

// Lines of a text broken at CR LF, CR or LF; a break at the very end adds no line.
std::string withCrLfLines(std::string_view text) {
    // Example: "a\rb\r\n\nc" gives "a\r\nb\r\n\r\nc\r\n"; an empty text gives an empty result.
    std::string out;
    out.reserve(text.size() + 2);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        out.append(text.substr(start, end - start));
        out += "\r\n";
        // A CR followed directly by LF is one break; skipping the LF keeps it from adding an empty
        // line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return out;
}

void writeLines(const std::string& lines, const std::filesystem::path& fileName, const std::string& codepage) {
    std::string bytes = TextCodec(codepage).encode(lines);
    try {
        writeFileAtomically(fileName, bytes);
    } catch (const std::exception& e) {
        // Any failure of the write is raised again as InputOutputError with the same message.
        throw InputOutputError(e.what());
    }
}

}  // namespace

void SaveTextToFile(std::string_view text, const std::filesystem::path& fileName, const std::string& codepage) {
    writeLines(withCrLfLines(text), fileName, codepage);
}

std::string LoadTextFile(const std::filesystem::path& fileName, const std::string& codepage) {
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, reads as empty text.
    if (!std::filesystem::exists(fileName, ec)) return {};
    if (std::filesystem::is_directory(fileName, ec))
        throw InputOutputError("cannot read \"" + fileName.string() + "\": it is a folder");
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw InputOutputError("cannot read \"" + fileName.string() + "\": " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw InputOutputError("cannot read \"" + fileName.string() + "\"");
    std::string text;
    try {
        text = TextCodec(codepage).decode(bytes);
    } catch (const std::exception&) {
        // Fallback when decoding throws: the raw bytes read as UTF-8, each invalid byte or
        // sequence becoming "?"; a file with a UTF-16 mark and bad content also lands here.
        text = TextCodec::convert(bytes, "UTF-8", "UTF-8", true);
    }
    return withCrLfLines(text);
}

void AppendLineToFile(std::string_view line, const std::filesystem::path& fileName, const std::string& codepage) {
    if (fileName.empty()) return;
    std::string lines = LoadTextFile(fileName, codepage);
    // An empty line still adds one CR LF, since withCrLfLines gives nothing for it; a non-empty
    // loaded text already ends in CR LF, so the new line starts a line of its own.
    lines += line.empty() ? std::string("\r\n") : withCrLfLines(line);
    writeLines(lines, fileName, codepage);
}

}  // namespace dokarscan::support
