// The old-case rules on a case store in a temporary data folder.
#include <gtest/gtest.h>

#include "control/oldcase/OldCaseFormReplacement.h"
#include "control/properties/ControlState.h"
#include "control/store/CaseParts.h"
#include "control/store/ListFile.h"
#include "control/store/ServerFileNames.h"
#include "support/IniFile.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/TempDir.h"
#include "workspace/oldcase/OldCaseDocuments.h"
#include "workspace/oldcase/OldCaseLoader.h"
#include "workspace/oldcase/OldCaseTakeOver.h"

using namespace dokarscan;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// kCase names the case that receives documents; kOld names the old case whose flat folder the
// fixture prepares for it.
const std::string kCase = "C000000000000001", kOld = "OLD0000000000001";

// Each test gets its own temporary folder, a control state rooted in it, the case parts built over
// that state, and an empty old-case folder ready for oldCase to fill.
class OldCaseRulesTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so tmp exists before state and parts are made, and
    // data_ is only pointed at the temporary folder here in the body.
    OldCaseRulesTest() {
        data_.use(tmp.path());
        state.caseRoot = tmp.path() / "root";
        state.props.mode = "ESCAN";
        // Two documents are known: the last field is Y only for W0000001, which the
        // offered-documents test then finds on the in-warehouse side, and N for D1000001.
        state.tables.docInf = control::ServerTable(Lines{
            dokarscan::test::kDocInfHeader,
            "W1!@!D1000001!@!Plain!@!1!@!1112A!@!2!@!!@!!@!N!@!N",
            "W1!@!W0000001!@!Warehouse!@!1!@!0001A!@!1!@!!@!!@!N!@!Y",
        });
        // Derives state.tables.inWarehouseDocNoList from the table just set, so it has to come
        // after it.
        control::BuildInWarehouseDocList(state.tables);
        caseDir = state.caseRoot / kCase;
        // The old folder comes from the loader itself, so the tests write exactly where the
        // take-over reads.
        oldDir = workspace::OldCaseLoader::folderOf(caseDir, kOld);
        // Only the old folder is made; tests check that no document folder or CaseDocNo.dat
        // appears in the case unless a take-over writes one.
        fs::create_directories(oldDir);
    }

    // Writes the old case's flat folder: pages with their document folders.
    void oldCase(const std::vector<std::pair<std::string, std::string>>& pages, const Lines& docs) {
        Lines names, dirs;
        for (const auto& [page, dir] : pages) {
            // Each page file holds "old " plus its own name, so a test can tell a copied page from
            // any other file.
            dokarscan::test::writeFileBytes(oldDir / page, "old " + page);
            names.push_back(page);
            dirs.push_back(dir);
        }
        // Context.dat names the pages in order, DocDir.dat gives each page's document folder at
        // the same position, and CaseDocNo.dat lists the documents.
        control::writeListFile(oldDir / "Context.dat", names);
        control::writeListFile(oldDir / "DocDir.dat", dirs);
        control::writeListFile(oldDir / "CaseDocNo.dat", docs);
    }
    std::string ini(const fs::path& file, const std::string& s, const std::string& k) const {
        return support::IniFile(file).readString(s, k, "<none>");
    }
    static Lines list(const fs::path& f) { return control::readListFile(f); }

    dokarscan::test::TempDir tmp;
    control::ControlState state;
    control::CaseParts parts{state};
    // caseDir is the case folder under the case root; oldDir is wherever the loader keeps kOld for
    // that case.
    fs::path caseDir, oldDir;

private:
    dokarscan::test::LocalDataScope data_;
};

TEST_F(OldCaseRulesTest, CustomDocumentsOfEitherPrefixBecomeNewCustomDocumentsNamedAsChosen) {
    oldCase({{"001_ZZZZZ001010101A.tif", "ZZZZZ001"}, {"001_YYYYY001010101A.jpg", "YYYYY001"}},
            {"ZZZZZ001", "YYYYY001"});
    support::IniFile oldIni(oldDir / "CustomDocNo.ini");
    oldIni.writeString("ZZZZZ001", "Name", "財力證明");
    oldIni.writeString("YYYYY001", "Name", "其他文件");
    // Fields are joined by "@#,"; the last two carry each custom document's name with a number in
    // brackets, 3 and 2, which the copies list below takes.
    const std::string info = kOld + "@#,2024@#,MTG@#,N@#,d@#,v@#,財力證明[3]@#,其他文件[2]";

    // run gets the case, the old case, the old document folders to bring and the names to give
    // them, paired by position.
    const auto r =
        workspace::OldCaseTakeOver(parts, info).run(kCase, kOld, {"ZZZZZ001", "YYYYY001"}, {"財力證明", "其他文件"});

    EXPECT_EQ(r.failures, Lines{});
    // Each custom document gets a fresh folder name, reported in newFolders in the order asked.
    ASSERT_EQ(r.newFolders.size(), 2u);
    const std::string a = r.newFolders[0], b = r.newFolders[1];
    EXPECT_NE(a, b);
    // Names go into the case's CustomDocNo.ini under the new folder names, not the old ones.
    EXPECT_EQ(ini(caseDir / "CustomDocNo.ini", a, "Name"), "財力證明");
    EXPECT_EQ(ini(caseDir / "CustomDocNo.ini", b, "Name"), "其他文件");
    // Pages carry the new document's own form identifier and keep their extension.
    EXPECT_EQ(list(caseDir / a / "Context.dat"), Lines{"001_" + a + "010101A.tif"});
    EXPECT_EQ(list(caseDir / b / "Context.dat"), Lines{"001_" + b + "010101A.jpg"});
    // The content is still the old file's, so the page was copied and then renamed.
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / b / ("001_" + b + "010101A.jpg")),
              "old 001_YYYYY001010101A.jpg");
    // Without the old case's copies list the page's numbers count, found by name.
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), (Lines{a, b}));
    // With no CaseDocNo_Copies.dat in the old folder, the counts are the bracketed numbers matched
    // by name: 3 for the first name, 2 for the second.
    EXPECT_EQ(list(caseDir / "CaseDocNo_Copies.dat"), (Lines{"3", "2"}));
    // The old case's UseCase.ini records, under the old folder name, which case took the document.
    EXPECT_EQ(ini(oldDir / "UseCase.ini", "YYYYY001", "TO_CASEID"), kCase);
}

TEST_F(OldCaseRulesTest, PagesThatCannotBeCopiedAreReportedUnlistedAndNothingIsReplaced) {
    oldCase({{"001_D1000001011112A.tif", "D1000001"}, {"002_D1000001011112A.tif", "D1000001"}}, {"D1000001"});
    // The second page stays listed but has no file, so it cannot be copied.
    fs::remove(oldDir / "002_D1000001011112A.tif");
    // A file the list does not hold sits where the first page would go.
    fs::create_directories(caseDir / "D1000001");
    dokarscan::test::writeFileBytes(caseDir / "D1000001" / "001_D1000001011112A.tif", "stray");
    // Unlike the custom-document test, the old case has its own copies list here.
    control::writeListFile(oldDir / "CaseDocNo_Copies.dat", {"4"});

    // An empty info string: only the plain document folder is asked for.
    const auto r = workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"});

    // The missing page is reported and left off the list; the stray file, which
    // no list names, goes aside whole before the first page takes its name.
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].find("002_D1000001011112A.tif"), std::string::npos);
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), Lines{"001_D1000001011112A.tif"});
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / "001_D1000001011112A.tif"),
              "old 001_D1000001011112A.tif");
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir.parent_path() / "UnlistedPages" / kCase / "D1000001" /
                                             "001_D1000001011112A.tif"),
              "stray");
}

TEST_F(OldCaseRulesTest, NothingThatCameOverLeavesTheDocumentUnmarked) {
    oldCase({{"001_D1000001011112A.tif", "D1000001"}}, {"D1000001"});
    fs::remove(oldDir / "001_D1000001011112A.tif");
    const auto r = workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"});
    // With no page copied, the document's Context.dat lists nothing and neither the case's
    // UseCase.ini nor the old case's UseCase.dat is written.
    EXPECT_EQ(r.failures.size(), 1u);
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), Lines{});
    EXPECT_FALSE(fs::exists(caseDir / "UseCase.ini"));
    EXPECT_FALSE(fs::exists(oldDir / "UseCase.dat"));
}

TEST_F(OldCaseRulesTest, AnUnsafeLineOfTheOldCaseStopsTheTakeOverBeforeAnyCopy) {
    // Two bad Context.dat contents: a second line whose name climbs out with "..", and a single
    // absolute path; each must throw before any document folder or CaseDocNo.dat appears.
    for (const Lines& context : {Lines{"001_D1000001011112A.tif", "002_../../x.tif"}, Lines{"/etc/passwd"}}) {
        // oldCase writes good lists first; the next line then overwrites Context.dat with the bad
        // one.
        oldCase({{"001_D1000001011112A.tif", "D1000001"}}, {"D1000001"});
        control::writeListFile(oldDir / "Context.dat", context);
        EXPECT_ANY_THROW(workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"}));
        EXPECT_FALSE(fs::exists(caseDir / "D1000001"));
        EXPECT_FALSE(fs::exists(caseDir / "CaseDocNo.dat"));
    }
    oldCase({{"001_D1000001011112A.tif", "D1000001"}}, {"D1000001"});
    // The requested document folders are checked too: one with a parent step, and Upload, which
    // the downloads test also refuses as a document.
    EXPECT_ANY_THROW(workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"../D1000001"}, {"Plain"}));
    EXPECT_ANY_THROW(workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"Upload"}, {"Plain"}));
    EXPECT_FALSE(fs::exists(caseDir / "CaseDocNo.dat"));
}

TEST_F(OldCaseRulesTest, TheDocumentsOfferedFollowTheSideThePagesAndTheMarks) {
    // Seven documents are listed; S_Attach, D2000001 (marked below) and D3000001 (no page) never
    // appear in any row.
    oldCase({{"001_D1000001011112A.tif", "D1000001"},
             {"001_W0000001010001A.tif", "W0000001"},
             {"001_ZZZZZ001010101A.tif", "ZZZZZ001"},
             {"001_YYYYY001010101A.tif", "YYYYY001"},
             {"002.tif", "S_Attach"},
             {"001_D2000001011112A.tif", "D2000001"}},
            {"D1000001", "W0000001", "ZZZZZ001", "YYYYY001", "S_Attach", "D2000001", "D3000001"});
    // Marks D2000001 in the old case as taken by another case, so it is not offered although its
    // page exists.
    parts.useCase.write('A', oldDir, "D2000001", "", "OTHERCASE");
    struct Row {
        std::string isInWh;
        Lines offered;
    };
    // With Y only the in-warehouse W0000001 and the custom ZZZZZ001 are offered, with N D1000001
    // and YYYYY001, and with an empty value all four, in list order.
    for (const Row& row : {Row{"Y", {"W0000001", "ZZZZZ001"}}, Row{"N", {"D1000001", "YYYYY001"}},
                           Row{"", {"D1000001", "W0000001", "ZZZZZ001", "YYYYY001"}}}) {
        Lines got;
        for (const auto& d : workspace::OldCaseDocuments::list(oldDir, {row.isInWh, state.tables.inWarehouseDocNoList},
                                                               parts.store, parts.useCase))
            got.push_back(d.folder);
        EXPECT_EQ(got, row.offered) << "is_in_wh \"" << row.isInWh << "\"";
    }
}

TEST_F(OldCaseRulesTest, TheDirectDebitFormOfAnOldHlnCaseIsRenamedOnce) {
    const std::string oldId = "10000001011112A", newId = "11000001011112A";
    oldCase({{"001_" + oldId + ".tif", "10000001(1)"}, {"001_D1000001011112A.tif", "D1000001"}},
            {"10000001(1)", "D1000001"});
    control::writeUtf8BomList(oldDir / "FormCode_Name.dat", {oldId + "_舊名", "D1000001011112A_一般"});
    control::writeUtf8BomList(oldDir / "DocNo_Name.dat", {"10000001_舊名", "D1000001_一般"});
    // The replacement applies to HLN only when the second argument is Y.
    EXPECT_TRUE(control::OldCaseFormReplacement::applies("HLN", "Y"));
    EXPECT_FALSE(control::OldCaseFormReplacement::applies("HLN", "N"));

    // run returns how many forms it renamed: one on the first pass, none on the second, since the
    // old identifier is gone by then.
    EXPECT_EQ(control::OldCaseFormReplacement::run(oldDir), 1);
    EXPECT_EQ(control::OldCaseFormReplacement::run(oldDir), 0);

    EXPECT_TRUE(fs::exists(oldDir / ("001_" + newId + ".tif")));
    EXPECT_FALSE(fs::exists(oldDir / ("001_" + oldId + ".tif")));
    EXPECT_EQ(list(oldDir / "Context.dat"), (Lines{"001_" + newId + ".tif", "001_D1000001011112A.tif"}));
    // The copy suffix "(1)" of the document folder survives the rename.
    EXPECT_EQ(list(oldDir / "DocDir.dat"), (Lines{"11000001(1)", "D1000001"}));
    // The form's name is replaced along with its identifier, while the other document's line stays
    // as it was.
    EXPECT_EQ(list(oldDir / "FormCode_Name.dat"), (Lines{newId + "_授權轉帳約定書", "D1000001011112A_一般"}));
    EXPECT_EQ(list(oldDir / "CaseDocNo.dat"), (Lines{"11000001(1)", "D1000001"}));
    EXPECT_EQ(list(oldDir / "DocNo_Name.dat"), (Lines{"11000001(1)_授權轉帳約定書", "D1000001_一般"}));
}

TEST_F(OldCaseRulesTest, AnOldCaseNumberedLikeTheDocumentItBringsStaysApartFromIt) {
    // The old case "D1000001" brings the document D1000001, which the case lacks.
    const std::string oldNo = "D1000001";
    // This old case lives in the case's own OldCase folder, and folderOf must find it there.
    const fs::path own = caseDir / "OldCase" / oldNo;
    fs::create_directories(own);
    const Lines pages = {"001_D1000001011112A.tif", "002_D1000001011112A.tif"};
    for (const auto& p : pages) dokarscan::test::writeFileBytes(own / p, "old " + p);
    control::writeListFile(own / "Context.dat", pages);
    control::writeListFile(own / "DocDir.dat", {oldNo, oldNo});
    control::writeListFile(own / "CaseDocNo.dat", {oldNo});
    EXPECT_EQ(workspace::OldCaseLoader::folderOf(caseDir, oldNo), own);
    // A number shaped like a document folder is still accepted as an old case number.
    EXPECT_EQ(workspace::OldCaseLoader::refusalOf(oldNo), "");

    const auto r = workspace::OldCaseTakeOver(parts, "").run(kCase, oldNo, {oldNo}, {"Plain"});

    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(list(caseDir / "CaseDocNo.dat"), Lines{oldNo});
    EXPECT_EQ(list(caseDir / oldNo / "Context.dat"), pages);
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / oldNo / pages[1]), "old " + pages[1]);
    // The old case keeps its own lists, in step, and its marks.
    EXPECT_EQ(list(own / "Context.dat"), pages);
    EXPECT_EQ(list(own / "DocDir.dat"), (Lines{oldNo, oldNo}));
    // The old case gets a single "Y" in its UseCase.dat, and the case's UseCase.ini records where
    // the document came from.
    EXPECT_EQ(list(own / "UseCase.dat"), Lines{"Y"});
    EXPECT_EQ(ini(caseDir / "UseCase.ini", oldNo, "FROM_CASEID"), oldNo);
}

TEST_F(OldCaseRulesTest, DownloadedListsOfAnOldCaseFollowTheCaseDownloadsRule) {
    const std::string a = "001_D1000001011112A.tif", b = "002_D1000001011112A.tif";
    struct Case {
        const char* what;
        Lines context, docDirs, docs;
        std::string refusedLine;  // empty: accepted
    } cases[] = {
        {"blank lines are skipped", {a, "", b, ""}, {"D1000001", "", "D1000001"}, {"", "D1000001"}, ""},
        {"a page listed again", {a, b, a, a, a}, {"D1000001", "D1000001"}, {"D1000001"}, "line 3 "},
        {"a work folder as a document", {a}, {"Upload"}, {"D1000001"}, "line 1 "},
        {"a work folder in the document list", {a}, {"D1000001"}, {"D1000001", "AttFile"}, "line 2 "},
        {"a tab inside a name", {a, "002_D1000001\t011112A.tif"}, {"D1000001"}, {"D1000001"}, "line 2 "},
        {"a document listed twice", {a}, {"D1000001"}, {"D1000001", "d1000001"}, "line 2 "},
        {"a file of the case folder as a document", {a}, {"CaseDocNo.dat"}, {"D1000001"}, "line 1 "},
        {"a file of the case folder in the document list", {a}, {"D1000001"}, {"D1000001", "UseCase.INI"}, "line 2 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a removed case folder and freshly written old lists, so rows never
        // see each other's files.
        fs::remove_all(caseDir);
        fs::create_directories(oldDir);
        for (const auto& p : {a, b}) dokarscan::test::writeFileBytes(oldDir / p, "old " + p);
        control::writeListFile(oldDir / "Context.dat", c.context);
        control::writeListFile(oldDir / "DocDir.dat", c.docDirs);
        control::writeListFile(oldDir / "CaseDocNo.dat", c.docs);
        if (c.refusedLine.empty()) {
            // An accepted set must also come over through the take-over without failures, blank
            // lines dropped.
            EXPECT_NO_THROW(workspace::OldCaseLoader::requirePlainLists(oldDir, parts.store));
            const auto r = workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"});
            EXPECT_TRUE(r.failures.empty());
            EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), (Lines{a, b}));
            continue;
        }
        try {
            workspace::OldCaseLoader::requirePlainLists(oldDir, parts.store);
            ADD_FAILURE() << "accepted";
        } catch (const control::DownloadRefused& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.refusedLine), std::string::npos) << message;
            // The message holds no line break, even when the refused name had a tab in it.
            EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << message;
        }
        // The take-over refuses the same lists itself and writes no CaseDocNo.dat.
        EXPECT_ANY_THROW(workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"}));
        EXPECT_FALSE(fs::exists(caseDir / "CaseDocNo.dat"));
    }
}

// The old case was stored where the case of names does not count.
TEST_F(OldCaseRulesTest, PagesAreFoundIgnoringTheCaseOfTheirNames) {
    // The file on disk ends in .TIF while Context.dat lists .tif; the copy takes the listed name
    // and the old bytes.
    oldCase({{"001_D1000001011112A.TIF", "D1000001"}}, {"D1000001"});
    control::writeListFile(oldDir / "Context.dat", {"001_D1000001011112A.tif"});
    const auto r = workspace::OldCaseTakeOver(parts, "").run(kCase, kOld, {"D1000001"}, {"Plain"});
    // gtest evaluates the streamed front() only when the check fails, so it never reads an empty
    // list.
    EXPECT_TRUE(r.failures.empty()) << r.failures.front();
    EXPECT_EQ(list(caseDir / "D1000001" / "Context.dat"), Lines{"001_D1000001011112A.tif"});
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir / "D1000001" / "001_D1000001011112A.tif"),
              "old 001_D1000001011112A.TIF");
}

TEST_F(OldCaseRulesTest, OldCaseNumbersThatCannotNameAFolderAreRefused) {
    // Refused: a carriage return, a newline, "..", a slash, a NUL kept by giving the length 3
    // explicitly, and a 300-character number.
    for (const std::string& bad : Lines{"OLD1\r", "OLD\n2", "..", "a/b", std::string("x\0y", 3), std::string(300, '1')})
        EXPECT_NE(workspace::OldCaseLoader::refusalOf(bad), "") << bad;
    // S_Attach and Upload are refused as document folders elsewhere, yet pass as old case numbers.
    for (const std::string good : {"OLD0000000000001", "D1000001", "S_Attach", "Upload"})
        EXPECT_EQ(workspace::OldCaseLoader::refusalOf(good), "") << good;
}

}  // namespace
