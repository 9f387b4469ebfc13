/*
 * Tests PickMessageVariant, which picks one of the ||-separated variants, and GetMsg. GetMsg looks
 * text up in the language file named by the globals MsgFile and MsgSection and falls back to the
 * text itself. The fixture sets the code page before each test and clears both globals after, so
 * no test inherits another's file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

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
    // The variant rule applies even with no language file.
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
    // Sections match ignoring case, so en finds [EN]. An empty value comes back empty, not as the
    // text.
    EXPECT_EQ(GetMsg("掃描"), "Scan");
    EXPECT_EQ(GetMsg("empty"), "");
    EXPECT_EQ(GetMsg("not there"), "not there");
    writeFileBytes(file, "[en]\r\nMessage.\xB1\xBD\xB4y=Scan again\r\n");
    EXPECT_EQ(GetMsg("掃描"), "Scan again");
}

// The file is read once and again whenever it changes: replaced by one of the
// same size, rewritten, removed or brought back.
TEST_F(GetMsgTest, AChangedFileTakesEffectAtTheNextMessage) {
    const auto file = dir / "Language.Lng";
    const auto other = dir / "new.Lng";
    MsgFile = file.string();
    MsgSection = "en";
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* shown;
    };
    // The steps run in order, each building on the file left by the one before.
    const std::vector<Step> steps = {
        {"first file", [&] { writeFileBytes(file, "[en]\r\nMessage.key=one\r\n"); }, "one"},
        {"the same again", [] {}, "one"},
        {"replaced by a file of the same size",
         [&] {
             // Writing elsewhere and renaming replaces the file with one of equal size.
             writeFileBytes(other, "[en]\r\nMessage.key=two\r\n");
             std::filesystem::rename(other, file);
         },
         "two"},
        {"rewritten longer", [&] { writeFileBytes(file, "[en]\r\nMessage.key=three\r\n"); }, "three"},
        {"removed", [&] { std::filesystem::remove(file); }, "key"},
        {"brought back", [&] { writeFileBytes(file, "[EN]\r\nMESSAGE.KEY=\"four\"\r\nMessage.key=not this\r\n"); },
         "four"},
    };
    // While the file is removed, the key itself shows. Once it is back, the first key matching
    // ignoring case wins, with its quotes dropped.
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(GetMsg("key"), s.shown) << s.what;
    }
}

TEST_F(GetMsgTest, AnUnreadableFileShowsTheText) {
    MsgFile = dir.path().string();  // a folder, not a file
    MsgSection = "zh_tw";
    // A path that cannot be read as a file falls back to the text instead of failing.
    EXPECT_EQ(GetMsg("訊息"), "訊息");
}
