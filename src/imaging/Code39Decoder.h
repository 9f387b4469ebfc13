#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "imaging/BarcodeRuns.h"

namespace dokarscan::imaging {

// One row of the Code 39 table: the character, its wide flags (bars 1-5 in
// bits 8..4, spaces 1-4 in bits 3..0) and its check value.
struct Code39Record {
    char16_t character;
    std::uint16_t pattern;
    std::uint8_t check;
};

namespace code39 {

// Wide flags written the usual way: five bar flags, then four space flags.
constexpr std::uint16_t flags(unsigned bars, unsigned spaces) { return static_cast<std::uint16_t>(bars << 4 | spaces); }

// Bar patterns shared by the four groups of ten characters ("1" .. "9", "0").
constexpr unsigned kB1 = 0b10001, kB2 = 0b01001, kB3 = 0b11000, kB4 = 0b00101, kB5 = 0b10100, kB6 = 0b01100,
                   kB7 = 0b00011, kB8 = 0b10010, kB9 = 0b01010, kB0 = 0b00110;

}  // namespace code39

// The 43 characters of Code 39 and the start/stop character "*".
inline constexpr std::array<Code39Record, 44> kCode39Table = {{
    {u'0', code39::flags(code39::kB0, 0b0100), 0},  {u'1', code39::flags(code39::kB1, 0b0100), 1},
    {u'2', code39::flags(code39::kB2, 0b0100), 2},  {u'3', code39::flags(code39::kB3, 0b0100), 3},
    {u'4', code39::flags(code39::kB4, 0b0100), 4},  {u'5', code39::flags(code39::kB5, 0b0100), 5},
    {u'6', code39::flags(code39::kB6, 0b0100), 6},  {u'7', code39::flags(code39::kB7, 0b0100), 7},
    {u'8', code39::flags(code39::kB8, 0b0100), 8},  {u'9', code39::flags(code39::kB9, 0b0100), 9},
    {u'A', code39::flags(code39::kB1, 0b0010), 10}, {u'B', code39::flags(code39::kB2, 0b0010), 11},
    {u'C', code39::flags(code39::kB3, 0b0010), 12}, {u'D', code39::flags(code39::kB4, 0b0010), 13},
    {u'E', code39::flags(code39::kB5, 0b0010), 14}, {u'F', code39::flags(code39::kB6, 0b0010), 15},
    {u'G', code39::flags(code39::kB7, 0b0010), 16}, {u'H', code39::flags(code39::kB8, 0b0010), 17},
    {u'I', code39::flags(code39::kB9, 0b0010), 18}, {u'J', code39::flags(code39::kB0, 0b0010), 19},
    {u'K', code39::flags(code39::kB1, 0b0001), 20}, {u'L', code39::flags(code39::kB2, 0b0001), 21},
    {u'M', code39::flags(code39::kB3, 0b0001), 22}, {u'N', code39::flags(code39::kB4, 0b0001), 23},
    {u'O', code39::flags(code39::kB5, 0b0001), 24}, {u'P', code39::flags(code39::kB6, 0b0001), 25},
    {u'Q', code39::flags(code39::kB7, 0b0001), 26}, {u'R', code39::flags(code39::kB8, 0b0001), 27},
    {u'S', code39::flags(code39::kB9, 0b0001), 28}, {u'T', code39::flags(code39::kB0, 0b0001), 29},
    {u'U', code39::flags(code39::kB1, 0b1000), 30}, {u'V', code39::flags(code39::kB2, 0b1000), 31},
    {u'W', code39::flags(code39::kB3, 0b1000), 32}, {u'X', code39::flags(code39::kB4, 0b1000), 33},
    {u'Y', code39::flags(code39::kB5, 0b1000), 34}, {u'Z', code39::flags(code39::kB6, 0b1000), 35},
    {u'-', code39::flags(code39::kB7, 0b1000), 36}, {u'.', code39::flags(code39::kB8, 0b1000), 37},
    {u' ', code39::flags(code39::kB9, 0b1000), 38}, {u'$', code39::flags(0, 0b1110), 39},
    {u'/', code39::flags(0, 0b1101), 40},           {u'+', code39::flags(0, 0b1011), 41},
    {u'%', code39::flags(0, 0b0111), 42},           {u'*', code39::flags(code39::kB0, 0b1000), 0},
}};

// Every row filled, each pattern used once.
constexpr bool code39TableIsSound() {
    for (std::size_t i = 0; i < kCode39Table.size(); ++i) {
        if (kCode39Table[i].character == 0 || kCode39Table[i].pattern >= 512) return false;
        for (std::size_t j = i + 1; j < kCode39Table.size(); ++j)
            if (kCode39Table[i].pattern == kCode39Table[j].pattern) return false;
    }
    return true;
}
static_assert(kCode39Table.size() == 44 && code39TableIsSound());

// Wide flags of a line's runs, bars and spaces apart (1 wide, 0 narrow).
struct WideFlags {
    std::array<std::uint8_t, kMaxRuns> bars{};
    std::array<std::uint8_t, kMaxRuns> spaces{};
};

// Per character of 5 bars and 5 spaces: the two widest bar widths and the
// widest of the first four spaces are wide; the gap after the character is narrow.
void MarkWideElements39(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide);

// Over the whole line: a run is wide when longer than (shortest non-zero +
// longest) / 2, rounded, plus `offset`; bars and spaces are judged apart.
void ClassifyWideNarrow(const RunArray& bars, const RunArray& spaces, int r, int offset, WideFlags& wide);

// Per character of 9 elements: the three widest are wide, as every Code 39
// character has three wide elements. Where single pixels decide (a narrow bar
// a pixel wider than its neighbours, a wide space a pixel short of the others)
// the two rules above fail on clean symbols; this one judges each character
// on its own. False, with no wide flags, when a character's three widest do
// not stand clear of the other six or the runs are no whole characters.
bool MarkThreeWidest39(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide);

// Over the whole line, bars and spaces apart: the threshold that splits the
// widths into two groups with the least spread within each (two-means). Ink
// spread widens every bar and narrows every space by the same pixel, so that a
// wide space can come as narrow as a narrow bar and the halfway rules above
// misjudge it; each kind on its own still falls into two clear groups. False,
// with no wide flags, when a kind does not: the wide group's narrowest must be
// at least 1.3 times the narrow group's mean.
bool ClassifyWideNarrowGroups(const RunArray& bars, const RunArray& spaces, int r, WideFlags& wide);

// Decodes characters of 5 runs each from the wide flags. Returns the text
// between the two "*" characters, or nothing when the line is no Code 39
// symbol. `trimBlanks` removes leading and trailing blanks before the start and
// stop characters are checked.
std::optional<std::string> DecodeCode39(const WideFlags& wide, int r, bool trimBlanks);

}  // namespace dokarscan::imaging
