/*
 * Checks the case store's view of one side of the warehouse. It covers which document folders and
 * form codes are in scope for the is_in_wh and category settings, and how many pages a case and
 * the whole store count. It also covers the copies list read and written line for line, the form
 * codes taken from a download, the old-case marks in UseCase.ini, the parsing of old-case entries
 * and the page digest. Most tests use the fixture's store, scope and counts objects and change the
 * settings between checks; CountsTest adds two cases whose page counts are traced below.
 */
#include "CaseStoreFixture.h"
#include "control/store/UseCaseMarks.h"

namespace dokarscan::control::test {
namespace {

// A form code that begins with the document number D1000001; the pages of that folder are named
// "001_" plus it plus ".tif".
const std::string kPlain = "D1000001011112A";
const std::string kWh = "W0000001010001A";

// ---- warehouse scope -------------------------------------------------------------

TEST_F(CaseStoreFixture, FolderScopeFollowsTheSide) {
    // Columns: is_in_wh "Y", "N", other.
    struct Case {
        std::string docNo;
        bool y, n, other;
    } cases[] = {
        {"W0000001", true, false, true},  // in the in-warehouse list
        {"ZZZZZ002", true, false, true},  // in-warehouse custom document
        {"YYYYY001", false, true, true}, {"D1000001", false, true, true},
        {"S_Attach", false, true, true}, {"Attach", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.docNo);
        // An empty is_in_wh puts every folder in scope, Attach too, which neither "Y" nor "N"
        // takes in.
        store.settings().isInWh = "Y";
        EXPECT_EQ(scope.isDocDirInWarehouseScope(c.docNo), c.y);
        store.settings().isInWh = "N";
        EXPECT_EQ(scope.isDocDirInWarehouseScope(c.docNo), c.n);
        store.settings().isInWh = "";
        EXPECT_EQ(scope.isDocDirInWarehouseScope(c.docNo), c.other);
    }
    EXPECT_TRUE(scope.isDocAllowed("ZZZZZ001"));
    EXPECT_FALSE(scope.isDocAllowed("YYYYY001"));
    EXPECT_FALSE(scope.isDocAllowed("W0000001(1)"));  // callers pass base names
}

TEST_F(CaseStoreFixture, FormScopeFollowsTheSideAndTheCategory) {
    // Columns: (Y, category other), (Y, category N), (N, any), (other, any).
    struct Case {
        std::string formCode;
        bool yOther, yN, n, other;
    } cases[] = {
        {kWh, true, true, false, true},
        {kPlain, false, true, true, true},
        {"ZZZZZ001010101A", true, true, true, true},
        {"YYYYY001010101A", false, true, true, true},
        {"S_Attach", true, true, true, true},
        {"Attach", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formCode);
        // With "Y", only whCategory "N" widens the scope to every form; any other category, here
        // "Y", keeps out kPlain and the YYYYY form, as the columns show.
        store.settings().isInWh = "Y";
        store.settings().whCategory = "Y";
        EXPECT_EQ(scope.isDocInWarehouseScope(c.formCode), c.yOther);
        store.settings().whCategory = "N";
        EXPECT_EQ(scope.isDocInWarehouseScope(c.formCode), c.yN);
        store.settings().isInWh = "N";
        EXPECT_EQ(scope.isDocInWarehouseScope(c.formCode), c.n);
        // "x" is neither side, and every form is then in scope.
        store.settings().isInWh = "x";
        EXPECT_EQ(scope.isDocInWarehouseScope(c.formCode), c.other);
    }
}

// ---- counts ----------------------------------------------------------------------

class CountsTest : public CaseStoreFixture {
protected:
    // C1: W0000001 (2 pages), ZZZZZ001 (1), D1000001 (3, the first on the server),
    // S_Attach (1) and Attach (2) unclassified. C2: D1000001 (1).
    void SetUp() override {
        makeDoc("C1", "W0000001", {"001_" + kWh + ".tif", "002_" + kWh + ".tif"});
        makeDoc("C1", "ZZZZZ001", {"001_ZZZZZ001010101A.tif"});
        makeDoc("C1", "D1000001", {"001_" + kPlain + ".tif", "002_" + kPlain + ".tif", "003_" + kPlain + ".tif"});
        makeDoc("C1", "S_Attach", {"001.tif"}, false);
        makeDoc("C1", "Attach", {"001.tif", "002.tif"}, false);
        makeDoc("C2", "D1000001", {"001_" + kPlain + ".tif"});
        writeListFile(root / "CaseList.dat", {"C1", "C2"}, "CP950");
        // Only the first page of C1's D1000001 is marked as on the server, by its digest; C2's
        // single page is checked against the same list.
        existImages = {GetFileMD5(docDir("C1", "D1000001") / ("001_" + kPlain + ".tif"))};
    }
    void side(const std::string& isInWh, const std::string& whCategory) {
        store.settings().isInWh = isInWh;
        store.settings().whCategory = whCategory;
        // attachDir follows the side, so which of S_Attach and Attach counts as the unclassified
        // folder changes with isInWh.
        store.settings().attachDir = CaseStoreSettings::attachDirFor(isInWh);
    }
};

TEST_F(CountsTest, CasePagesCountOnlyTheSidesDocuments) {
    struct Case {
        std::string isInWh, whCategory;
        int c1, c2;
    } cases[] = {
        {"", "", 2 + 1 + 3 + 1, 1},  // every document, S_Attach unclassified
        {"Y", "", 2 + 1 + 2, 0},     // in-warehouse documents, Attach unclassified
        {"N", "", 3 + 1, 1},         // the other documents, S_Attach unclassified
        // All, but the server's pages of D1000001 are left out (C2's page has the same content).
        {"Y", "N", 2 + 1 + 2 + 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isInWh + "/" + c.whCategory);
        side(c.isInWh, c.whCategory);
        // For C1 with no side, every folder but Attach counts: 2+1+3+1 = 7. With "Y"/"N", the 2
        // pages of D1000001 not on the server join W0000001, ZZZZZ001 and Attach: 2+1+2+2 = 7.
        // C2's one page matches the server digest and gives 0.
        EXPECT_EQ(counts.countCasePages("C1"), c.c1);
        EXPECT_EQ(counts.countCasePages("C2"), c.c2);
        // An unknown case counts 0 pages rather than failing.
        EXPECT_EQ(counts.countCasePages("NONE"), 0);
    }
}

TEST_F(CountsTest, AllCasesCountCasesAndPagesInScope) {
    int cases = -1, pages = -1;
    side("", "");
    // Only this first call's return is checked; the pages sum C1's 7 and C2's 1 over the two cases
    // in CaseList.dat.
    EXPECT_TRUE(counts.countAllCases(cases, pages));
    EXPECT_EQ(cases, 2);
    EXPECT_EQ(pages, 7 + 1);
    side("N", "");
    counts.countAllCases(cases, pages);
    EXPECT_EQ(pages, 4 + 1);
    // With the category filter, edited documents outside the warehouse add their pages not on the server.
    side("Y", "N");
    // Here D1000001 adds nothing while it is not in EditedDocDir.dat: 2+1+2 = 5, unlike
    // countCasePages above, which gave 7 for C1 under the same settings.
    counts.countAllCases(cases, pages);
    EXPECT_EQ(pages, 2 + 1 + 2);
    writeListFile(caseDir("C1") / "EditedDocDir.dat", {"Attach", "D1000001", "W0000001"}, "CP950");
    counts.countAllCases(cases, pages);
    // Once D1000001 is listed as edited, its 2 pages off the server are added: 2+1+2+2 = 7; C2
    // still adds 0.
    EXPECT_EQ(pages, 2 + 1 + 2 + 2);
    fs::remove(root / "CaseList.dat");
    counts.countAllCases(cases, pages);
    // Without CaseList.dat both outputs are set to 0 rather than keeping the earlier 2 and 7.
    EXPECT_EQ(cases, 0);
    EXPECT_EQ(pages, 0);
}

TEST_F(CaseStoreFixture, FormPagesAreCountedByFormCode) {
    Lines names{"001_A.tif", "002_B.tif", "003_A.jpg", "004.tif"};
    // The code is matched after the "NNN_" prefix whatever the extension, so 001_A.tif and
    // 003_A.jpg both count; an empty code matches only 004.tif, the page without one.
    EXPECT_EQ(CaseCounts::countFormPages(names, "A"), 2);
    EXPECT_EQ(CaseCounts::countFormPages(names, ""), 1);
    EXPECT_EQ(CaseCounts::countFormPages(names, "C"), 0);
}

// ---- copies ----------------------------------------------------------------------

TEST_F(CaseStoreFixture, CopiesAreReadAndWrittenLineForLine) {
    makeDoc("C1", "K0000001(1)", {}, true, "1");
    makeDoc("C1", "K0000001(2)", {}, true, "1");
    makeDoc("C1", "D1000001", {}, true, "3");
    // K0000001(1) and K0000001(2) each hold 1 copy, so the sum over the base name is 2; a document
    // with no folder or an unknown case gives 0.
    EXPECT_EQ(store.sumDocCopies("C1", "K0000001"), 2);
    EXPECT_EQ(store.sumDocCopies("C1", "D1000001"), 3);
    EXPECT_EQ(store.sumDocCopies("C1", "Q0000001"), 0);
    EXPECT_EQ(store.sumDocCopies("NONE", "K0000001"), 0);
    EXPECT_EQ(store.getDocCopies("C1", "D1000001"), 3);
    // Unlike the sum, getDocCopies falls back to 1 for an unknown document or case.
    EXPECT_EQ(store.getDocCopies("C1", "absent"), 1);
    EXPECT_EQ(store.getDocCopies("NONE", "D1000001"), 1);
    store.setDocCopies("C1", "K0000001(2)", 5);
    // Setting an unlisted document adds no line: the file keeps three lines and only the
    // K0000001(2) line becomes 5.
    store.setDocCopies("C1", "absent", 9);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "5", "3"}));

    // A missing copies line counts as 1.
    writeListFile(caseDir("C1") / "CaseDocNo_Copies.dat", {"4"}, "CP950");
    // The one-line list gives K0000001(1) 4, while K0000001(2) and D1000001 have no line and count
    // as 1, so the sum is 4 + 1 = 5.
    EXPECT_EQ(store.getDocCopies("C1", "D1000001"), 1);
    EXPECT_EQ(store.sumDocCopies("C1", "K0000001"), 5);
}

TEST_F(CaseStoreFixture, CopiesFailWhenTheCopiesListIsMissingOrNotANumber) {
    makeDoc("C1", "K0000001(1)", {}, true, "x");
    makeDoc("C1", "D1000001", {}, true, " 2");
    // Lines are parsed strictly: "x", and " 2" with its leading space, both throw
    // invalid_argument.
    EXPECT_THROW(store.sumDocCopies("C1", "K0000001"), std::invalid_argument);
    EXPECT_THROW(store.getDocCopies("C1", "D1000001"), std::invalid_argument);
    fs::remove(caseDir("C1") / "CaseDocNo_Copies.dat");
    EXPECT_THROW(store.sumDocCopies("C1", "K0000001"), std::runtime_error);
    EXPECT_THROW(store.setDocCopies("C1", "D1000001", 2), std::runtime_error);
    // With the list gone, the sum and the setter throw runtime_error while getDocCopies still
    // answers 1, and the setter does not create the file.
    EXPECT_EQ(store.getDocCopies("C1", "D1000001"), 1);
    EXPECT_FALSE(fs::exists(caseDir("C1") / "CaseDocNo_Copies.dat"));
}

TEST_F(CaseStoreFixture, FormCodesOfTheDownloadedCaseAreAppended) {
    fs::path dl = caseDir("C1") / "Download";
    fs::create_directories(dl);
    // The list starts with a UTF-8 byte-order mark and uses CRLF line ends; each code is the text
    // before the first underscore.
    dokarscan::test::writeFileBytes(dl / "FormCode_Name.dat",
                                    "\xEF\xBB\xBF"
                                    "D1000001011112A_借據\r\n_nothing\r\nno separator\r\nK0000001010001A_x_y\r\n");
    Lines list{"EARLIER"};
    counts.loadLastInitFormIdList(dl, list);
    // Lines with an empty code ("_nothing") or no underscore are skipped, and the codes are
    // appended after what the list already held.
    EXPECT_EQ(list, (Lines{"EARLIER", "D1000001011112A", "K0000001010001A"}));
    // The case folder itself has no FormCode_Name.dat, so the call throws.
    EXPECT_THROW(counts.loadLastInitFormIdList(caseDir("C1"), list), std::runtime_error);
}

// ---- old-case marks ----------------------------------------------------------------

TEST_F(CaseStoreFixture, UseCaseMarksAreWrittenReadAndErased) {
    UseCaseMarks marks(store);
    fs::path c = caseDir("C1");
    fs::create_directories(c);
    // 'F' reads FROM_CASEID and 'T' reads TO_CASEID; both are empty before any mark exists.
    EXPECT_EQ(marks.read('F', c, "D1000001"), "");
    EXPECT_EQ(marks.read('T', c, "D1000001"), "");
    marks.write('D', c, "D1000001", "", "");
    marks.write('X', c, "D1000001", "OLD1", "");
    // Neither erasing with nothing stored nor the unknown action 'X' creates UseCase.ini.
    EXPECT_FALSE(fs::exists(c / "UseCase.ini"));

    marks.write('A', c, "D1000001", "OLD1", "");
    marks.write('A', c, "K0000001(1)", "", "NEW9");
    EXPECT_EQ(marks.read('F', c, "D1000001"), "OLD1");
    EXPECT_EQ(marks.read('T', c, "D1000001"), "");
    EXPECT_EQ(marks.read('T', c, "K0000001(1)"), "NEW9");
    EXPECT_EQ(marks.read('Q', c, "K0000001(1)"), "");
    const std::string written = bytes(c / "UseCase.ini");
    // The section is named after the document, and both keys are written with CRLF, the empty one
    // too.
    EXPECT_NE(written.find("[D1000001]\r\nFROM_CASEID=OLD1\r\nTO_CASEID=\r\n"), std::string::npos) << written;
    marks.write('D', c, "absent", "", "");
    // Erasing a document that has no section leaves the file byte for byte as it was.
    EXPECT_EQ(bytes(c / "UseCase.ini"), written);
    marks.write('D', c, "D1000001", "", "");
    EXPECT_EQ(marks.read('F', c, "D1000001"), "");
    // Erasing D1000001 drops only its section; the K0000001(1) mark stays.
    EXPECT_EQ(marks.read('T', c, "K0000001(1)"), "NEW9");

    EXPECT_ANY_THROW(marks.write('A', c, "../x", "OLD1", ""));
    // A name leaving the folder, and a value holding a line break and a section header, both throw
    // and write nothing, so D1000001's FROM mark stays empty.
    EXPECT_ANY_THROW(marks.write('A', c, "D1000001", "OLD\r\n[x]", ""));
    EXPECT_EQ(marks.read('F', c, "D1000001"), "");

    marks.markOldCaseUsed(c);
    // markOldCaseUsed writes the single line Y with CRLF to UseCase.dat, apart from UseCase.ini.
    EXPECT_EQ(bytes(c / "UseCase.dat"), "Y\r\n");
}

TEST_F(CaseStoreFixture, ACaseIsQuotedWhenAnotherCaseTookOneOfItsDocuments) {
    UseCaseMarks marks(store);
    makeDoc("C1", "D1000001", {});
    makeDoc("C1", "K0000001(1)", {});
    EXPECT_TRUE(marks.isCaseNotQuoted("C1", caseDir("C1")));
    marks.write('A', caseDir("C1"), "D1000001", "OLD1", "");
    // A FROM mark leaves the case unquoted; only a TO mark on one of its documents makes it
    // quoted.
    EXPECT_TRUE(marks.isCaseNotQuoted("C1", caseDir("C1")));
    marks.write('A', caseDir("C1"), "K0000001(1)", "", "C7");
    EXPECT_FALSE(marks.isCaseNotQuoted("C1", caseDir("C1")));
    // The case id is what is looked up, so NONE answers true even with the marked folder of C1
    // passed.
    EXPECT_TRUE(marks.isCaseNotQuoted("NONE", caseDir("C1")));
}

TEST(OldCaseInfo, EntriesAreSplitIntoFieldsAndShortOnesAreRefused) {
    std::string text =
        "A001@#,2025@#,HLN@#,Y@#,d1@#,v1@#,10000001[2]@#,存摺[1]\t"
        "A002@#,2024@#,CLN@#,N@#,d2@#,v2\t"
        "A003@#,2024@#,CLN@#,N@#,d3\t"
        "../A004@#,2024@#,CLN@#,N@#,d4@#,v4";
    std::vector<std::string> refused;
    // Entries are split at tabs and fields at "@#,": case number, year, work number, old flag,
    // data, verify, then any number of document entries.
    auto cases = parseOldCaseInfo(text, &refused);
    // A003 has five fields and is refused as short; ../A004 has six but is refused for its case
    // number, so two of the four remain.
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0].caseNo, "A001");
    EXPECT_EQ(cases[0].workNo, "HLN");
    EXPECT_EQ(cases[0].isOld, "Y");
    EXPECT_EQ(cases[0].data, "d1");
    EXPECT_EQ(cases[0].verify, "v1");
    EXPECT_EQ(cases[0].docEntries, (Lines{"10000001[2]", "存摺[1]"}));
    EXPECT_EQ(cases[1].caseNo, "A002");
    EXPECT_EQ(cases[1].year, "2024");
    // A002, with exactly six fields, has no document entries.
    EXPECT_TRUE(cases[1].docEntries.empty());
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_NE(refused[0].find("A003"), std::string::npos);
    EXPECT_NE(refused[1].find("../A004"), std::string::npos);
    // Empty text gives no cases and no failure; the refused list may be left out.
    EXPECT_TRUE(parseOldCaseInfo("").empty());
}

// ---- page digest -------------------------------------------------------------------

TEST_F(CaseStoreFixture, PageDigestLeavesOutTheFirst1024Bytes) {
    // Digests are upper-case hex; files of 1024 bytes or fewer give the digest of no bytes.
    const std::string emptyDigest = "D41D8CD98F00B204E9800998ECF8427E";
    struct Case {
        std::string content;
        std::string digest;
    } cases[] = {
        {"", emptyDigest},
        {std::string(1000, 'x'), emptyDigest},
        {std::string(1024, 'x'), emptyDigest},
        {std::string(1024, 'x') + "a", "0CC175B9C0F1B6A831C399E269772661"},
        {std::string(1024, 'y') + "a", "0CC175B9C0F1B6A831C399E269772661"},
        {std::string(1024, '\0') + "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {std::string(1023, 'x') + "abc", "5360AF35BDE9EBD8F01F492DC059593C"},  // digest of "bc"
    };
    // The first 1024 bytes are skipped whatever they hold: "x", "y" or zero bytes before the same
    // tail give one digest, and with a 1023-byte prefix the skip also takes the "a", leaving "bc".
    for (const auto& c : cases) {
        fs::path f = tmp / "page.tif";
        dokarscan::test::writeFileBytes(f, c.content);
        EXPECT_EQ(GetFileMD5(f), c.digest) << c.content.size() << " bytes";
    }
    // Large enough to take several reads.
    std::string big(1024, 'h');
    // 1024 + 200000 bytes, so the tail spans many reads; big2 differs only in its first 1024 bytes
    // and must give the same digest.
    for (int i = 0; i < 200000; ++i) big += static_cast<char>('a' + i % 26);
    dokarscan::test::writeFileBytes(tmp / "big.tif", big);
    dokarscan::test::writeFileBytes(tmp / "big2.tif", std::string(1024, 'z') + big.substr(1024));
    EXPECT_EQ(GetFileMD5(tmp / "big.tif"), GetFileMD5(tmp / "big2.tif"));
    // A missing file throws instead of returning a digest.
    EXPECT_THROW(GetFileMD5(tmp / "missing.tif"), std::runtime_error);
}

}  // namespace
}  // namespace dokarscan::control::test
