#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dokarscan::support {

// Positions are 1-based and count bytes of the UTF-8 text; 0 means "not found".
// Comparisons are exact (case-sensitive).

// Decimal text of n with "0" put in front until it is `width` long (never cut);
// the zeros go before a minus sign: ZeroPad(-5, 3) == "0-5".
std::string ZeroPad(long long n, int width);

// First position of `sub` in `text` at or after `start`; 0 when absent, when `sub`
// is empty or when start is below 1.
std::size_t PosFrom(std::string_view sub, std::string_view text, std::size_t start);
// Position of the last occurrence, overlapping ones included ("aa" in "aaa" gives 2).
std::size_t LastPos(std::string_view sub, std::string_view text);
// Position of the n-th occurrence, overlapping ones counted; 0 when n is below 1 or
// there are fewer than n occurrences.
std::size_t NthPos(std::string_view sub, std::string_view text, std::size_t n);
// Number of occurrences, overlapping ones included ("aa" in "aaaa" counts 3).
std::size_t CountOf(std::string_view sub, std::string_view text);

// Every occurrence of `from` replaced by `to`, left to right; replaced text is not
// searched again. An empty `from` leaves the text as it is.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The parts of `text` between delimiters: the empty text gives no parts, a text
// ending with the delimiter gives an empty last part, a text without it gives
// itself. SplitToList clears `list` first.
std::vector<std::string> SplitToNewList(std::string_view delimiter, std::string_view text);
void SplitToList(std::string_view delimiter, std::string_view text, std::vector<std::string>& list);
// The items with the separator between each two of them: none for no items,
// the item alone for one.
std::string JoinItems(const std::vector<std::string>& items, std::string_view separator);

// The text without the blanks (spaces only) at its start and end.
std::string TrimBlanks(std::string_view text);

// ASCII case folding: only the letters A-Z and a-z change; every other byte (UTF-8
// or code-page text) stays as it is, whatever the process locale says.
char AsciiLower(char c);
char AsciiUpper(char c);
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b);
bool ContainsIgnoreAsciiCase(std::string_view text, std::string_view part);
// Order ignoring ASCII case (<0, 0, >0), letters folded to upper case as the
// form's lists always sorted (so "_" comes after the letters); a text that is a
// prefix of the other comes first.
int CompareIgnoreAsciiCase(std::string_view a, std::string_view b);

// Whether `list` holds `item` (exact comparison).
bool ListContains(const std::vector<std::string>& list, std::string_view item);

// Two upper-case hexadecimal digits of the byte, appended to `out`.
void AppendHexByte(std::string& out, unsigned char byte);
// Value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

// Number of characters of a UTF-8 text (bytes that do not continue a sequence).
std::size_t Utf8Length(std::string_view text);

// True when the text holds an ASCII control character (below 0x20, or DEL).
bool HasAsciiControl(std::string_view text);

// Bytes of the character at text[i] that no name or shown text from outside
// may hold, 0 when it is none of them: the controls C0 (the tab included),
// DEL and C1 (U+0080-U+009F), the bidirectional controls (U+202A-U+202E,
// U+2066-U+2069), the line and paragraph separators (U+2028, U+2029) and the
// byte-order mark (U+FEFF). The text is read as UTF-8.
std::size_t UnsafeCharAt(std::string_view text, std::size_t i);
// Whether the text holds a character of UnsafeCharAt.
bool HasUnsafeChars(std::string_view text);

// A line fit to show to the operator: the text up to its first line break,
// without the characters of UnsafeCharAt (a tab becomes a blank), trimmed, and
// cut after `maxChars` characters with "..." added.
std::string PrintableLine(std::string_view line, std::size_t maxChars);

// The text with each character of UnsafeCharAt but the tab written visibly, as
// "\r", "\n", "\x1B" or "\u202E": a name or reply from outside then stays on
// its line and in its order.
std::string VisibleControls(std::string_view text);

// Fields of one query string in their order; keys are unique.
using QueryFields = std::vector<std::pair<std::string, std::string>>;
using TDC = std::vector<QueryFields>;

// Splits "a=1&b=2" at "&" and each item at its first "=" (no decoding); an item
// without "=" gives the empty key. `out` becomes one element holding the fields.
// A repeated key throws std::runtime_error("Duplicates not allowed"), the fields
// before it staying in `out`.
void ParseQueryString(std::string_view query, TDC& out);

}  // namespace dokarscan::support
