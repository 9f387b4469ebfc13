/*
 * Tests an INI reader and writer built from a file path and a code page. Section and key names
 * match ignoring case, and the first match answers. Each test writes raw bytes into a fresh
 * temporary folder and builds an IniFile over them. It then checks reads, the exact bytes left
 * after writes, or a Snapshot taken earlier.
 */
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
    // Section names come back once each, in the spelling seen first. Keys come only from a
    // section's first occurrence.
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
    // Every line is rewritten with CRLF. A new key goes after the section's last key, ahead of the
    // blank line. An unknown section is appended at the end.
    EXPECT_EQ(readFileBytes(dir / "a.ini"), "; keep me\r\n[S]\r\nA=9\r\nnew=x\r\n\r\n[T]\r\nB=2\r\n[U]\r\nk=v\r\n");
}

TEST(IniFile, CreatedOnFirstWriteAndSectionErase) {
    TempDir dir;
    IniFile ini(dir / "new.ini", "CP950");
    EXPECT_FALSE(ini.sectionExists("A"));
    ini.writeString("A", "k", "中文");
    ini.writeString("B", "k", "2");
    // The value is stored in the constructor's code page, not as UTF-8, and reading converts it
    // back.
    EXPECT_EQ(readFileBytes(dir / "new.ini"), "[A]\r\nk=\xA4\xA4\xA4\xE5\r\n[B]\r\nk=2\r\n");
    EXPECT_EQ(ini.readString("a", "K", ""), "中文");
    ini.eraseSection("a");
    EXPECT_EQ(readFileBytes(dir / "new.ini"), "[B]\r\nk=2\r\n");
    // A line break in a value is refused with std::invalid_argument.
    EXPECT_THROW(ini.writeString("B", "k", "two\nlines"), std::invalid_argument);
}

TEST(IniFile, OneWriteOfManyValuesFindsSectionsMovedByInsertedKeys) {
    TempDir dir;
    writeFileBytes(dir / "a.ini", "[A]\nx=1\n[B]\ny=1\n[b]\ny=7\n");
    IniFile ini(dir / "a.ini", "CP950");
    const IniFile::Snapshot before = ini.snapshot();
    // In one batch, b names the first [B], not the later [b]. The name c finds the section C added
    // earlier in the same batch.
    ini.writeValues({{"A", "new", "1"},
                     {"B", "y", "2"},
                     {"b", "z", "3"},
                     {"C", "k", "1"},
                     {"a", "x", "5"},
                     {"c", "m", "2"},
                     {"A", "last", "6"}});
    EXPECT_EQ(readFileBytes(dir / "a.ini"),
              "[A]\r\nx=5\r\nnew=1\r\nlast=6\r\n[B]\r\ny=2\r\nz=3\r\n[b]\r\ny=7\r\n[C]\r\nk=1\r\nm=2\r\n");
    // A snapshot answers as the file stood when it was read.
    EXPECT_EQ(before.readString("b", "y", "?"), "1");
    EXPECT_FALSE(before.valueExists("C", "k"));
    const IniFile::Snapshot after = ini.snapshot();
    EXPECT_EQ(after.readInteger("a", "LAST", 0), 6);
    EXPECT_EQ(after.readSections(), (std::vector<std::string>{"A", "B", "C"}));
    ini.eraseSection("A");
    EXPECT_EQ(ini.readString("c", "m", "?"), "2");
    EXPECT_EQ(ini.readString("A", "x", "gone"), "gone");
}

TEST(IniFile, ReadIntegerFallsBackOnJunk) {
    TempDir dir;
    writeFileBytes(dir / "a.ini", "[S]\r\na=12x\r\nb=-7\r\nc=0x1F\r\nd=\r\n");
    IniFile ini(dir / "a.ini", "CP950");
    // Trailing junk or an empty value yields the default, while 0x1F reads as hexadecimal 31.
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
    // Only the outer pair is dropped; a lone or mismatched quote leaves the value as written.
    EXPECT_EQ(ini.readString("S", "d", "?"), "a\" b");
    EXPECT_EQ(ini.readString("S", "e", "?"), "");
    EXPECT_EQ(ini.readString("S", "f", "?"), "\"mixed'");
}
