/*
 * String helpers in two families: searches that return 1-based positions with 0 for not found, and
 * byte-level helpers for ASCII case, splitting, joining, query parsing and escaping. UnsafeCharAt
 * is the shared test for characters that must not appear raw; HasUnsafeChars, PrintableLine and
 * VisibleControls all build on it. The case helpers change only A-Z and a-z, so every other byte,
 * UTF-8 sequences included, passes through unchanged.
 */
#include "support/StringHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace dokarscan::support {

std::string ZeroPad(long long n, int width) {
    std::string s = std::to_string(n);
    // A width that is not positive, or not above the length, leaves the number as is: ZeroPad(42,
    // 5) gives "00042" and ZeroPad(123, 2) gives "123".
    if (width > 0 && s.size() < static_cast<std::size_t>(width))
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start) {
    // start is 1-based, and a start of 0 or one past the end returns 0. For example, PosFrom("b",
    // "abcb", 3) finds index 3 and returns 4.
    if (sub.empty() || start < 1 || start > text.size()) return 0;
    std::size_t p = text.find(sub, start - 1);
    return p == std::string_view::npos ? 0 : p + 1;
}

std::size_t LastPos(std::string_view sub, std::string_view text) {
    if (sub.empty()) return 0;
    std::size_t p = text.rfind(sub);
    return p == std::string_view::npos ? 0 : p + 1;
}

// Each round restarts one byte after the last match, so matches may overlap: NthPos("aa", "aaa",
// 2) is 2. An n of 0 returns 0.
std::size_t NthPos(std::string_view sub, std::string_view text, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < n; ++i) {
        pos = PosFrom(sub, text, pos + 1);
        if (pos == 0) return 0;
    }
    return pos;
}

std::size_t CountOf(std::string_view sub, std::string_view text) {
    std::size_t count = 0;
    // Overlapping matches count too: CountOf("aa", "aaa") is 2.
    for (std::size_t pos = PosFrom(sub, text, 1); pos != 0; pos = PosFrom(sub, text, pos + 1)) ++count;
    return count;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    // The search resumes after each match, so the inserted `to` is never searched again: "aaa"
    // with "aa" replaced by "b" gives "ba".
    for (std::size_t p; (p = text.find(from, start)) != std::string_view::npos; start = p + from.size()) {
        out.append(text.substr(start, p - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

void SplitToList(std::string_view delimiter, std::string_view text, std::vector<std::string>& list) {
    list.clear();
    // Empty text yields no items, but a trailing delimiter yields a trailing empty item: "a,b,"
    // split at "," gives "a", "b" and "".
    if (text.empty()) return;
    if (delimiter.empty()) {
        list.emplace_back(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t p; (p = text.find(delimiter, start)) != std::string_view::npos; start = p + delimiter.size())
        list.emplace_back(text.substr(start, p - start));
    list.emplace_back(text.substr(start));
}

std::vector<std::string> SplitToNewList(std::string_view delimiter, std::string_view text) {
    std::vector<std::string> list;
    SplitToList(delimiter, text, list);
    return list;
}

std::string JoinItems(const std::vector<std::string>& items, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) text += separator;
        text += items[i];
    }
    return text;
}

void ParseQueryString(std::string_view query, TDC& out) {
    out.clear();
    // The result always holds exactly one record, empty when the query is empty.
    out.emplace_back();
    QueryFields& fields = out.front();
    for (const std::string& item : SplitToNewList("&", query)) {
        std::size_t eq = item.find('=');
        // An item without "=" becomes a value with an empty key. So two such items, as in "a=1&&",
        // share the empty key and throw as duplicates.
        std::string key = eq == std::string::npos ? std::string() : item.substr(0, eq);
        std::string value = eq == std::string::npos ? item : item.substr(eq + 1);
        for (const auto& field : fields)
            if (field.first == key) throw std::runtime_error("Duplicates not allowed");
        fields.emplace_back(std::move(key), std::move(value));
    }
}

std::string TrimBlanks(std::string_view text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    // Only the space character is trimmed; tabs and line breaks stay.
    return std::string(text.substr(b, text.find_last_not_of(' ') - b + 1));
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CompareIgnoreAsciiCase(a, b) == 0;
}

bool ContainsIgnoreAsciiCase(std::string_view text, std::string_view part) {
    return AsciiLower(text).find(AsciiLower(part)) != std::string::npos;
}

bool ListContains(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

int CompareIgnoreAsciiCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compares upper-cased bytes as unsigned values, so "_" (0x5F) sorts after "a" (read as
        // 0x41), and bytes above 0x7F sort after all ASCII.
        const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    // When all shared bytes match, the shorter string sorts first.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t n = 0;
    // Counts every byte that is not a continuation byte (10xxxxxx), so "é" (C3 A9) counts as one.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool HasAsciiControl(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

std::size_t UnsafeCharAt(std::string_view text, std::size_t i) {
    // Bytes past the end read as 0, which matches none of the multibyte patterns, so a sequence
    // cut off at the end is not flagged.
    const auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    const unsigned char c = at(0);
    // Returns the byte length of the unsafe character that starts at i, or 0 when it is not
    // unsafe; callers advance by this length.
    if (c < 0x20 || c == 0x7F) return 1;
    // C2 80 to C2 9F encode U+0080 to U+009F.
    if (c == 0xC2 && at(1) >= 0x80 && at(1) <= 0x9F) return 2;                   // C1
    if (c == 0xE2 && at(1) == 0x80 && at(2) >= 0xA8 && at(2) <= 0xAE) return 3;  // U+2028-U+202E
    if (c == 0xE2 && at(1) == 0x81 && at(2) >= 0xA6 && at(2) <= 0xA9) return 3;  // U+2066-U+2069
    if (c == 0xEF && at(1) == 0xBB && at(2) == 0xBF) return 3;                   // U+FEFF
    return 0;
}

bool HasUnsafeChars(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (UnsafeCharAt(text, i) > 0) return true;
    return false;
}

std::string PrintableLine(std::string_view line, std::size_t maxChars) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Output stops at the first line break; the rest of the text is dropped.
        if (c == '\n' || c == '\r') break;
        if (c == '\t') {
            out += ' ';
        } else if (const std::size_t unsafe = UnsafeCharAt(line, i)) {
            // An unsafe character is dropped whole, together with its continuation bytes.
            i += unsafe - 1;
        } else {
            // chars counts lead bytes only, so the cut falls between whole UTF-8 characters: with
            // maxChars 3, "abcd" gives "abc...".
            if ((c & 0xC0) != 0x80 && chars++ == maxChars) {
                out = TrimBlanks(out) + "...";
                return out;
            }
            out += static_cast<char>(c);
        }
    }
    return TrimBlanks(out);
}

namespace {

// Upper-case digits: 0x1B is written as "1B".
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string VisibleControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A tab stays raw, even though UnsafeCharAt flags it.
        const std::size_t unsafe = c == '\t' ? 0 : UnsafeCharAt(text, i);
        if (unsafe == 0) {
            out += text[i];
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (unsafe == 1) {
            out += "\\x";
            AppendHexByte(out, c);
        } else {
            // The code point of a character of two or three bytes.
            const unsigned long code =
                unsafe == 2 ? ((c & 0x1FUL) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3FUL)
                            : ((c & 0x0FUL) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3FUL) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3FUL);
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
            // Skips the continuation bytes already consumed by the decoding.
            i += unsafe - 1;
        }
    }
    return out;
}

}  // namespace dokarscan::support
