/*
 * Tests string helpers that count positions from 1 and give 0 for not found. Positions and case
 * folding work on bytes; Utf8Length alone counts characters, and folding changes only ASCII
 * letters. The other helpers split and join around delimiters, parse query strings into field
 * maps, and fill %s and %d placeholders. Several tests check one helper against another, such as
 * joining what a split gave or reading back hex digits just written.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/FormatMsg.h"
#include "support/StringHelpers.h"

using namespace dokarscan::support;

TEST(ZeroPad, PadsInFrontAndNeverCuts) {
    struct Case {
        long long n;
        int width;
        const char* want;
    } cases[] = {{7, 3, "007"}, {1234, 3, "1234"}, {-5, 3, "0-5"}, {0, 2, "00"}, {12, 0, "12"}, {5, -1, "5"}};
    for (const auto& c : cases) EXPECT_EQ(ZeroPad(c.n, c.width), c.want) << c.n << " width " << c.width;
}

TEST(Positions, FindFirstLastNthAndCountOverlapping) {
    struct Case {
        const char* sub;
        const char* text;
        // posFrom1 is the PosFrom result from position 1, last the LastPos result, count the
        // CountOf result and second the second match's position.
        std::size_t posFrom1, last, count, second;
    } cases[] = {
        {"aa", "aaa", 1, 2, 2, 2},        {"aa", "aaaa", 1, 3, 3, 2}, {"b", "abcabc", 2, 5, 2, 5},
        {"x", "abc", 0, 0, 0, 0},         {"", "abc", 0, 0, 0, 0},    {"abc", "", 0, 0, 0, 0},
        {"件", "案件案件", 4, 10, 2, 10},  // byte positions of the UTF-8 text
    };
    // Matches may overlap: for aa in aaaa they start at 1, 2 and 3, so the count is 3 and the last
    // is 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
        EXPECT_EQ(PosFrom(c.sub, c.text, 1), c.posFrom1);
        EXPECT_EQ(LastPos(c.sub, c.text), c.last);
        EXPECT_EQ(CountOf(c.sub, c.text), c.count);
        EXPECT_EQ(NthPos(c.sub, c.text, 2), c.second);
        // The n-th position for every n up to the count, and 0 beyond it.
        std::size_t prev = 0;
        // Each further match must lie strictly after the one before.
        for (std::size_t n = 1; n <= c.count; ++n) {
            std::size_t p = NthPos(c.sub, c.text, n);
            EXPECT_GT(p, prev);
            prev = p;
        }
        // One past the count, and n equal to 0, both give 0, the not-found value.
        EXPECT_EQ(NthPos(c.sub, c.text, c.count + 1), 0u);
        EXPECT_EQ(NthPos(c.sub, c.text, 0), 0u);
    }
}

TEST(Positions, PosFromStartsAtTheGivenPosition) {
    EXPECT_EQ(PosFrom("ab", "abxab", 1), 1u);
    EXPECT_EQ(PosFrom("ab", "abxab", 2), 4u);
    // A match that begins exactly at the start position is found. A start past the text, or 0,
    // gives 0.
    EXPECT_EQ(PosFrom("ab", "abxab", 4), 4u);
    EXPECT_EQ(PosFrom("ab", "abxab", 5), 0u);
    EXPECT_EQ(PosFrom("ab", "abxab", 99), 0u);
    EXPECT_EQ(PosFrom("ab", "abxab", 0), 0u);
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    EXPECT_EQ(ReplaceAll("a.b.c", ".", "::"), "a::b::c");
    // After a replacement the scan goes on behind it, so aaa gives ba and the last a is left
    // alone.
    EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
    // The replacement is not searched again, so replacing b by bb does not loop.
    EXPECT_EQ(ReplaceAll("abc", "b", "bb"), "abbc");
    // An empty pattern leaves the text unchanged.
    EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(ReplaceAll("", "a", "x"), "");
    EXPECT_EQ(ReplaceAll("a!@!b!@!", "!@!", ","), "a,b,");
}

TEST(SplitToList, PartsBetweenDelimiters) {
    using V = std::vector<std::string>;
    struct Case {
        const char* delim;
        const char* text;
        V want;
    } cases[] = {
        {",", "", {}},
        {",", "abc", {"abc"}},
        {",", "a,b", {"a", "b"}},
        {",", "a,", {"a", ""}},
        {",", ",a", {"", "a"}},
        {",", ",", {"", ""}},
        {"||", "A||||B", {"A", "", "B"}},
        {"!@!", "x!@!!@!y", {"x", "", "y"}},
        {"", "abc", {"abc"}},
    };
    // An empty text gives no parts, but a lone delimiter gives two empty ones. Delimiters next to
    // each other, as in A||||B, give an empty part between them. An empty delimiter keeps the text
    // whole.
    for (const auto& c : cases) EXPECT_EQ(SplitToNewList(c.delim, c.text), c.want) << "'" << c.text << "'";

    V list{"old", "entries"};
    // SplitToList replaces what the list held rather than appending to it.
    SplitToList("&", "p=1&q=2", list);
    EXPECT_EQ(list, (V{"p=1", "q=2"}));
    SplitToList("&", "", list);
    // Splitting empty text empties the list.
    EXPECT_TRUE(list.empty());
}

TEST(JoinItems, PutsTheSeparatorOnlyBetweenItemsEvenAroundEmptyOnes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(JoinItems({}, ","), "");
    EXPECT_EQ(JoinItems({"a"}, ","), "a");
    // A single empty item joins to the empty string, the same as no items.
    EXPECT_EQ(JoinItems({""}, ","), "");
    EXPECT_EQ(JoinItems(V{"", "a"}, ","), ",a");  // an empty first item still gets its separator
    EXPECT_EQ(JoinItems(V{"a", "", ""}, "\r\n"), "a\r\n\r\n");
    EXPECT_EQ(JoinItems(V{"x", "y"}, ""), "xy");
    // Joining what a split gave gives the text back.
    for (const char* text : {"a,,b", ",a,", ","}) EXPECT_EQ(JoinItems(SplitToNewList(",", text), ","), text);
}

TEST(Hex, BytesGiveTwoUpperCaseDigitsAndDigitsOfEitherCaseReadBack) {
    std::string out = "x";
    // Each byte appends two upper-case digits after what out already held.
    for (unsigned char b : {0x00, 0x0F, 0xA0, 0xFF}) AppendHexByte(out, b);
    EXPECT_EQ(out, "x000FA0FF");
    for (int v = 0; v < 16; ++v) {
        std::string digit;
        AppendHexByte(digit, static_cast<unsigned char>(v));
        EXPECT_EQ(HexDigitValue(digit[1]), v);
        // digit[1] is the low digit; its lower-case form must read back to the same value.
        EXPECT_EQ(HexDigitValue(AsciiLower(digit)[1]), v);
    }
    // The characters around each range of digits are none.
    for (char c : {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\xC3'}) EXPECT_EQ(HexDigitValue(c), -1) << int(c);
}

TEST(TrimBlanks, RemovesOnlySpacesAtBothEnds) {
    EXPECT_EQ(TrimBlanks("  a b  "), "a b");
    EXPECT_EQ(TrimBlanks("   "), "");
    EXPECT_EQ(TrimBlanks(""), "");
    // Only the space character counts as a blank.
    EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");  // tabs stay
}

TEST(Utf8Length, CountsCharactersNotBytes) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc"), 3u);
    // 案件 takes six bytes but counts as two characters, so the length is 4.
    EXPECT_EQ(Utf8Length("案件01"), 4u);
}

TEST(AsciiCase, FoldsOnlyAsciiLettersAndLeavesOtherBytes) {
    // "\xE4" is a lower-case letter in Latin-1; a locale-dependent fold would change it.
    struct Case {
        const char* text;
        const char* lower;
        const char* upper;
    } cases[] = {
        {"", "", ""},
        {"Scan_Mode-1", "scan_mode-1", "SCAN_MODE-1"},
        {"@[`{", "@[`{", "@[`{"},
        {"案件Ab", "案件ab", "案件AB"},
        {"\xE4\xC4z", "\xE4\xC4z", "\xE4\xC4Z"},
    };
    // Bytes above 0x7F pass through both folds unchanged, so multi-byte sequences stay whole.
    for (const Case& c : cases) {
        EXPECT_EQ(AsciiLower(c.text), c.lower) << c.text;
        EXPECT_EQ(AsciiUpper(c.text), c.upper) << c.text;
    }
}

TEST(AsciiCase, ComparesEqualsAndContainsIgnoringCase) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"abc", "ABC", 0}, {"", "", 0},         {"ab", "abc", -1},
        {"ABD", "abc", 1}, {"_", "a", 1},  // letters fold to upper case, so "_" (after "Z") comes after them
        {"案a", "案A", 0}, {"\xE4", "\xC4", 1},
    };
    for (const Case& c : cases) {
        // The result is -1, 0 or 1, checked with the arguments both ways. \xE4 and \xC4 are not
        // folded and compare as raw bytes, giving 1.
        EXPECT_EQ(CompareIgnoreAsciiCase(c.a, c.b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(CompareIgnoreAsciiCase(c.b, c.a), -c.order) << c.b << " " << c.a;
        EXPECT_EQ(EqualsIgnoreAsciiCase(c.a, c.b), c.order == 0) << c.a << " " << c.b;
    }
    EXPECT_TRUE(ContainsIgnoreAsciiCase("Flatbed Duplex", "DUPLEX"));
    // An empty needle is found in any text.
    EXPECT_TRUE(ContainsIgnoreAsciiCase("ADF", ""));
    EXPECT_FALSE(ContainsIgnoreAsciiCase("feeder", "adf"));
}

TEST(ParseQueryString, KeysValuesAndTheEmptyKey) {
    // dc starts with a stale map and an extra empty one; parsing must leave exactly one map.
    TDC dc{QueryFields{{"stale", "1"}}, QueryFields{}};
    // b without = is stored under the empty key with value b. c==x splits at the first =, so its
    // value is =x, and d= gives an empty value.
    ParseQueryString("a=1&b&c==x&d=", dc);
    ASSERT_EQ(dc.size(), 1u);
    EXPECT_EQ(dc[0], (QueryFields{{"a", "1"}, {"", "b"}, {"c", "=x"}, {"d", ""}}));

    // An empty query still leaves one map, now empty.
    ParseQueryString("", dc);
    ASSERT_EQ(dc.size(), 1u);
    EXPECT_TRUE(dc[0].empty());
}

TEST(ParseQueryString, DuplicatesFailAndKeepWhatCameBefore) {
    struct Case {
        const char* query;
        QueryFields kept;
    } cases[] = {
        {"a=1&a=2", {{"a", "1"}}},
        {"x=0&&&", {{"x", "0"}, {"", ""}}},         // two empty items share the empty key
        {"p&q", {{"", "p"}}},                       // two items without "=" as well
        {"k=1&K=2&k=3", {{"k", "1"}, {"K", "2"}}},  // keys are case-sensitive
    };
    for (const auto& c : cases) {
        TDC dc;
        try {
            // k=1&K=2&k=3 fails only at the third item because keys are compared with case.
            ParseQueryString(c.query, dc);
            ADD_FAILURE() << c.query << " did not fail";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Duplicates not allowed");
        }
        // The fields read before the duplicate stay in dc, so a caller keeps a partial result
        // after the throw.
        ASSERT_EQ(dc.size(), 1u);
        EXPECT_EQ(dc[0], c.kept) << c.query;
    }
}

TEST(FormatMsg, FillsPlaceholdersInOrderAndToleratesMismatch) {
    // Placeholders take the arguments in order. A missing argument gives an empty text and surplus
    // arguments are dropped.
    EXPECT_EQ(FormatMsg("共 %d 件, 失敗 %s", {3, "網路"}), "共 3 件, 失敗 網路");
    EXPECT_EQ(FormatMsg("%s and %s", {"one"}), "one and ");
    EXPECT_EQ(FormatMsg("no placeholder", {"extra", 5}), "no placeholder");
    // %% gives one %. Unknown or width-qualified placeholders and a trailing % are kept as
    // written.
    EXPECT_EQ(FormatMsg("100%% done %x %n %5d %", {"a"}), "100% done %x %n %5d %");
    // Upper-case %S and %D behave like their lower-case forms.
    EXPECT_EQ(FormatMsg("%S/%D", {std::string("up"), -7LL}), "up/-7");
    EXPECT_EQ(FormatMsg("%s", {std::string_view("%s%d")}), "%s%d");  // arguments are not formatted again
    EXPECT_EQ(FormatMsg(""), "");
}
