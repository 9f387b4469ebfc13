#include <gtest/gtest.h>

#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "testsupport/TempDir.h"

using namespace dokarscan::support;
using namespace dokarscan::test;

namespace {

class GetMsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalSettings s;
        s.codepage = "CP950";
        LocalSettings::setCurrent(s);
    }
    void TearDown() override {
        MsgFile.clear();
        MsgSection.clear();
    }
    TempDir dir;
};

}  // namespace

TEST(PickMessageVariant, TheDoubleBarRule) {
    struct Case {
        const char* value;
        const char* want;
    } cases[] = {
        {"plain", "plain"}, {"A||B", "A"}, {"A||||B", "B"},         {"A||", "A"},     {"A||||", ""},
        {"||A||||B", ""},   {"", ""},      {"A||B||||C||||D", "C"}, {"A||B||C", "A"}, {"||", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PickMessageVariant(c.value), c.want) << c.value;
}

TEST_F(GetMsgTest, WithoutALanguageFileTheTextItself) {
    EXPECT_EQ(GetMsg("掃描完成"), "掃描完成");
    EXPECT_EQ(GetMsg("A||"), "A");
    MsgFile = (dir / "missing.Lng").string();
    MsgSection = "zh_tw";
    EXPECT_EQ(GetMsg("掃描完成"), "掃描完成");
}

TEST_F(GetMsgTest, ReadsTheSectionAfreshAtEveryCall) {
    auto file = dir / "Language.Lng";
    // The language file is in the code page (Big5 here).
    writeFileBytes(file,
                   "[zh_tw]\r\nMessage.\xB1\xBD\xB4y=\xA7\xB9\xA6\xA8||||Done\r\n"
                   "[EN]\r\nmessage.\xB1\xBD\xB4y=Scan\r\nMessage.empty=\r\n");
    MsgFile = file.string();
    MsgSection = "zh_tw";
    EXPECT_EQ(GetMsg("掃描"), "Done");
    MsgSection = "en";
    EXPECT_EQ(GetMsg("掃描"), "Scan");
    EXPECT_EQ(GetMsg("empty"), "");
    EXPECT_EQ(GetMsg("not there"), "not there");
    writeFileBytes(file, "[en]\r\nMessage.\xB1\xBD\xB4y=Scan again\r\n");
    EXPECT_EQ(GetMsg("掃描"), "Scan again");
}

TEST_F(GetMsgTest, AnUnreadableFileShowsTheText) {
    MsgFile = dir.path().string();  // a folder, not a file
    MsgSection = "zh_tw";
    EXPECT_EQ(GetMsg("訊息"), "訊息");
}
