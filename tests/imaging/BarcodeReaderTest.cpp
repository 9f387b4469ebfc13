#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "BarcodeTestPages.h"
#include "imaging/BarcodeReader.h"
#include "imaging/BarcodeRuns.h"
#include "imaging/Code128Decoder.h"
#include "imaging/Code39Decoder.h"

namespace dokarscan::imaging {
namespace {

using test::Modules;

constexpr int kStartA = 103, kStartB = 104, kStartC = 105, kCodeCValue = 99;

// A 200-dpi page with the symbol upright, 2 pixels a module, 0.3 inch tall,
// between wide white margins.
Page pageWith(const Modules& modules, int module = 2) {
    int width = 0;
    for (int m : modules) width += m * module;
    Page page(width + 160, 120, PixelFormat::Bw1, 200, 200);
    test::paintSymbol(page, modules, 80, 30, module, 60);
    return page;
}

struct Entry {
    std::string text;
    int angle;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << '"' << e.text << "\"@" << e.angle; }

std::vector<Entry> read(const Page& page) {
    TQtxBarcodeinf info;
    int count = ReadPageBarcodes(page, info);
    EXPECT_EQ(count, info.Count);
    std::vector<Entry> entries;
    for (int i = 0; i < info.Count; ++i)
        entries.push_back({info.Texts[static_cast<std::size_t>(i)], info.Angles[static_cast<std::size_t>(i)]});
    return entries;
}

// ---- runs of a scan line

TEST(BarcodeRuns, RowRunsKeepBarsAndTheSpacesBetweenThem) {
    Page page(60, 9, PixelFormat::Bw1);
    // white 5, bar 3, space 2, bar 1, space 4, bar 2, white to the end
    for (int x : {5, 6, 7, 10, 15, 16})
        for (int y = 0; y < 9; ++y) page.setBlack(x, y, true);
    RunArray bars{}, spaces{};
    ASSERT_EQ(RowRunLengths(page, 4, 0, 59, bars, spaces), 2);
    EXPECT_EQ(std::vector<int>(bars.begin(), bars.begin() + 4), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(std::vector<int>(spaces.begin(), spaces.begin() + 4), (std::vector<int>{2, 4, 0, 0}));

    // Bounds in either order; a bar cut by the end of the line counts in r only.
    ASSERT_EQ(RowRunLengths(page, 4, 15, 0, bars, spaces), 2);
    EXPECT_EQ(std::vector<int>(bars.begin(), bars.begin() + 3), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(std::vector<int>(spaces.begin(), spaces.begin() + 3), (std::vector<int>{2, 4, 0}));

    EXPECT_EQ(RowRunLengths(page, 4, 0, 8, bars, spaces), 0) << "a single stroke";
    EXPECT_EQ(bars[0], 3);
    EXPECT_EQ(RowRunLengths(page, 9, 0, 59, bars, spaces), 0) << "a row outside the page";
    EXPECT_EQ(bars[0], 0);
    EXPECT_EQ(RowRunLengths(page, -1, 0, 59, bars, spaces), 0);
}

TEST(BarcodeRuns, RowsVoteFourOfFiveColumnsThreeOfFive) {
    Page page(20, 20, PixelFormat::Bw1);
    page.setBlack(5, 8, true);  // one black pixel among rows 8..12 of column 5
    EXPECT_TRUE(PixelVote5Rows(page, 5, 10));
    page.setBlack(5, 12, true);
    EXPECT_FALSE(PixelVote5Rows(page, 5, 10));

    page.setBlack(8, 3, true);
    page.setBlack(12, 3, true);  // two black pixels among columns 8..12 of row 3
    EXPECT_TRUE(PixelVote5Columns(page, 10, 3));
    page.setBlack(10, 3, true);
    EXPECT_FALSE(PixelVote5Columns(page, 10, 3));
}

TEST(BarcodeRuns, ReverseRunsDropsGapsAndClearsTheRest) {
    RunArray runs{};
    const std::vector<int> before{4, 0, 1, 2, 0}, after{2, 1, 4, 0, 0};
    for (std::size_t i = 0; i < before.size(); ++i) runs[i] = static_cast<std::uint16_t>(before[i]);
    runs[5] = 9;  // beyond r: untouched
    ReverseRuns(runs, 4);
    EXPECT_EQ(std::vector<int>(runs.begin(), runs.begin() + 5), after);
    EXPECT_EQ(runs[5], 9);
}

// ---- Code 128

TEST(Code128, SetsReadAsTheirTables) {
    struct Case {
        std::vector<int> values;
        std::string text;
    } cases[] = {
        {{kStartA, 33, 34, 16}, "AB0"},
        {{kStartB, 65, 66, 67}, "abc"},
        {{kStartC, 1, 2}, "0102"},
        {{kStartC, 20, 26, 12, 12, 0, 0, 1, 37}, "2026121200000137"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(pageWith(test::code128Modules(c.values))), (std::vector<Entry>{{c.text, 0}}));
}

TEST(Code128, WrongCheckSymbolReadsNothing) {
    const std::vector<int> values{kStartB, 33, 34};
    Page good = pageWith(test::code128Modules(values));
    ASSERT_EQ(read(good).size(), 1u);
    EXPECT_TRUE(read(pageWith(test::code128Modules(values, 5))).empty());
}

// Runs of a symbol printed at `module` pixels a module (edges rounded from
// their exact places, the first at `phase`), bars grown by `spread` pixels and
// spaces shrunk by as much. Returns r.
int runsOf(const Modules& modules, double module, double phase, int spread, RunArray& bars, RunArray& spaces) {
    bars.fill(0);
    spaces.fill(0);
    double pos = phase;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const int width = static_cast<int>(std::lrint(pos + modules[i] * module) - std::lrint(pos));
        pos += modules[i] * module;
        auto& slot = (i % 2 == 0 ? bars : spaces)[i / 2];
        slot = static_cast<std::uint16_t>(i % 2 == 0 ? width + spread : width - spread);
    }
    return static_cast<int>(modules.size() / 2);
}

// Lines the rules of the line-wide module miss although the symbol is sound.
TEST(Code128, SoundSymbolsReadWhereTheLineWideModuleFails) {
    static RunArray bars, spaces;
    const std::vector<int> caseNo{kStartC, 20, 26, 12, 12, 0, 0, 1, 37};
    const std::vector<int> wideBars{kStartB, 62, 33, 62, 90};  // "^" has a 4-module bar
    struct Case {
        const char* what;
        std::vector<int> values;
        double module, phase;
        int spread;
        std::string text;
    } cases[] = {
        {"1.8 pixels a module", caseNo, 1.8, 0.3, 0, "2026121200000137"},
        {"1.55 pixels, set B", {kStartB, 58, 58, 58, 33, 34}, 1.55, 0.7, 0, "ZZZAB"},
        {"ink spread of 2 pixels", wideBars, 3.0, 0.0, 2, "^A^z"},
        {"ink erosion of 1 pixel", caseNo, 2.5, 0.5, -1, "2026121200000137"},
    };
    for (const auto& c : cases) {
        const Modules modules = test::code128Modules(c.values);
        int r = runsOf(modules, c.module, c.phase, c.spread, bars, spaces);
        EXPECT_EQ(ReadCode128(bars, spaces, r), std::optional<std::string>(c.text)) << c.what;
        // A wrong check symbol printed the same way still reads nothing.
        r = runsOf(test::code128Modules(c.values, 7), c.module, c.phase, c.spread, bars, spaces);
        EXPECT_EQ(ReadCode128(bars, spaces, r), std::nullopt) << c.what;
    }
}

// Measured with the set A/B unit, the set C start's 2-module spaces read as 3
// when a pixel wider; the set C unit reads them.
TEST(Code128, SetCStartWithWideSpacesReads) {
    static RunArray bars, spaces;
    int r = runsOf(test::code128Modules({kStartC, 1, 2}), 3.0, 0.0, 0, bars, spaces);
    spaces[1] += 1;
    spaces[2] += 1;
    EXPECT_EQ(ReadCode128(bars, spaces, r), std::optional<std::string>("0102"));
}

// Runs of Code 128 symbols given as their six widths in pixels each; the stop's
// last bar follows.
int code128Runs(const std::vector<std::vector<int>>& symbols, RunArray& bars, RunArray& spaces) {
    bars.fill(0);
    spaces.fill(0);
    std::size_t n = 0;
    for (const auto& widths : symbols)
        for (int w : widths) {
            (n % 2 == 0 ? bars : spaces)[n / 2] = static_cast<std::uint16_t>(w);
            ++n;
        }
    bars[n / 2] = 4;
    return static_cast<int>(n / 2);
}

// Six widths of a table pattern at 2 pixels a module.
std::vector<int> at2px(std::string_view pattern) {
    std::vector<int> widths;
    for (char c : pattern) widths.push_back(2 * (c - '0'));
    return widths;
}

// Below two pixels a module a symbol can lie as near to one pattern as to
// another: the check symbol decides, and only when exactly one sequence passes.
TEST(Code128, SymbolsInDoubtAreDecidedByTheCheckSymbolAlone) {
    static RunArray bars, spaces;
    const std::vector<int> doubt63or65{1, 2, 1, 2, 4, 6};  // "_" 111224 or "a" 121124
    const std::vector<int> doubt7or8{1, 4, 3, 4, 2, 3};    // "'" 122312 or "(" 132212
    const auto start = at2px(kCode128StartB), stop = at2px(kCode128Stop), letterA = at2px("111323");
    auto check = [](int sum) { return at2px(kCode128Table[static_cast<std::size_t>(sum % 103)].pattern); };
    struct Case {
        const char* what;
        std::vector<std::vector<int>> symbols;
        std::optional<std::string> text;
    } cases[] = {
        // 104 + 1 * 63 + 2 * 8 + 3 * 33: only "_(" passes.
        {"one symbol in doubt", {start, doubt63or65, at2px("132212"), letterA, check(104 + 63 + 16 + 99), stop}, "_(A"},
        {"the other reading", {start, doubt63or65, at2px("122312"), letterA, check(104 + 65 + 14 + 99), stop}, "a'A"},
        {"both in doubt, one sequence",
         {start, doubt63or65, doubt7or8, letterA, check(104 + 63 + 14 + 99), stop},
         "_'A"},
        // 63 + 2 * 8 = 65 + 2 * 7: two sequences pass, so neither is read.
        {"both in doubt, two sequences",
         {start, doubt63or65, doubt7or8, letterA, check(104 + 79 + 99), stop},
         std::nullopt},
        {"no sequence passes", {start, doubt63or65, doubt7or8, letterA, check(104 + 80 + 99), stop}, std::nullopt},
        {"no stop", {start, doubt63or65, at2px("132212"), letterA, check(104 + 63 + 16 + 99), letterA}, std::nullopt},
    };
    for (const auto& c : cases) {
        const int r = code128Runs(c.symbols, bars, spaces);
        EXPECT_EQ(DecodeCode128Checked(bars, spaces, r), c.text) << c.what;
        EXPECT_EQ(ReadCode128(bars, spaces, r), c.text) << c.what;
    }
}

// Sub-pixel edges of a symbol printed at `module` pixels a module, its first
// edge at `phase`: each edge rounded to a whole pixel as a 1-bit scan leaves it
// (unless `exact`), the bars' ends moved by `spread` pixels.
std::vector<double> edgesOf(const Modules& modules, double module, double phase, double spread, bool exact = false) {
    std::vector<double> edges;
    double pos = phase;
    for (std::size_t i = 0; i <= modules.size(); ++i) {
        const double at = exact ? pos : std::nearbyint(pos);
        edges.push_back(i % 2 ? at + spread : at);
        if (i < modules.size()) pos += modules[i] * module;
    }
    return edges;
}

// Lines whose runs no longer tell the widths (about 1.5 pixels a module, bars
// grown or shrunk by a pixel) read by the module lattice, forwards and
// backwards, and only with a sound check symbol.
TEST(Code128, LatticeReadsSmallModulesWithInkSpread) {
    const std::vector<int> setB{kStartB, 58, 58, 58, 58, 58, 16, 16, 17, 33, 34};  // ZZZZZ001AB
    const std::vector<int> switching{kStartB, 36, 79, 67, kCodeCValue, 47, 21, 0, 15, 100, 88, 89};
    struct Case {
        const char* what;
        std::vector<int> values;
        double module, phase, spread;
        std::string text;
    } cases[] = {
        {"set B, 1.6 px", setB, 1.6, 0.3, 0, "ZZZZZ001AB"},
        {"set B, 1.5 px, bars a pixel wider", setB, 1.5, 0.8, 1, "ZZZZZ001AB"},
        {"B, C, B at 1.6 px, a pixel wider", switching, 1.6, 0.1, 1, "Doc47210015xy"},
        {"B, C, B at 1.7 px, a pixel narrower", switching, 1.7, 0.6, -1, "Doc47210015xy"},
        {"set C at 1.55 px, 0.6 px wider", {kStartC, 20, 26, 12, 12, 0, 0, 1, 37}, 1.55, 0.45, 0.6, "2026121200000137"},
    };
    for (const auto& c : cases) {
        const Modules modules = test::code128Modules(c.values);
        const auto edges = edgesOf(modules, c.module, c.phase, c.spread);
        EXPECT_EQ(DecodeCode128Lattice(edges, false), std::optional<std::string>(c.text)) << c.what;
        // The same line read from its other end, as a symbol upside down.
        std::vector<double> turned;
        for (auto it = edges.rbegin(); it != edges.rend(); ++it) turned.push_back(1000.0 - *it);
        EXPECT_EQ(DecodeCode128Lattice(turned, true), std::optional<std::string>(c.text)) << c.what << " turned";
        EXPECT_EQ(DecodeCode128Lattice(turned, false), std::nullopt) << c.what << " turned, read forwards";
        // A wrong check symbol, or one edge too many or too few, reads nothing.
        const auto wrong = edgesOf(test::code128Modules(c.values, 7), c.module, c.phase, c.spread);
        EXPECT_EQ(DecodeCode128Lattice(wrong, false), std::nullopt) << c.what;
        auto shorter = edges;
        shorter.resize(shorter.size() - 6);
        EXPECT_EQ(DecodeCode128Lattice(shorter, false), std::nullopt) << c.what;
    }
}

// Runs and sub-pixel edges of the same lines: a straight edge lies on a pixel
// boundary, an edge that moves by a pixel over the five lines lies between, a
// speck in one of the five lines is no edge.
TEST(BarcodeRuns, EdgesAverageFiveLines) {
    Page page(60, 20, PixelFormat::Bw1, 200, 200);
    for (int y = 0; y < 20; ++y) {
        for (int x = 10; x < 14; ++x) page.setBlack(x, y, true);
        for (int x = 20 + (y >= 11); x < 30; ++x) page.setBlack(x, y, true);  // left edge 20 or 21
    }
    page.setBlack(40, 10, true);  // a speck
    std::vector<double> edges;
    ASSERT_EQ(RowEdges(page, 10, 0, 59, 2, edges), 4);
    EXPECT_DOUBLE_EQ(edges[0], 10);
    EXPECT_DOUBLE_EQ(edges[1], 14);
    EXPECT_GT(edges[2], 20.1);  // two of the five lines begin at 21
    EXPECT_LT(edges[2], 20.9);
    EXPECT_DOUBLE_EQ(edges[3], 30);
    // The whole line is a bar open at its end: no edges.
    EXPECT_EQ(RowEdges(page, 10, 22, 28, 2, edges), 0);
    // Down a column: the same page turned.
    Page turned = test::rotatedClockwise(page, 90);
    ASSERT_EQ(ColumnEdges(turned, 9, 0, 59, 2, edges), 4);
    EXPECT_DOUBLE_EQ(edges[0], 10);
    EXPECT_DOUBLE_EQ(edges[1], 14);
}

// Switches, SHIFT and the function symbols steer the decoding; none of them
// ends up in the text (a set C form identifier that switches to set B for its
// last letter must read as printed).
TEST(Code128, SwitchesAndFunctionSymbolsAddNoText) {
    struct Case {
        const char* what;
        std::vector<int> values;
        std::string text;
    } cases[] = {
        {"C then CODE B", {kStartC, 10, 0, 0, 1, 1, 1, 1, 100, 33}, "10000001010101A"},
        {"C then CODE A", {kStartC, 12, 101, 33, 65}, "12ASOH"},
        {"B then CODE C", {kStartB, 33, 99, 12, 34}, "A1234"},
        {"B then CODE A then CODE B", {kStartB, 65, 101, 33, 100, 65}, "aAa"},
        {"SHIFT in A reads one symbol of B", {kStartA, 33, 98, 65, 33}, "AaA"},
        {"SHIFT in B reads one symbol of A", {kStartB, 65, 98, 16, 65}, "a0a"},
        {"FNC1 first marks GS1 data", {kStartC, 102, 1, 2}, "0102"},
        {"FNC1 later separates fields",
         {kStartB, 33, 102, 34},
         "A\x1d"
         "B"},
        {"FNC2 and FNC3", {kStartB, 33, 96, 97, 34}, "AB"},
        {"FNC4 lifts one character",
         {kStartB, 100, 33, 33},
         "\xC3\x81"
         "A"},
        {"FNC4 twice lifts until given twice again",
         {kStartB, 100, 100, 33, 33, 100, 100, 33},
         "\xC3\x81\xC3\x81"
         "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool reversed = true;
        TBarcodeStringResult result;
        Page page = pageWith(test::code128Modules(c.values));
        ASSERT_TRUE(ReadBarcodeHorizontal(page, {60, 30, page.width() - 60, 90}, reversed, result));
        EXPECT_EQ(result.Text, c.text);
        EXPECT_EQ(result.Kind, kKindCode128);
        EXPECT_FALSE(reversed);
    }
}

// ---- Code 39 and the four directions

TEST(Code39, ReadsInEveryDirection) {
    Page upright = pageWith(test::code39Modules("CASE123"));
    const std::pair<int, int> turns[] = {{0, 0}, {90, 270}, {180, 180}, {270, 90}};
    for (auto [turn, angle] : turns) {
        SCOPED_TRACE(turn);
        EXPECT_EQ(read(test::rotatedClockwise(upright, turn)), (std::vector<Entry>{{"CASE123", angle}}));
    }
}

TEST(Code39, NarrowWideRatiosAndCharactersWithoutWideBars) {
    for (int ratio : {2, 3})
        EXPECT_EQ(read(pageWith(test::code39Modules("FORM-0.1 X", ratio))), (std::vector<Entry>{{"FORM-0.1 X", 0}}));
    // "+" has three wide spaces and no wide bar: only the whole-line threshold reads it.
    EXPECT_EQ(read(pageWith(test::code39Modules("A+B"))), (std::vector<Entry>{{"A+B", 0}}));
}

// Runs of "*text*" with narrow elements of 2 pixels and wide ones of 5; the
// last character's trailing gap is not part of the line.
int code39Runs(const std::string& text, RunArray& bars, RunArray& spaces) {
    bars.fill(0);
    spaces.fill(0);
    const Modules modules = test::code39Modules(text, 2);
    for (std::size_t i = 0; i < modules.size(); ++i)
        (i % 2 == 0 ? bars : spaces)[i / 2] = static_cast<std::uint16_t>(modules[i] == 2 ? 5 : 2);
    return static_cast<int>(modules.size() / 2);
}

// Every character has three wide elements of nine. Where a pixel decides (a
// narrow bar one wider beside two equal wide bars, a wide space one short) the
// two threshold rules miss a clean symbol; the three widest of each character read it.
// A pixel of ink spread at about 2.4 pixels a module brings wide spaces down to
// the narrow bars' width: bars and spaces each split into their own two groups.
TEST(Code39, InkSpreadReadsByTheGroupsOfEachKind) {
    static RunArray bars, spaces;
    static WideFlags wide;
    auto othersRead = [&](int r) {
        MarkWideElements39(bars, spaces, r, wide);
        if (DecodeCode39(wide, r, true)) return true;
        ClassifyWideNarrow(bars, spaces, r, 0, wide);
        if (DecodeCode39(wide, r, true)) return true;
        return MarkThreeWidest39(bars, spaces, r, wide) && DecodeCode39(wide, r, true);
    };
    struct Case {
        std::string text;
        double module, phase;
        int ratio, spread;
    } cases[] = {
        {"CASE686352532", 2.4, 0.3, 2, 1},
        {"F-436025140", 2.35, 0.6, 3, 1},
        {"YYYYY185390808", 2.2, 0.1, 2, -1},
    };
    for (const auto& c : cases) {
        const int r = runsOf(test::code39Modules(c.text, c.ratio), c.module, c.phase, c.spread, bars, spaces);
        ASSERT_TRUE(ClassifyWideNarrowGroups(bars, spaces, r, wide)) << c.text;
        EXPECT_EQ(DecodeCode39(wide, r, true), std::optional<std::string>(c.text));
    }
    // A line of a printed page (2.35 px a module, wide 2.5 modules, a pixel of
    // spread, through the scanner's optics): wide spaces of 4 pixels beside
    // narrow bars of 4, that neither halfway nor the three widest tell apart.
    const std::vector<int> line{3, 6, 3, 1, 7, 1, 7, 1, 4, 1, 7, 1, 8, 1, 3, 5, 3, 2, 3, 1, 7, 1, 4, 1, 4,
                                5, 3, 1, 7, 2, 3, 1, 7, 1, 4, 1, 7, 5, 3, 1, 8, 1, 3, 1, 7, 5, 3, 2, 3, 1,
                                4, 1, 7, 5, 7, 1, 3, 2, 3, 2, 7, 1, 3, 5, 4, 1, 7, 1, 4, 1, 3, 1, 7, 5, 7,
                                1, 4, 1, 3, 1, 8, 1, 7, 4, 4, 1, 3, 2, 3, 2, 7, 1, 3, 5, 7, 1, 4, 1, 3, 2,
                                3, 1, 7, 5, 4, 1, 3, 1, 8, 1, 7, 1, 3, 5, 7, 2, 3, 1, 4, 1, 7, 1, 7, 5, 3,
                                1, 4, 1, 3, 2, 3, 2, 7, 5, 3, 1, 4, 1, 7, 1, 3, 5, 3, 2, 7, 1, 7, 2, 3};
    bars.fill(0);
    spaces.fill(0);
    for (std::size_t i = 0; i < line.size(); ++i)
        (i % 2 == 0 ? bars : spaces)[i / 2] = static_cast<std::uint16_t>(line[i]);
    const int r = static_cast<int>(line.size() / 2);
    EXPECT_FALSE(othersRead(r));
    ASSERT_TRUE(ClassifyWideNarrowGroups(bars, spaces, r, wide));
    EXPECT_EQ(DecodeCode39(wide, r, true), std::optional<std::string>("CASE686352532"));
    // Runs of one width, or no whole characters, have no two groups.
    const int same = runsOf(test::code39Modules("CA", 1), 2.0, 0.0, 0, bars, spaces);
    EXPECT_FALSE(ClassifyWideNarrowGroups(bars, spaces, same, wide));
    const int whole = runsOf(test::code39Modules("CA", 3), 2.0, 0.0, 0, bars, spaces);
    EXPECT_FALSE(ClassifyWideNarrowGroups(bars, spaces, whole - 1, wide));
}

TEST(Code39, ThreeWidestOfEachCharacterReadWhereTheOtherRulesFail) {
    static RunArray bars, spaces;
    static WideFlags wide;
    struct Case {
        const char* what;
        int bar, barWidth, space, spaceWidth;  // one bar and one space changed
        std::optional<std::string> text;
    } cases[] = {
        // "*CA*": C is bars 11000, spaces 0010; A is bars 10001, spaces 0010.
        {"narrow bar 3, wide space 4", 9, 3, 12, 4, "CA"},
        {"narrow bar 4 among wide 5", 9, 4, 12, 4, "CA"},
        {"narrow bar as wide as the wide ones", 9, 5, 12, 4, std::nullopt},
        {"wide space as narrow as the narrow ones", 9, 3, 12, 2, std::nullopt},
    };
    for (const auto& c : cases) {
        const int r = code39Runs("CA", bars, spaces);
        bars[static_cast<std::size_t>(c.bar)] = static_cast<std::uint16_t>(c.barWidth);
        spaces[static_cast<std::size_t>(c.space)] = static_cast<std::uint16_t>(c.spaceWidth);
        MarkWideElements39(bars, spaces, r, wide);
        EXPECT_EQ(DecodeCode39(wide, r, true), std::nullopt) << c.what;
        ClassifyWideNarrow(bars, spaces, r, 0, wide);
        EXPECT_EQ(DecodeCode39(wide, r, true), std::nullopt) << c.what;
        const bool clear = MarkThreeWidest39(bars, spaces, r, wide);
        EXPECT_EQ(clear, c.text.has_value()) << c.what;
        if (clear) {
            EXPECT_EQ(DecodeCode39(wide, r, true), c.text) << c.what;
        }
    }
    // Runs that are no whole characters have no three widest.
    const int r = code39Runs("CA", bars, spaces);
    EXPECT_FALSE(MarkThreeWidest39(bars, spaces, r - 1, wide));
    EXPECT_TRUE(MarkThreeWidest39(bars, spaces, r, wide));
}

// Wide flags of a run of characters; '#' stands for a pattern outside the table and
// '_' for a group without any wide element.
WideFlags code39Flags(const std::string& chars, int& r) {
    WideFlags wide;
    int g = 0;
    for (char c : chars) {
        std::uint16_t pattern = c == '#' ? 0x1F0 : 0;
        for (const auto& row : kCode39Table)
            if (row.character == static_cast<char16_t>(c)) pattern = row.pattern;
        for (int i = 0; i < 5; ++i) wide.bars[static_cast<std::size_t>(g * 5 + i)] = (pattern >> (8 - i)) & 1;
        for (int i = 0; i < 4; ++i) wide.spaces[static_cast<std::size_t>(g * 5 + i)] = (pattern >> (3 - i)) & 1;
        ++g;
    }
    r = 5 * g - 1;
    return wide;
}

TEST(Code39, DecodingTrimsBlanksOnlyForwards) {
    struct Case {
        std::string chars;
        bool forwards;
        std::optional<std::string> text;
    } cases[] = {
        {"*AB*", true, "AB"},          {"*AB*", false, "AB"},
        {" *AB* ", true, "AB"},        {" *AB* ", false, std::nullopt},  // blanks stay on the backwards reading
        {"*A B*", false, "A B"},       {"**", true, ""},
        {"*", true, std::nullopt},     {"*AB", true, std::nullopt},
        {"*A#B*", true, std::nullopt},  // a pattern outside the table spoils the line
        {"*AB*_C", true, "AB"},         // a group without a wide element ends the text
        {"*A_B*", true, std::nullopt},
    };
    for (const auto& c : cases) {
        int r = 0;
        const WideFlags wide = code39Flags(c.chars, r);
        EXPECT_EQ(DecodeCode39(wide, r, c.forwards), c.text) << '"' << c.chars << "\" forwards " << c.forwards;
    }
}

TEST(BarcodeReader, RefusedCharactersLeaveNoEntry) {
    bool reversed = false;
    TBarcodeStringResult result;
    Page percent = pageWith(test::code39Modules("AB%C"));
    ASSERT_TRUE(ReadBarcodeHorizontal(percent, {60, 30, percent.width() - 60, 90}, reversed, result));
    EXPECT_EQ(result.Text, "AB%C");
    EXPECT_TRUE(read(percent).empty());
    EXPECT_TRUE(read(pageWith(test::code128Modules({kStartB, 33, 26, 34}))).empty()) << "A:B";

    for (char c : std::string("?%$/\\:*\"<>|")) EXPECT_FALSE(IsAcceptableBarcodeText(std::string("A") + c)) << c;
    EXPECT_FALSE(IsAcceptableBarcodeText(""));
    EXPECT_TRUE(IsAcceptableBarcodeText("ZZZZZ00101ABC-."));
}

// ---- regions, duplicates and the size of the record

TEST(BarcodeReader, RegionsUnderSixteenLinesAreNotRead) {
    Page page = pageWith(test::code128Modules({kStartB, 33, 34}));
    bool reversed = false;
    TBarcodeStringResult result;
    EXPECT_FALSE(ReadBarcodeHorizontal(page, {60, 30, page.width() - 60, 45}, reversed, result));
    EXPECT_TRUE(ReadBarcodeHorizontal(page, {60, 30, page.width() - 60, 46}, reversed, result));
    Page turned = test::rotatedClockwise(page, 90);
    const int w = turned.width();
    EXPECT_FALSE(ReadBarcodeVertical(turned, {w - 45, 60, w - 30, turned.height() - 60}, reversed, result));
    EXPECT_TRUE(ReadBarcodeVertical(turned, {w - 46, 60, w - 30, turned.height() - 60}, reversed, result));
}

TEST(BarcodeReader, DuplicateMeansSameTextWithinHalfAnInch) {
    TQtxBarcodeinf info;
    info.add("CASE1", {100, 100, 300, 150}, 0);
    info.add("CASE2", {100, 400, 300, 450}, 0);
    struct Case {
        std::string text;
        int count;
        BarcodeRect region;
        bool duplicate;
    } cases[] = {
        {"CASE1", 2, {150, 150, 300, 200}, true},   // 50 pixels off both ways at 100 dpi
        {"CASE1", 2, {50, 50, 300, 200}, true},     // exactly half an inch
        {"CASE1", 2, {151, 100, 300, 200}, false},  // one pixel more
        {"CASE1", 2, {100, 151, 300, 200}, false}, {"CASE3", 2, {100, 100, 300, 150}, false},  // another text
        {"CASE2", 1, {100, 400, 300, 450}, false},  // only the first entry is looked at
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsDuplicateBarcode(info, c.text, c.count, c.region, 100.4), c.duplicate)
            << c.text << " at " << c.region.left << "," << c.region.top;
}

TEST(BarcodeReader, SameTextFarApartGivesTwoEntries) {
    const Modules modules = test::code128Modules({kStartB, 33, 34});
    Page page(1000, 400, PixelFormat::Bw1, 200, 200);
    test::paintSymbol(page, modules, 60, 30, 2, 60);
    test::paintSymbol(page, modules, 60, 250, 2, 60);
    EXPECT_EQ(read(page), (std::vector<Entry>{{"AB", 0}, {"AB", 0}}));
}

TEST(BarcodeReader, RecordStopsAtFortyEntries) {
    Page page(1400, 10 * 70, PixelFormat::Bw1, 200, 200);
    int n = 0;
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 5; ++col, ++n)
            test::paintSymbol(page, test::code128Modules({kStartB, 33 + n / 10, 16 + n % 10}), 40 + col * 270,
                              20 + row * 70, 2, 36);
    TQtxBarcodeinf info;
    EXPECT_EQ(ReadPageBarcodes(page, info), TQtxBarcodeinf::kCapacity);
    EXPECT_EQ(info.Texts[0], "A0");
    EXPECT_FALSE(info.add("more", {}, 0));
    EXPECT_EQ(info.Count, TQtxBarcodeinf::kCapacity);
}

TEST(BarcodeReader, OnlyBlackAndWhitePagesAreRead) {
    TQtxBarcodeinf info;
    info.Count = 3;
    EXPECT_EQ(ReadPageBarcodes(Page(), info), 0);
    EXPECT_EQ(info.Count, 0);
    for (auto format : {PixelFormat::Grey8, PixelFormat::Rgb24, PixelFormat::Palette4})
        EXPECT_EQ(ReadPageBarcodes(Page(200, 200, format), info), 0);
}

}  // namespace
}  // namespace dokarscan::imaging
