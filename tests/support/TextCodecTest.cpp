/*
 * Tests a codec that turns bytes of a named code page into UTF-8 and back. A byte order mark at
 * the start makes decoding use UTF-8 or UTF-16 instead, and the mark found is reported through an
 * out parameter.
 */
#include <gtest/gtest.h>

#include "support/TextCodec.h"

using dokarscan::support::TextCodec;

TEST(TextCodec, ByteOrderMarksSelectTheEncoding) {
    TextCodec cp950("CP950");
    struct Case {
        std::string bytes, text;
        TextCodec::Bom bom;
    } cases[] = {
        {"\xA4\xA4\xA4\xE5", "中文", TextCodec::Bom::None},
        {"\xEF\xBB\xBF\xE4\xB8\xAD", "中", TextCodec::Bom::Utf8},
        {std::string("\xFF\xFE\x2D\x4E", 4), "中", TextCodec::Bom::Utf16LE},
        {std::string("\xFE\xFF\x4E\x2D", 4), "中", TextCodec::Bom::Utf16BE},
        {"", "", TextCodec::Bom::None},
    };
    for (const auto& c : cases) {
        TextCodec::Bom found;
        // found is set on every call, to None as well when there is no mark or no input.
        EXPECT_EQ(cp950.decode(c.bytes, found), c.text);
        EXPECT_EQ(found, c.bom);
    }
}

TEST(TextCodec, EncodesToTheCodePageAndMarksMissingCharacters) {
    TextCodec cp950("CP950");
    EXPECT_EQ(cp950.encode("中文 ab"), "\xA4\xA4\xA4\xE5 ab");
    EXPECT_EQ(cp950.encode("a\xF0\x9F\x98\x80z"), "a?z");    // an emoji has no CP950 form
    EXPECT_THROW(cp950.decode("\xA4"), std::runtime_error);  // a lead byte alone
    // An unknown code-page name throws, at the latest when decoding is tried.
    EXPECT_THROW(TextCodec("NO-SUCH-CODEPAGE").decode("x"), std::runtime_error);
}

TEST(TextCodec, LossyConversionReplacesACutOffSequence) {
    // With the lossy flag a cut-off sequence at the end, or an invalid byte, becomes one ?;
    // without the flag the same input throws.
    EXPECT_EQ(TextCodec::convert("ab\xE4\xB8", "UTF-8", "UTF-8", true), "ab?");
    EXPECT_EQ(TextCodec::convert("\xFF"
                                 "ok",
                                 "UTF-8", "UTF-8", true),
              "?ok");
    EXPECT_THROW(TextCodec::convert("ab\xE4\xB8", "UTF-8", "UTF-8"), std::runtime_error);
}
