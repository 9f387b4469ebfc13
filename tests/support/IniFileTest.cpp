#include <gtest/gtest.h>

#include "support/IniFile.h"
#include "testsupport/TempDir.h"

using dokarscan::support::IniFile;
using namespace dokarscan::test;

TEST(IniFile, MatchesSectionAndKeyIgnoringCaseFirstWins) {
    TempDir dir;
    writeFileBytes(dir / "a.ini",
                   "; comment\r\n[Scanner]\r\n Dpi = 300 \r\nDPI=200\r\n[scanner]\r\nDpi=100\r\n[Other]\nx=1\n");
    IniFile ini(dir / "a.ini", "CP950");
    EXPECT_EQ(ini.readString("SCANNER", "dpi", "?"), "300");
    EXPECT_EQ(ini.readInteger("scanner", "DPI", 0), 300);
    EXPECT_EQ(ini.readString("other", "X", "?"), "1");
    EXPECT_EQ(ini.readString("missing", "x", "def"), "def");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Scanner", "Other"}));
    EXPECT_EQ(ini.readSection("scanner"), (std::vector<std::string>{"Dpi"}));
}

TEST(IniFile, WriteKeepsOtherLinesAndUsesCrLf) {
    TempDir dir;
    writeFileBytes(dir / "a.ini", "; keep me\n[S]\nA=1\n\n[T]\nB=2\n");
    IniFile ini(dir / "a.ini", "CP950");
    ini.writeString("s", "a", "9");
    ini.writeString("S", "new", "x");
    ini.writeString("U", "k", "v");
    EXPECT_EQ(readFileBytes(dir / "a.ini"), "; keep me\r\n[S]\r\nA=9\r\nnew=x\r\n\r\n[T]\r\nB=2\r\n[U]\r\nk=v\r\n");
}

TEST(IniFile, CreatedOnFirstWriteAndSectionErase) {
    TempDir dir;
    IniFile ini(dir / "new.ini", "CP950");
    EXPECT_FALSE(ini.sectionExists("A"));
    ini.writeString("A", "k", "中文");
    ini.writeString("B", "k", "2");
    EXPECT_EQ(readFileBytes(dir / "new.ini"), "[A]\r\nk=\xA4\xA4\xA4\xE5\r\n[B]\r\nk=2\r\n");
    EXPECT_EQ(ini.readString("a", "K", ""), "中文");
    ini.eraseSection("a");
    EXPECT_EQ(readFileBytes(dir / "new.ini"), "[B]\r\nk=2\r\n");
    EXPECT_THROW(ini.writeString("B", "k", "two\nlines"), std::invalid_argument);
}

TEST(IniFile, ReadIntegerFallsBackOnJunk) {
    TempDir dir;
    writeFileBytes(dir / "a.ini", "[S]\r\na=12x\r\nb=-7\r\nc=0x1F\r\nd=\r\n");
    IniFile ini(dir / "a.ini", "CP950");
    EXPECT_EQ(ini.readInteger("S", "a", 5), 5);
    EXPECT_EQ(ini.readInteger("S", "b", 5), -7);
    EXPECT_EQ(ini.readInteger("S", "c", 5), 31);
    EXPECT_EQ(ini.readInteger("S", "d", 5), 5);
}

TEST(IniFile, Utf16FileKeepsItsEncodingOnWrite) {
    TempDir dir;
    writeFileBytes(dir / "u.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0"
                                              "1\0",
                                              18));
    IniFile ini(dir / "u.ini", "CP950");
    EXPECT_EQ(ini.readString("S", "a", ""), "1");
    ini.writeString("S", "a", "2");
    EXPECT_EQ(readFileBytes(dir / "u.ini").substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(ini.readString("S", "a", ""), "2");
}

TEST(IniFile, OnePairOfMatchingQuotesAroundAValueIsDropped) {
    TempDir dir;
    writeFileBytes(dir / "q.ini", "[S]\r\na=\"x y\"\r\nb='z'\r\nc=\"half\r\nd=\"a\" b\"\r\ne=\"\"\r\nf=\"mixed'\r\n");
    IniFile ini(dir / "q.ini", "CP950");
    EXPECT_EQ(ini.readString("S", "a", "?"), "x y");
    EXPECT_EQ(ini.readString("S", "b", "?"), "z");
    EXPECT_EQ(ini.readString("S", "c", "?"), "\"half");
    EXPECT_EQ(ini.readString("S", "d", "?"), "a\" b");
    EXPECT_EQ(ini.readString("S", "e", "?"), "");
    EXPECT_EQ(ini.readString("S", "f", "?"), "\"mixed'");
}
