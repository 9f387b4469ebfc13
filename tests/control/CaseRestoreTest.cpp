/*
 * Tests CaseRestore, which rebuilds a case folder from the files of its Download folder. It writes
 * the document list and copies, and one folder per document with its pages renumbered from 001 in
 * Context.dat. Unclassified pages go under attachDir and attachments keep their listed names; in
 * ESCAN mode the digest of each downloaded page goes into existImages. The page list Context.dat
 * and the folder list DocDir.dat are read side by side, line for line, and bad names in any list
 * are refused with DownloadRefused before anything is written. The last test runs the start-up's
 * StartupPrepareDownloadedCase on the same files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "DownloadTestSupport.h"
#include "control/properties/ControlState.h"
#include "control/server/ServerTables.h"
#include "control/startup/DownloadStartupSteps.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FileDigest.h"
#include "control/store/FormLookup.h"
#include "control/store/ListFile.h"
#include "control/store/ServerFileNames.h"
#include "control/transfer/CaseRestore.h"

using namespace dokarscan;
using namespace dokarscan::control;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ::testing::HasSubstr;

namespace {

// A fresh case folder with its download folder, as the start-up leaves them
// before the restore, in a data root of its own.
class CaseRestoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::LocalSettings s;
        s.dataRoot = tmp.path() / "data";
        // The current local settings point at this test's data root; TearDown puts back default
        // ones so later tests do not see it.
        support::LocalSettings::setCurrent(s);
        root = s.dataRoot / "Scantemp" / "MTG01" / "U01" / "DSCAN";
        caseDir = root / "A0001";
        down = caseDir / "Download";
        fs::create_directories(down);
        // An empty Context.dat at the case root, which one test checks is still empty afterwards.
        writeListFile(caseDir / "Context.dat", {});
        store.settings().caseRoot = root;
        store.settings().mode = "DSCAN";
        // Pages with neither a folder line nor a form code go to S_Attach.
        store.settings().attachDir = "S_Attach";
    }
    void TearDown() override { support::LocalSettings::setCurrent(support::LocalSettings{}); }

    void put(const std::string& name, const std::string& bytes) { test::writeFileBytes(down / name, bytes); }
    void putAll(const test::Entries& entries) {
        for (const auto& e : entries) put(e.name, e.bytes);
    }
    Lines list(const fs::path& file) const { return readListFile(file); }
    void restore() { restorer.RestoreCaseFromDownload(down, caseDir); }

    test::TempDir tmp;
    fs::path root, caseDir, down;
    CaseStore store;
    ServerTables tables;
    std::vector<std::string> guide, divider, existImages, logLines;
    std::string serverDate = "20240102";
    // Members are built in declaration order, so lookup, docs and restorer, which take the members
    // above them, must stay below them.
    FormLookup lookup{FormLookupSources{tables, guide, divider, existImages, serverDate}, store};
    CustomDocs customDocs{store};
    DocOperations docs{store, lookup, customDocs};
    // Each line the restorer logs is collected for the checks below.
    CaseRestore restorer{store, lookup, docs, existImages, [this](const std::string& l) { logLines.push_back(l); }};
};

TEST_F(CaseRestoreTest, DocumentsPagesUnclassifiedPagesAndAttachmentsAreRebuilt) {
    putAll(test::fixtureCaseFiles());
    restore();

    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"10000001", "10000003"}));
    // The fixture's copies carry through: 1 for 10000001 and 2 for 10000003.
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"1", "2"}));
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"), (Lines{"001_10000001011112A.tif", "002_10000001021112A.tif"}));
    // The page of form 10000002 goes to Attach because DocDir.dat names that folder on its line.
    EXPECT_EQ(list(caseDir / "Attach/Context.dat"), (Lines{"001_10000002011112A.tif"}));
    EXPECT_EQ(list(caseDir / "10000003/Context.dat"), (Lines{"001_10000003011112A.tif"}));
    EXPECT_EQ(test::readFileBytes(caseDir / "10000001/002_10000001021112A.tif"), test::pageBytes("p2"));
    EXPECT_EQ(test::readFileBytes(caseDir / "Attach/001_10000002011112A.tif"), test::pageBytes("p3"));
    EXPECT_EQ(test::readFileBytes(caseDir / "10000003/001_10000003011112A.tif"), test::pageBytes("p4"));
    // Attachments keep their names; the lists that travel with the case are copied.
    EXPECT_EQ(list(caseDir / "AttContext.dat"), (Lines{"%E5%90%88%E7%B4%84.pdf"}));
    // The attachment is stored under its percent-encoded name as it stands in AttContext.dat.
    EXPECT_EQ(test::readFileBytes(caseDir / "%E5%90%88%E7%B4%84.pdf"), "%PDF-1.4 contract");
    EXPECT_EQ(test::readFileBytes(caseDir / "UseCase.ini"), test::readFileBytes(down / "UseCase.ini"));
    EXPECT_EQ(list(caseDir / "DocDir.dat"), list(down / "DocDir.dat"));
    // In "DSCAN" the server's pages are not remembered.
    EXPECT_TRUE(existImages.empty());
    EXPECT_FALSE(fs::exists(caseDir / "S_Attach"));
}

TEST_F(CaseRestoreTest, PagesWithoutAFolderLineGoToTheDocumentOfTheirForm) {
    put("001_10000001011112A.tif", "a");
    put("002_10000002011112A.tif", "b");
    put("003_10000002011112A.tif", "c");
    put("Context.dat",
        test::listBytes({"001_10000001011112A.tif", "002_10000002011112A.tif", "003_10000002011112A.tif"}));
    // DocDir.dat has a line for the first page only; the other two go to 10000002, the document
    // their form code starts with, as 001 and 002.
    put("DocDir.dat", test::listBytes({"10000001"}));
    put("CaseDocNo.dat", test::listBytes({"10000001", "10000002"}));
    restore();
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"), Lines{"001_10000001011112A.tif"});
    EXPECT_EQ(list(caseDir / "10000002/Context.dat"), (Lines{"001_10000002011112A.tif", "002_10000002011112A.tif"}));
    EXPECT_EQ(test::readFileBytes(caseDir / "10000002/002_10000002011112A.tif"), "c");
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
}

TEST_F(CaseRestoreTest, PagesAreAppendedAfterThePagesADocumentHas) {
    fs::create_directories(caseDir / "10000001");
    writeListFile(caseDir / "10000001/Context.dat", {"001_10000001011112A.tif", "002_10000001011112A.tif"});
    put("001_10000001021112A.tif", "new");
    put("Context.dat", test::listBytes({"001_10000001021112A.tif"}));
    put("DocDir.dat", test::listBytes({"10000001"}));
    put("CaseDocNo.dat", test::listBytes({"10000001"}));
    // The document already has 001 and 002, so the new page becomes 003 and keeps its own form
    // code.
    restore();
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"),
              (Lines{"001_10000001011112A.tif", "002_10000001011112A.tif", "003_10000001021112A.tif"}));
    EXPECT_EQ(test::readFileBytes(caseDir / "10000001/003_10000001021112A.tif"), "new");
}

TEST_F(CaseRestoreTest, MissingDocumentListsAreRebuiltFromThePages) {
    put("001_10000001011112A.tif", "a");
    put("002_10000003011112A.tif", "b");
    put("Context.dat", test::listBytes({"001_10000001011112A.tif", "002_10000003011112A.tif"}));
    // Without DocDir.dat and CaseDocNo.dat, documents come from the pages' form codes in page
    // order, each with 1 copy.
    restore();
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"10000001", "10000003"}));
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    EXPECT_EQ(list(caseDir / "10000003/Context.dat"), Lines{"001_10000003011112A.tif"});
}

TEST_F(CaseRestoreTest, ServerFilesAreFoundIgnoringTheCaseOfTheirNames) {
    put("001_10000001011112A.TIF", "upper");
    put("CONTEXT.DAT", test::listBytes({"001_10000001011112A.tif"}));
    put("docdir.dat", test::listBytes({"10000001"}));
    put("CASEDOCNO.DAT", test::listBytes({"10000001"}));
    // The upper-case page and the lists, whatever the case of their names, are found; the restored
    // page takes the name Context.dat gives it.
    restore();
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"), Lines{"001_10000001011112A.tif"});
    EXPECT_EQ(test::readFileBytes(caseDir / "10000001/001_10000001011112A.tif"), "upper");
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), Lines{"10000001"});
    // The download's lists now bear the names the rest of the control reads.
    EXPECT_TRUE(fs::exists(down / "Context.dat"));
}

TEST_F(CaseRestoreTest, NamesThatDifferOnlyInCaseAreRefused) {
    put("001_10000001011112A.TIF", "one");
    put("001_10000001011112A.Tif", "two");
    put("Context.dat", test::listBytes({"001_10000001011112A.tif"}));
    put("DocDir.dat", test::listBytes({"10000001"}));
    put("CaseDocNo.dat", test::listBytes({"10000001"}));
    // Two files that both match one listed name when case is ignored make the restore throw.
    EXPECT_THROW(restore(), DownloadRefused);
}

TEST_F(CaseRestoreTest, ListedPagesThatDidNotArriveAreLeftOut) {
    put("002_10000001011112A.tif", "b");
    put("Context.dat", test::listBytes({"001_10000001011112A.tif", "002_10000001011112A.tif"}));
    put("DocDir.dat", test::listBytes({"10000001", "10000001"}));
    put("CaseDocNo.dat", test::listBytes({"10000001"}));
    // The first listed page is absent: it is logged and skipped, and the second becomes 001 in the
    // folder its own DocDir line names.
    restore();
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"), Lines{"001_10000001011112A.tif"});
    EXPECT_EQ(test::readFileBytes(caseDir / "10000001/001_10000001011112A.tif"), "b");
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("001_10000001011112A.tif")));
}

TEST_F(CaseRestoreTest, PagesOfAFolderTheDocumentListLacksStayVisible) {
    put("001_10000001011112A.tif", "a");
    put("002.tif", "no form");
    put("Context.dat", test::listBytes({"001_10000001011112A.tif", "002.tif"}));
    put("DocDir.dat", test::listBytes({"10000009", ""}));
    put("CaseDocNo.dat", test::listBytes({"10000001"}));
    restore();
    // The folder is made and listed; a page without a folder is unclassified.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"10000001", "10000009"}));
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    EXPECT_EQ(list(caseDir / "10000009/Context.dat"), Lines{"001_10000001011112A.tif"});
    EXPECT_EQ(list(caseDir / "S_Attach/Context.dat"), Lines{"001.tif"});
    EXPECT_EQ(list(caseDir / "Context.dat"), Lines{});
}

TEST_F(CaseRestoreTest, EscanKeepsAndLogsTheDigestOfEveryDownloadedPage) {
    store.settings().mode = "ESCAN";
    putAll(test::fixtureCaseFiles());
    restore();
    const Lines pages = list(down / "Context.dat");
    ASSERT_EQ(existImages.size(), 4u);
    for (size_t i = 0; i < pages.size(); ++i) {
        // Digests follow Context.dat's order, and each is logged with its page path.
        EXPECT_EQ(existImages[i], GetFileMD5(down / pages[i]));
        EXPECT_EQ(logLines[i], (down / pages[i]).string() + ",MD5=" + existImages[i]);
    }
    // The last log line joins all the digests with commas after a fixed prefix.
    EXPECT_EQ(logLines.back(), "ExistImgList.text" + existImages[0] + "," + existImages[1] + "," + existImages[2] +
                                   "," + existImages[3]);
    // The restored copies are the server's pages.
    EXPECT_TRUE(lookup.isExistingServerImage(caseDir / "10000001/001_10000001011112A.tif"));

    // Without a page list the digest list is empty, not a failure.
    fs::remove(down / "Context.dat");
    // Without the downloaded page list, BuildExistImgList leaves an empty list and does not throw.
    restorer.BuildExistImgList(caseDir);
    EXPECT_TRUE(existImages.empty());
}

// A blank line of the downloaded page or attachment list names nothing: it is
// skipped, and the lines around it keep their folders.
TEST_F(CaseRestoreTest, BlankLinesOfThePageAndAttachmentListsAreSkipped) {
    for (const char* mode : {"DSCAN", "ESCAN"}) {
        SCOPED_TRACE(mode);
        store.settings().mode = mode;
        // The case folder is removed each round, so the second mode starts from the fixture alone.
        fs::remove_all(caseDir);
        fs::create_directories(down);
        putAll(test::fixtureCaseFiles());
        put("Context.dat", test::listBytes({"001_10000001011112A.tif", "", "002_10000001021112A.tif",
                                            "003_10000002011112A.tif", "004_10000003011112A.tif"}));
        // The blank DocDir line stands beside the blank page line, so the later lines keep their
        // folders.
        put("DocDir.dat", test::listBytes({"10000001", "", "10000001", "Attach", "10000003"}));
        put("AttContext.dat", test::listBytes({"", "%E5%90%88%E7%B4%84.pdf", ""}));
        restore();
        EXPECT_EQ(list(caseDir / "10000001/Context.dat"),
                  (Lines{"001_10000001011112A.tif", "002_10000001021112A.tif"}));
        EXPECT_EQ(list(caseDir / "Attach/Context.dat"), Lines{"001_10000002011112A.tif"});
        EXPECT_EQ(list(caseDir / "10000003/Context.dat"), Lines{"001_10000003011112A.tif"});
        EXPECT_FALSE(fs::exists(caseDir / "S_Attach"));
        EXPECT_EQ(list(caseDir / "AttContext.dat"), Lines{"%E5%90%88%E7%B4%84.pdf"});
        // The blank page line adds no digest: four pages give four in ESCAN and none in DSCAN.
        EXPECT_EQ(existImages.size(), std::string(mode) == "ESCAN" ? 4u : 0u);
    }
}

// A document the server lists twice comes up once, with every page of it and
// the copies of its last line; the start-up goes on.
TEST_F(CaseRestoreTest, ADocumentListedTwiceIsRestoredOnceFromItsLastLine) {
    putAll(test::fixtureCaseFiles());
    // 10000001 stands on the first and fourth lines and Attach on the second; copies 1, 1, 2, 3 go
    // line for line.
    put("CaseDocNo.dat", test::listBytes({"10000001", "Attach", "10000003", "10000001"}));
    put("CaseDocNo_Copies.dat", test::listBytes({"1", "1", "2", "3"}));
    restore();

    // The earlier 10000001 line and the Attach line drop out, so 10000003 comes first and 10000001
    // keeps the 3 copies of its last line; its pages are not doubled.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{"10000003", "10000001"}));
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"2", "3"}));
    EXPECT_EQ(list(caseDir / "10000001/Context.dat"), (Lines{"001_10000001011112A.tif", "002_10000001021112A.tif"}));
    EXPECT_EQ(list(caseDir / "10000003/Context.dat"), (Lines{"001_10000003011112A.tif"}));
    EXPECT_EQ(list(caseDir / "Attach/Context.dat"), (Lines{"001_10000002011112A.tif"}));
    EXPECT_THAT(logLines, ::testing::Contains(HasSubstr("10000001 is listed again at line 1")));
}

// Lists and names that try to leave the case folder.
TEST_F(CaseRestoreTest, HostileListLinesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    // The cases cover parent, absolute, backslash and subfolder names and a bare "..". They also
    // cover direction and line-separator characters in UTF-8 lists, "../" in UseCase.ini sections
    // and values, and document names equal to case-folder files matched without regard to case.
    const std::vector<Case> cases = {
        {"Context.dat", test::listBytes({"../../../evil.tif"})},
        {"Context.dat", test::listBytes({"/tmp/evil.tif"})},
        {"Context.dat", test::listBytes({"..\\..\\evil.tif"})},
        {"Context.dat", test::listBytes({"sub/evil.tif"})},
        {"Context.dat", test::listBytes({".."})},
        {"DocDir.dat", test::listBytes({"../../outside"})},
        {"DocDir.dat", test::listBytes({"..\\outside"})},
        {"CaseDocNo.dat", test::listBytes({"10000001", "../../outside"})},
        {"CaseDocNo.dat", test::listBytes({"/abs"})},
        {"AttContext.dat", test::listBytes({"../evil.pdf"})},
        // Names that show as other names or break the line they stand on (lists
        // in UTF-8, as a byte-order mark says).
        {"Context.dat", "\xEF\xBB\xBF" + test::listBytes({"001_10000001011112A.tif", "a\u202Efit.exe"})},
        {"DocDir.dat", "\xEF\xBB\xBF" + test::listBytes({"10000001\u2028"})},
        {"CaseDocNo.dat", "\xEF\xBB\xBF" + test::listBytes({"1000\u00850001"})},
        {"AttContext.dat", "\xEF\xBB\xBF" + test::listBytes({"x.pdf", "\uFEFF\u2066x.pdf"})},
        {"UseCase.ini", "[../x]\r\nFROM_CASEID=B1\r\n"},
        {"UseCase.ini", "[10000001]\r\nFROM_CASEID=../../B1\r\n"},
        // A document named like a file of the case folder.
        {"CaseDocNo.dat", test::listBytes({"10000001", "UseCase.ini"})},
        {"CaseDocNo.dat", test::listBytes({"caseindex.DAT"})},
        {"DocDir.dat", test::listBytes({"Checkerr.ini"})},
        {"DocDir.dat", test::listBytes({"10000001", "Context.dat"})},
        {"AttContext.dat", test::listBytes({"CaseDocNo.dat"})},
    };
    for (const auto& c : cases) {
        // Each case writes one bad list over the fixture files, so only that list differs from a
        // restore that succeeds.
        SCOPED_TRACE(std::string(c.file) + ": " + c.bytes);
        fs::remove_all(down);
        fs::create_directories(down);
        putAll(test::fixtureCaseFiles());
        put(c.file, c.bytes);
        // The whole temporary tree is recorded, so any file made or changed before the refusal
        // would show.
        const auto before = test::treeOf(tmp.path());
        try {
            restore();
            ADD_FAILURE() << "not refused";
        } catch (const DownloadRefused& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.file));
        }
        // Nothing may change on disk: refusal comes before the first write.
        EXPECT_EQ(test::treeOf(tmp.path()), before);
    }
}

TEST_F(CaseRestoreTest, ADocumentFolderThatIsALinkOutOfTheCaseIsRefused) {
    fs::create_directories(tmp.path() / "elsewhere");
    // The case already holds 10000009 as a link to a folder outside the case.
    fs::create_directory_symlink(tmp.path() / "elsewhere", caseDir / "10000009");
    put("001_10000001011112A.tif", "a");
    put("Context.dat", test::listBytes({"001_10000001011112A.tif"}));
    put("DocDir.dat", test::listBytes({"10000009"}));
    put("CaseDocNo.dat", test::listBytes({"10000001"}));
    EXPECT_ANY_THROW(restore());
    // The restore throws and nothing reaches the linked folder.
    EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
}

}  // namespace

namespace {

// The start-up's steps after the restore: old-case renames and copies, and
// the documents the page lists.
TEST(DownloadedCasePreparation, OldCasesGetTheirCopiesAndHlnCasesTheNewApplicationForm) {
    // Runs once for an HLN case and once for another work number, each in a fresh temporary root.
    for (const char* workNo : {"HLN", "MTG01"}) {
        SCOPED_TRACE(workNo);
        test::TempDir tmp;
        support::LocalSettings ls;
        ls.dataRoot = tmp.path();
        support::LocalSettings::setCurrent(ls);
        ControlState s;
        s.caseRoot = tmp.path() / "Scantemp/W/U/DSCAN/";
        s.attachDir = "S_Attach";
        s.props.caseId = "A0001";
        s.props.mode = "DSCAN";
        s.props.workNo = workNo;
        s.props.isOldCase = "Y";
        // The old case's tab-separated document list; 10000003 appears twice and 10000005 has no
        // pages.
        s.props.cDocNoList = "10000001\t10000003\t10000003\t10000005";
        s.logFile = tmp.path() / "check.log";
        const fs::path c = s.caseRoot / "A0001";
        const fs::path down = c / "Download";
        fs::create_directories(down);
        for (const auto& e : test::fixtureCaseFiles()) test::writeFileBytes(down / e.name, e.bytes);

        StartupPrepareDownloadedCase(s, down);
        // For HLN the pages of 10000001 end up in 11000001, the first renamed to that number and
        // the second unchanged; MTG01 keeps 10000001.
        const std::string apply = std::string(workNo) == "HLN" ? "11000001" : "10000001";
        EXPECT_EQ(readListFile(c / apply / "Context.dat"),
                  (Lines{"001_" + apply + "011112A.tif", "002_10000001021112A.tif"}));
        EXPECT_EQ(test::readFileBytes(c / apply / ("001_" + apply + "011112A.tif")), test::pageBytes("p1"));
        // Copies as the page lists the documents; a listed document gets its folder.
        const Lines docs = readListFile(c / "CaseDocNo.dat");
        const Lines copies = readListFile(c / "CaseDocNo_Copies.dat");
        ASSERT_EQ(docs.size(), copies.size());
        // Gives a document's copies by its position in the document list, or "missing".
        const auto at = [&](const std::string& d) {
            auto it = std::find(docs.begin(), docs.end(), d);
            return it == docs.end() ? std::string("missing") : copies[static_cast<size_t>(it - docs.begin())];
        };
        // 10000003 is listed twice in cDocNoList, so it has 2 copies.
        EXPECT_EQ(at("10000003"), "2");
        EXPECT_TRUE(fs::is_directory(c / "10000005"));
        // In DSCAN no server digests are kept.
        EXPECT_TRUE(s.existImgList.empty());
        // The settings are reset at the end of each round.
        support::LocalSettings::setCurrent(support::LocalSettings{});
    }
}

}  // namespace
