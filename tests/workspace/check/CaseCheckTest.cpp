// The document rules of the case check on hand-written upload folders.
#include <sys/inotify.h>
#include <unistd.h>

#include <map>

#include "CheckFixture.h"
#include "control/store/CaseStore.h"
#include "support/TextCodec.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/TransferCaseChecks.h"
#include "workspace/check/UploadAnchors.h"

namespace dokarscan::workspace::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What was written in a folder while it was watched: files given their name
// by a rename, files closed after a write.
class FolderWatch {
public:
    // The descriptor is nonblocking, so collect can drain the queue without waiting; only names
    // moved into the folder and files closed after a write are reported.
    explicit FolderWatch(const fs::path& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    }
    // Copies are deleted, so only one object ever closes the descriptor.
    ~FolderWatch() { close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Counts per file name, filled by collect.
    std::map<std::string, int> renamed, written;

    // Reads until read stops returning bytes, which happens once the nonblocking queue is empty.
    // Each event is a header followed by e->len name bytes, so the pointer moves past both; an
    // event with no name is counted under the empty string.
    void collect() {
        alignas(inotify_event) char buf[64 * 1024];
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                const std::string name = e->len ? e->name : "";
                if (e->mask & IN_MOVED_TO) ++renamed[name];
                if (e->mask & IN_CLOSE_WRITE) ++written[name];
                p += sizeof(inotify_event) + e->len;
            }
    }

private:
    int fd_;
};

class CaseCheckTest : public CheckFixture {
protected:
    // Builds a fresh CaseCheck on the fixture's state, parts, rules and reSized for each call; its
    // log callback appends every text to logs, and the result tells whether the case passed.
    bool check(const std::string& c) {
        CaseCheck cc(state, *parts, rules, reSized, [this](const support::LogText& t) { logs.push_back(t.text()); });
        return cc.CheckCaseBeforeUpload(c);
    }
    Lines logs;
};

TEST_F(CaseCheckTest, RuleOneCountsEachPartOfTheDocumentOnceAndOnlyTheFirstCopy) {
    // In the second case pages 01 and 02 sit in folder M0000001(1) and page 03 in M0000001(2);
    // only the first copy counts, giving 2 of the 3 pages.
    const struct {
        const char* name;
        Lines pages;
        Lines docDirs;
        Lines expected;
    } cases[] = {
        {"part 02 missing", {page(1, kMain1), page(2, kMain3)}, {}, {"M0000001應有3頁,實有2頁"}},
        {"part 03 only in the second copy",
         {page(1, kMain1), page(2, kMain2), page(3, kMain3)},
         {"M0000001(1)", "M0000001(1)", "M0000001(2)"},
         {"M0000001應有3頁,實有2頁"}},
        {"part 01 twice", {page(1, kMain1), page(2, kMain1), page(3, kMain2), page(4, kMain3)}, {}, {}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // C1, C2, C3: each case gets a folder of its own.
        const std::string caseNo = "C" + std::to_string(++n);
        Lines pages = c.pages, dirs = c.docDirs;
        // The two dependent pages are added so that rule 2 passes and only rule 1 can fail; when
        // the folders are given, each added page gets its document folder, the first 8 characters
        // of its form, e.g. "D0000002".
        for (const char* dep : {kDep2, kDep3}) {
            pages.push_back(page(static_cast<int>(pages.size()) + 1, dep));
            if (!dirs.empty()) dirs.push_back(std::string(dep).substr(0, 8));
        }
        writeUpload(caseNo, pages, dirs);
        // The check passes exactly when no reason is expected.
        EXPECT_EQ(check(caseNo), c.expected.empty());
        EXPECT_EQ(reasons(caseNo), c.expected);
    }
}

TEST_F(CaseCheckTest, RulesTwoAndThreeNameTheMissingAndTheForbiddenDocuments) {
    // The main document is complete and D0000002 is present, but D0000003 is missing and X0000004
    // is present though excluded.
    writeUpload("C1", {page(1, kMain1), page(2, kMain2), page(3, kMain3), page(4, kDep2), page(5, kExcl)});
    EXPECT_FALSE(check("C1"));
    EXPECT_THAT(reasons("C1"), ElementsAre("缺少Dependent three", "不可有Exclusive doc"));
    // The lines of the reasoning went to the check log.
    EXPECT_EQ(logs.front(), " 整批掃描 C1 MainFormID=M0000001011112A");
    EXPECT_THAT(logs, ::testing::Contains("C1,MainDocNo=M0000001,MainVersion=1112A,MainFormPage=3,CaseFormPage=3"));
}

TEST_F(CaseCheckTest, RuleNineFailsEachOutdatedPageButNotACustomDocumentOrAPageWithoutForm) {
    // Two outdated pages give one reason each; "003.tif" carries no form, and the ZZZZZ001 page
    // belongs to the custom document declared in CustomDocNo.ini.
    writeUpload("C1", {page(1, kOld), page(2, kOld), "003.tif", page(4, "ZZZZZ001010101A")});
    dokarscan::test::writeFileBytes(uploadDir("C1") / "CustomDocNo.ini",
                                    "[ZZZZZ001]\r\nFormID=ZZZZZ001010101A\r\nName=Own doc\r\n");
    EXPECT_FALSE(check("C1"));
    // No main form: rules 1 to 3 do not run.
    EXPECT_THAT(reasons("C1"), ElementsAre("Old form無效", "Old form無效"));
}

TEST_F(CaseCheckTest, RuleTenFailsAFormOnceAndNotForAChangeCaseOrAsMemoOnly) {
    // Three pages of a form capped at 2 give one reason for the form, not one per extra page.
    writeUpload("C1", {page(1, kMax2), page(2, kMax2), page(3, kMax2)});
    EXPECT_FALSE(check("C1"));
    EXPECT_THAT(reasons("C1"), ElementsAre("Capped form超過2頁"));

    // Under this mode name the same pages pass and no Checkerr.ini is written.
    state.props.modeName = "異動件";
    EXPECT_TRUE(check("C1"));
    EXPECT_FALSE(fs::exists(uploadDir("C1") / "Checkerr.ini"));

    state.props.modeName = "整批掃描";
    // As a non-blocking rule, rule 10 no longer fails the case; its reason becomes a memo line,
    // read from the case folder.
    rules.rule(10).Blocking = false;
    EXPECT_TRUE(check("C1"));
    EXPECT_FALSE(fs::exists(uploadDir("C1") / "Checkerr.ini"));
    EXPECT_THAT(CheckResultFiles::memoLines(caseDir("C1")), ElementsAre("Capped form超過2頁"));
}

TEST_F(CaseCheckTest, AWholeCheckWritesItsRecordsOnceAndAppendsToAMemoOfAnySize) {
    // The two outdated pages fail the blocking rule 9; the three capped pages fail rule 10, made
    // non-blocking, which writes to the memo.
    writeUpload("C1", {page(1, kOld), page(2, kOld), page(3, kMax2), page(4, kMax2), page(5, kMax2)});
    rules.rule(10).Blocking = false;
    // A memo beyond what any list file may hold, without a final line break.
    const std::string earlier(control::kMaxListFileBytes + 10, 'm');
    dokarscan::test::writeFileBytes(uploadDir("C1") / "CheckMemo.dat", earlier);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // A new watch each run keeps the counts per run.
        FolderWatch watch(uploadDir("C1"));
        EXPECT_FALSE(check("C1"));
        watch.collect();
        // Checkerr.ini appears through a single rename, while the memo is appended in place:
        // closed after a write once and never renamed.
        EXPECT_EQ(watch.renamed["Checkerr.ini"], 1);
        EXPECT_EQ(watch.written["CheckMemo.dat"], 1);
        EXPECT_EQ(watch.renamed["CheckMemo.dat"], 0);
        // The second run replaces the records and does not add to them.
        EXPECT_THAT(reasons("C1"), ElementsAre("Old form無效", "Old form無效"));
    }
    const std::string memo = dokarscan::test::readFileBytes(uploadDir("C1") / "CheckMemo.dat");
    // After two runs the earlier bytes are unchanged, followed by a CRLF that ends their last line
    // and then one rule 10 line per run, all CP950-encoded.
    EXPECT_EQ(memo, earlier + support::TextCodec("CP950").encode("\r\nCapped form超過2頁\r\nCapped form超過2頁\r\n"));
}

TEST_F(CaseCheckTest, ARuleRunsOnlyWhereItsModeTextHoldsTheModeExactly) {
    writeUpload("C1", {page(1, kOld)});
    // None of these lists holds "FSCAN" as written (one lacks it, one is lowercase, one is empty),
    // so rule 9 is skipped and the outdated page passes.
    for (const char* modes : {"NSCAN", "nscan,fscan", ""}) {
        SCOPED_TRACE(modes);
        rules.rule(9).ScanModes = modes;
        EXPECT_TRUE(check("C1"));
    }
    rules.rule(9).ScanModes = "ESCANFSCANX";  // a plain substring test
    EXPECT_FALSE(check("C1"));
}

TEST_F(CaseCheckTest, ValuesThatAreNoNumbersAndMissingListsStopTheCheckOfThatCase) {
    writeUpload("C1", {page(1, kMain1), page(2, kDep2), page(3, kDep3)});
    // The main document's page count "3a" is not a number, and the resulting CaseCheckError leaves
    // check.
    state.tables.docInf = control::ServerTable(Lines{dokarscan::test::kDocInfHeader, docRow("M0000001", "Main", "3a")});
    EXPECT_THROW(check("C1"), CaseCheckError);

    // Restores the fixture's tables for the next cases.
    setTables();
    writeUpload("C2", {page(1, kMax2)});
    fs::remove(uploadDir("C2") / "DocDir.dat");
    writeUpload("C3", {page(1, kMain1)});
    fs::remove(uploadDir("C3") / "DocDir.dat");
    // C2 holds only the capped form, so there is no main document and rule 1, the only reader of
    // DocDir.dat, does not run; C3 has a main document and throws.
    EXPECT_NO_THROW(check("C2"));  // DocDir.dat is read by rule 1 only
    EXPECT_THROW(check("C3"), CaseCheckError);

    // The transfer records the reason as a blocking failure and goes on.
    CaseCheck cc(state, *parts, rules, reSized, {});
    UploadAnchors anchors(state, *parts, reSized);
    TransferCaseChecks transfer(parts->store, anchors, cc, {});
    // TransferCaseChecks catches the CaseCheckError, records its text as a blocking record and
    // reports the case as failed.
    EXPECT_FALSE(transfer.CheckCaseBeforeUpload("C3"));
    EXPECT_THAT(reasons("C3"), ElementsAre("上傳資料夾缺少DocDir.dat,無法檢核"));
    EXPECT_TRUE(CheckResultFiles::showsCaseHelp(caseDir("C3")));
}

TEST_F(CaseCheckTest, TheFormSettingStepCanFailTheCase) {
    writeUpload("C1", {page(1, kMax2)});
    CaseCheck cc(state, *parts, rules, reSized, {});
    EXPECT_TRUE(cc.CheckCaseBeforeUpload("C1"));
    // After a passing check, OMRFileList holds the case's page names.
    EXPECT_THAT(cc.OMRFileList(), ElementsAre(page(1, kMax2)));
    // The replaced hook returns false, which fails the case although every rule passed.
    cc.CheckFormSettings = [](CaseCheck&, const std::string&) { return false; };
    EXPECT_FALSE(cc.CheckCaseBeforeUpload("C1"));
}

}  // namespace
}  // namespace dokarscan::workspace::test
