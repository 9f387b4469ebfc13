/*
 * Tests a line store that splits text at CR LF, CR or LF and joins it back with CR LF, and the
 * UTF-8 URL encoding used to build query strings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/HttpEncoding.h"
#include "support/ReplyMemo.h"

namespace dokarscan::support {
namespace {

using ::testing::ElementsAreArray;

TEST(ReplyMemoTest, LinesEndAtCrLfCrOrLf) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"0", {"0"}},
        {"0\r\n", {"0"}},
        {"0\r\nA!@!B\r\n", {"0", "A!@!B"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n\n", {"a", ""}},
        {"\r\n", {""}},
        {"a\n\rb", {"a", "", "b"}},
        {"\xE7\x8E\x8B\r\n", {"\xE7\x8E\x8B"}},
    };
    for (const auto& c : cases) {
        ReplyMemo memo;
        memo.setText(c.text);
        // "a\n\rb" gives an empty middle line because LF then CR are two breaks, while a final
        // break adds no empty line after it.
        EXPECT_THAT(memo.lines(), ElementsAreArray(c.lines)) << c.text;
    }
}

TEST(ReplyMemoTest, LineBeyondTheLastReadsEmpty) {
    ReplyMemo memo;
    memo.setText("1\r\nreason");
    EXPECT_EQ(memo.line(1), "reason");
    // A line past the last one reads as the empty string rather than failing.
    EXPECT_EQ(memo.line(2), "");
    // text puts CR LF after every line, so a text without a final break gains one.
    EXPECT_EQ(memo.text(), "1\r\nreason\r\n");
    memo.addLine("Received 5 bytes");
    EXPECT_EQ(memo.lineCount(), 3u);
    memo.clear();
    EXPECT_EQ(memo.line(0), "");
}

TEST(HttpEncodingTest, UrlEncodeUtf8KeepsItsSafeSetOnly) {
    EXPECT_EQ(UrlEncodeUtf8("Az09!$'()*-.@_"), "Az09!$'()*-.@_");
    // A space becomes +, and &, =, / and ~ are percent-encoded with upper-case hex digits.
    EXPECT_EQ(UrlEncodeUtf8("a b&c=d/e~"), "a+b%26c%3Dd%2Fe%7E");
    EXPECT_EQ(UrlEncodeUtf8("\xE4\xB8\xAD"), "%E4%B8%AD");
    // A literal + is escaped so it cannot read as an encoded space.
    EXPECT_EQ(UrlEncodeUtf8(std::string("\0+%", 3)), "%00%2B%25");
    EXPECT_EQ(HttpQuery({{"a", "1"}, {"b c", "x&y"}}), "a=1&b+c=x%26y");
    EXPECT_EQ(HttpQuery({}), "");
}

}  // namespace
}  // namespace dokarscan::support
