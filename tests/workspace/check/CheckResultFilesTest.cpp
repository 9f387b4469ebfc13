// The result files of the case check, their clearing and the check log's trim.
#include <fstream>

#include "CheckFixture.h"
#include "control/store/CaseStore.h"
#include "workspace/check/CheckErrorList.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/TrimCheckLog.h"

namespace dokarscan::workspace::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using State = CheckResultFiles::State;

class CheckResultFilesTest : public CheckFixture {
protected:
    // A record with only Reason set and every other field at its default.
    static CheckRecord reason(const std::string& text) {
        CheckRecord r;
        r.Reason = text;
        return r;
    }
};

TEST_F(CheckResultFilesTest, BlockingFailuresAreNumberedSectionsAndOthersMemoLines) {
    writeUpload("C1", {});
    const fs::path c1 = caseDir("C1");
    CheckRecord page = reason("第一");
    // Page fields: Site holds two rectangles joined by '@'.
    page.FileName = (uploadDir("C1") / "001_A.tif").string();
    page.Site = "1,1,2,2@3,3,4,4";
    page.Anchor = "ANCHOR";
    page.Ingnore = true;
    // True writes a numbered section of Checkerr.ini; false adds a memo line instead.
    CheckResultFiles::AddCheckResult(c1, page, true);
    CheckResultFiles::AddCheckResult(c1, reason("第二"), true);
    CheckResultFiles::AddCheckResult(c1, reason("備註"), false);
    CheckResultFiles::AddCheckResult(c1, reason("第三"), true);

    support::IniFile ini(uploadDir("C1") / "Checkerr.ini");
    // Three blocking records; the memo line takes no number.
    EXPECT_EQ(ini.readInteger("OMRCount", "Count", 0), 3);
    // Every section gets these keys, in this order.
    EXPECT_THAT(ini.readSection("1"), ElementsAre("Reason", "Ingnore", "FileName", "Site", "RelaFileName", "RelaSite",
                                                  "Anchor", "RelaAnchor", "Del"));
    EXPECT_EQ(ini.readString("1", "Ingnore", ""), "1");
    EXPECT_EQ(ini.readString("1", "Site", ""), "1,1,2,2@3,3,4,4");
    EXPECT_EQ(ini.readString("2", "Del", ""), "0");
    // A record without page keeps its page keys, empty.
    EXPECT_TRUE(ini.valueExists("2", "FileName"));
    EXPECT_EQ(ini.readString("2", "Anchor", "?"), "");
    EXPECT_THAT(CheckResultFiles::memoLines(c1), ElementsAre("備註"));
    EXPECT_EQ(CheckResultFiles::stateOf(c1), State::Failed);
    EXPECT_TRUE(CheckResultFiles::showsCaseHelp(c1));

    // A new check starts at record 1 again; the memo keeps its lines.
    CheckResultFiles::removeForNewCheck(c1);
    CheckResultFiles::AddCheckResult(c1, reason("再一"), true);
    CheckResultFiles::AddCheckResult(c1, reason("備註二"), false);
    EXPECT_THAT(reasons("C1"), ElementsAre("再一"));
    EXPECT_THAT(CheckResultFiles::memoLines(c1), ElementsAre("備註", "備註二"));

    // Every failure ignored: accepted, no help button.
    dokarscan::test::writeFileBytes(uploadDir("C1") / "OMRCheckOk.dat", "Y\r\n");
    EXPECT_EQ(CheckResultFiles::stateOf(c1), State::Accepted);
    EXPECT_FALSE(CheckResultFiles::showsCaseHelp(c1));

    // A page change removes every result file.
    dokarscan::test::writeFileBytes(uploadDir("C1") / "RemoveMemo.dat", "再一\r\n");
    // Removes Checkerr.ini, the memo, OMRCheckOk.dat and RemoveMemo.dat, leaving only the two list
    // files; for a case folder that doesn't exist it doesn't throw.
    CheckResultFiles::removeAll(c1);
    EXPECT_THAT(dokarscan::test::filesIn(uploadDir("C1")), ElementsAre("Context.dat", "DocDir.dat"));
    EXPECT_EQ(CheckResultFiles::stateOf(c1), State::None);
    EXPECT_NO_THROW(CheckResultFiles::removeAll(caseDir("C9")));
}

// A memo name planted as a link to another file: the memo is refused and
// the file it points at keeps its bytes.
TEST_F(CheckResultFilesTest, MemoLinesAreNeverAppendedThroughALink) {
    writeUpload("C1", {});
    const fs::path c1 = caseDir("C1");
    const fs::path outside = tmp.path() / "elsewhere.txt";
    dokarscan::test::writeFileBytes(outside, "kept");
    fs::create_symlink(outside, uploadDir("C1") / "CheckMemo.dat");
    fs::create_symlink(outside, uploadDir("C1") / "RemoveMemo.dat");

    // The memo refuses its link with a runtime_error, while a blocking record still goes to
    // Checkerr.ini, which is a plain file.
    EXPECT_THROW(CheckResultFiles::AddCheckResult(c1, reason("備註"), false), std::runtime_error);
    CheckResultFiles::AddCheckResult(c1, reason("可忽略"), true);
    CheckErrorList list(uploadDir("C1"));
    // Ignoring record 1 throws as well, with RemoveMemo.dat planted as a link.
    EXPECT_THROW(list.ignore("1"), std::runtime_error);
    EXPECT_EQ(dokarscan::test::readFileBytes(outside), "kept");
    EXPECT_TRUE(fs::is_symlink(uploadDir("C1") / "CheckMemo.dat"));

    // A memo of its own is appended to, its unended last line ended first.
    fs::remove(uploadDir("C1") / "CheckMemo.dat");
    dokarscan::test::writeFileBytes(uploadDir("C1") / "CheckMemo.dat", "old");
    CheckResultFiles::AddCheckResult(c1, reason("新"), false);
    EXPECT_THAT(CheckResultFiles::memoLines(c1), ElementsAre("old", "新"));
}

TEST_F(CheckResultFilesTest, CollectedReasonsLeaveOutIgnoredRecordsAndUnreadableFiles) {
    for (const char* c : {"C1", "C2", "C3"}) writeUpload(c, {});
    // C1 gets one plain record and one with Del set; C2 gets one; C3's Checkerr.ini is a folder,
    // so it can't be read.
    CheckResultFiles::AddCheckResult(caseDir("C1"), reason("一"), true);
    CheckRecord ignored = reason("二");
    ignored.Del = true;
    CheckResultFiles::AddCheckResult(caseDir("C1"), ignored, true);
    CheckResultFiles::AddCheckResult(caseDir("C2"), reason("三"), true);
    fs::create_directories(uploadDir("C3") / "Checkerr.ini");  // cannot be read as a file
    // Only the Del record and unreadable C3 drop out, and the order follows the store's cases.
    EXPECT_EQ(CheckResultFiles::CollectAllCheckReasons(parts->store), (Lines{"一", "三"}));
}

TEST(TrimCheckLog, ALogOfMoreThanAHundredThousandLinesLosesItsFirst10001) {
    dokarscan::test::TempDir tmp;
    const fs::path log = tmp.path() / "DOKARCheck.log";
    // Rewrites the log from scratch, with CRLF after each line.
    auto write = [&](int lines) {
        std::ofstream out(log, std::ios::binary);
        for (int i = 1; i <= lines; ++i) out << "line " << i << " \xC0\xCB\xAE\xD6\r\n";
    };
    write(100000);
    const auto before = fs::file_size(log);
    TrimCheckLog(log);
    // Exactly 100000 lines leave the log untouched.
    EXPECT_EQ(fs::file_size(log), before);

    write(100001);
    TrimCheckLog(log);
    const Lines kept = control::splitListLines(dokarscan::test::readFileBytes(log));
    ASSERT_EQ(kept.size(), 90000u);
    EXPECT_EQ(kept.front(), "line 10002 \xC0\xCB\xAE\xD6");  // bytes kept as they were
    EXPECT_EQ(kept.back(), "line 100001 \xC0\xCB\xAE\xD6");
    // The rewritten log is readable and writable by its owner only.
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_NO_THROW(TrimCheckLog(tmp.path() / "missing.log"));
}

}  // namespace
}  // namespace dokarscan::workspace::test
