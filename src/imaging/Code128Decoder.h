#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/BarcodeRuns.h"

namespace dokarscan::imaging {

// One symbol of Code 128: its text in set A and in set B, its six element
// widths (bar first) and its value.
struct TCode128Record {
    std::string_view setA;
    std::string_view setB;
    std::string_view pattern;
    std::uint8_t value;
};

inline constexpr std::array<TCode128Record, 103> kCode128Table = {{
    {"", "", "212222", 0},
    {"!", "!", "222122", 1},
    {"\"", "\"", "222221", 2},
    {"#", "#", "121223", 3},
    {"$", "$", "121322", 4},
    {"%", "%", "131222", 5},
    {"&", "&", "122213", 6},
    {"'", "'", "122312", 7},
    {"(", "(", "132212", 8},
    {")", ")", "221213", 9},
    {"*", "*", "221312", 10},
    {"+", "+", "231212", 11},
    {",", ",", "112232", 12},
    {"-", "-", "122132", 13},
    {".", ".", "122231", 14},
    {"/", "/", "113222", 15},
    {"0", "0", "123122", 16},
    {"1", "1", "123221", 17},
    {"2", "2", "223211", 18},
    {"3", "3", "221132", 19},
    {"4", "4", "221231", 20},
    {"5", "5", "213212", 21},
    {"6", "6", "223112", 22},
    {"7", "7", "312131", 23},
    {"8", "8", "311222", 24},
    {"9", "9", "321122", 25},
    {":", ":", "321221", 26},
    {";", ";", "312212", 27},
    {"<", "<", "322112", 28},
    {"=", "=", "322211", 29},
    {">", ">", "212123", 30},
    {"?", "?", "212321", 31},
    {"@", "@", "232121", 32},
    {"A", "A", "111323", 33},
    {"B", "B", "131123", 34},
    {"C", "C", "131321", 35},
    {"D", "D", "112313", 36},
    {"E", "E", "132113", 37},
    {"F", "F", "132311", 38},
    {"G", "G", "211313", 39},
    {"H", "H", "231113", 40},
    {"I", "I", "231311", 41},
    {"J", "J", "112133", 42},
    {"K", "K", "112331", 43},
    {"L", "L", "132131", 44},
    {"M", "M", "113123", 45},
    {"N", "N", "113321", 46},
    {"O", "O", "133121", 47},
    {"P", "P", "313121", 48},
    {"Q", "Q", "211331", 49},
    {"R", "R", "231131", 50},
    {"S", "S", "213113", 51},
    {"T", "T", "213311", 52},
    {"U", "U", "213131", 53},
    {"V", "V", "311123", 54},
    {"W", "W", "311321", 55},
    {"X", "X", "331121", 56},
    {"Y", "Y", "312113", 57},
    {"Z", "Z", "312311", 58},
    {"[", "[", "332111", 59},
    {"\\", "\\", "314111", 60},
    {"]", "]", "221411", 61},
    {"^", "^", "431111", 62},
    {"_", "_", "111224", 63},
    {"NUL", "`", "111422", 64},
    {"SOH", "a", "121124", 65},
    {"STX", "b", "121421", 66},
    {"ETX", "c", "141122", 67},
    {"EOT", "d", "141221", 68},
    {"ENQ", "e", "112214", 69},
    {"ACK", "f", "112412", 70},
    {"BEL", "g", "122114", 71},
    {"BS", "h", "122411", 72},
    {"HT", "i", "142112", 73},
    {"LF", "j", "142211", 74},
    {"VT", "k", "241211", 75},
    {"FF", "l", "221114", 76},
    {"CR", "m", "413111", 77},
    {"SO", "n", "241112", 78},
    {"SI", "o", "134111", 79},
    {"DLE", "p", "111242", 80},
    {"DC1", "q", "121142", 81},
    {"DC2", "r", "121241", 82},
    {"DC3", "s", "114212", 83},
    {"DC4", "t", "124112", 84},
    {"NAK", "u", "124211", 85},
    {"SYN", "v", "411212", 86},
    {"ETB", "w", "421112", 87},
    {"CAN", "x", "421211", 88},
    {"EM", "y", "212141", 89},
    {"SUB", "z", "214121", 90},
    {"ESC", "{", "412121", 91},
    {"FS", "|", "111143", 92},
    {"GS", "}", "111341", 93},
    {"RS", "~", "131141", 94},
    {"US", "del", "114113", 95},
    {"FNC3", "FNC3", "114311", 96},
    {"FNC2", "FNC2", "411113", 97},
    {"SHIFT", "SHIFT", "411311", 98},
    {"CODE C", "CODE C", "113141", 99},
    {"CODE B", "FNC 4", "114131", 100},
    {"FNC 4", "CODE A", "311141", 101},
    {"FNC1", "FNC1", "411131", 102},
}};

inline constexpr std::string_view kCode128StartA = "211412";
inline constexpr std::string_view kCode128StartB = "211214";
inline constexpr std::string_view kCode128StartC = "211232";
inline constexpr std::string_view kCode128Stop = "233111";  // first six of its seven elements

constexpr bool code128TableIsSound() {
    for (std::size_t i = 0; i < kCode128Table.size(); ++i) {
        const auto& row = kCode128Table[i];
        if (row.value != i || row.pattern.size() != 6) return false;
        int modules = 0;
        for (char c : row.pattern) {
            if (c < '1' || c > '4') return false;
            modules += c - '0';
        }
        if (modules != 11) return false;
        for (std::size_t j = i + 1; j < kCode128Table.size(); ++j)
            if (row.pattern == kCode128Table[j].pattern) return false;
    }
    return true;
}
static_assert(kCode128Table.size() == 103 && code128TableIsSound());

// Bars of a line in modules: the module is the width of the start's first two
// bars and the stop's four bars over 11. Returns false (and leaves `out` as the
// input) when those bars sum to 0.
bool NormalizeRunsModule11(const RunArray& bars, int r, RunArray& out);

// Spaces of a line in modules (1..4): the unit is the start's three spaces and
// the stop's three over 12, or over 10 when the line turns out to begin with the
// set C start.
bool NormalizeRunsUnit12(const RunArray& spaces, const RunArray& normalizedBars, int r, RunArray& out);

// Decodes normalised runs: start, symbols, check symbol, stop. Returns the
// data text, or nothing when the line is no valid Code 128 symbol.
std::optional<std::string> DecodeCode128(const RunArray& bars, const RunArray& spaces, int r);

// Decodes raw runs symbol by symbol: each symbol's six widths are measured
// against its own 11 modules by the sums of neighbouring elements, which
// rounding to whole pixels and ink spread leave intact where single widths
// against a line-wide module do not.
std::optional<std::string> DecodeCode128Edges(const RunArray& bars, const RunArray& spaces, int r);

// Decodes raw runs by the check symbol where single widths leave a symbol in
// doubt (below two pixels a module, a pixel more or less moves an element by
// more than half a module): each symbol takes the few patterns nearest to its
// six widths, and the text is read only when exactly one sequence of them
// passes the check, between one clear start and the stop.
std::optional<std::string> DecodeCode128Checked(const RunArray& bars, const RunArray& spaces, int r);

// Decodes a line of sub-pixel edges (see RowEdges) by the module lattice of
// the whole symbol rather than by single widths: each edge is placed on the
// whole module nearest to it, bars' beginnings and ends each with their own
// offset so that ink spread and erosion cancel. An edge in doubt between two
// places gives its symbol a second candidate, and the text is read only when
// exactly one sequence passes the check symbol. `backwards` reads the line
// from its end.
std::optional<std::string> DecodeCode128Lattice(const std::vector<double>& edges, bool backwards);

// The whole attempt on raw runs: normalise, then decode; when that fails,
// the symbol-by-symbol measure, then the search by the check symbol.
std::optional<std::string> ReadCode128(const RunArray& bars, const RunArray& spaces, int r);

}  // namespace dokarscan::imaging
