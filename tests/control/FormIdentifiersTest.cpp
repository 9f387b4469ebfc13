/*
 * Checks the helpers that split and build page file names and read fixed parts of form codes, then
 * the lookup and custom-document objects that a CaseStoreFixture provides. The plain tests call
 * free functions with literal names. The fixture tests first fill the fixture's tables, settings,
 * form lists, server date or image digests, then query `lookup` or `customDocs` and compare the
 * answers with what was filled in. The custom-document tests keep their numbers in a
 * CustomDocNo.ini inside the case folder, so each of them creates that folder before its first
 * add.
 */
#include "CaseStoreFixture.h"
#include "control/server/FormIdentifiers.h"

namespace dokarscan::control::test {
namespace {

// Only the file name counts, after either kind of slash, so the "x_y" folder is ignored. The form
// code runs from the first underscore to the extension, so "A_B" stays whole. The position is the
// leading number. The suffix starts at that underscore, or at the extension when there is no
// underscore; "007", which has neither, gives the whole name as its suffix.
TEST(PageFileNames, AreTakenApartOnTheirFileName) {
    // A 15-character form code reused in several names.
    const std::string F = "10000001011112A";
    struct Case {
        std::string name;
        std::string formCode;
        int position;
        std::string suffix;
    } cases[] = {
        {"012_" + F + ".tif", F, 12, "_" + F + ".tif"},
        {"012.tif", "", 12, ".tif"},
        {"1234_" + F + ".jpg", F, 1234, "_" + F + ".jpg"},
        {"/data/C1/x_y/012_A.tif", "A", 12, "_A.tif"},
        {"C:\\x_y\\012_A.tif", "A", 12, "_A.tif"},
        {"007_A_B.tif", "A_B", 7, "_A_B.tif"},
        {"007_A", "A", 7, "_A"},
        {"007", "", 7, "007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formCodeOfFile(c.name), c.formCode);
        EXPECT_EQ(pageNoOfFile(c.name), c.position);
        EXPECT_EQ(fileSuffixOf(c.name), c.suffix);
    }
}

// A leading sign, blank or symbol, a hex prefix, letters after the digits, no digits at all, an
// empty name, and an 11-digit number too big for an int all throw std::invalid_argument.
TEST(PageFileNames, APositionThatIsNotPlainDecimalDigitsIsRefused) {
    for (const std::string name : {"@012_A.tif", "abc.tif", "_A.tif", "+12_A.tif", " 12_A.tif", "12a_A.tif",
                                   "$1F_A.tif", "0x1F_A.tif", "99999999999_A.tif", ""})
        EXPECT_THROW(pageNoOfFile(name), std::invalid_argument) << name;
}

// The position is padded to at least three digits and longer numbers keep every digit. An empty
// form code drops the underscore as well.
TEST(PageFileNames, AreMadeFromPositionFormAndExtension) {
    EXPECT_EQ(makePageFileName(3, "D1000001011112A", ".tif"), "003_D1000001011112A.tif");
    EXPECT_EQ(makePageFileName(3, "", ".tif"), "003.tif");
    EXPECT_EQ(makePageFileName(1234, "X", ".jpg"), "1234_X.jpg");
}

// From "10000001021112A", the form part is characters 8–9 ("02") and the version is everything
// from index 10 ("1112A"). "1000" is too short to have a part. The 12-character "100000010211"
// still gives the version "11". baseDocDir strips only a trailing "(n)".
TEST(FormIdentifierParts, ComeFromFixedPositions) {
    EXPECT_EQ(formPartOfCode("10000001021112A"), "02");
    EXPECT_EQ(docVersionOfForm("10000001021112A"), "1112A");
    EXPECT_EQ(formPartOfCode("1000"), "");
    EXPECT_EQ(docVersionOfForm("100000010211"), "11");
    EXPECT_EQ(baseDocDir("K0000001(3)"), "K0000001");
    EXPECT_EQ(baseDocDir("K0000001"), "K0000001");
    EXPECT_EQ(baseDocDir("S_Attach"), "S_Attach");
}

// Names are tried in order and the first match wins. An empty form code matches the first name
// that has no form part ("001.tif" rather than "005.jpg"), and no match gives an empty string.
TEST(FormIdentifierParts, FindFileOfFormPicksTheFirstMatch) {
    Lines names{"001.tif", "002_A.tif", "003_B.tif", "004_A.tif", "005.jpg"};
    EXPECT_EQ(findFileOfForm("A", names), "002_A.tif");
    EXPECT_EQ(findFileOfForm("", names), "001.tif");
    EXPECT_EQ(findFileOfForm("C", names), "");
}

// docNoOfForm looks first in the fixture's form table, where formIdList and formDocNoList are
// paired by index. Otherwise it takes the first eight characters, and an empty code gives an empty
// result. findFileOfDoc returns the file whose form code belongs to the given document, or an
// empty string.
TEST_F(CaseStoreFixture, DocNoOfFormUsesTheFormTableElseTheFirstEightCharacters) {
    tables.formIdList.push_back("XFORM0000000001");
    tables.formDocNoList.push_back("OTHERDOC");
    EXPECT_EQ(lookup.docNoOfForm("K0000001020001A"), "K0000001");
    EXPECT_EQ(lookup.docNoOfForm("XFORM0000000001"), "OTHERDOC");
    EXPECT_EQ(lookup.docNoOfForm("Q0000009010001A"), "Q0000009");
    EXPECT_EQ(lookup.docNoOfForm("ZZZZZ001010101A"), "ZZZZZ001");
    EXPECT_EQ(lookup.docNoOfForm(""), "");
    EXPECT_EQ(lookup.findFileOfDoc("K0000001", {"001_D1000001011112A.tif", "002_K0000001020001A.tif"}),
              "002_K0000001020001A.tif");
    EXPECT_EQ(lookup.findFileOfDoc("W0000001", {"001.tif"}), "");
}

// Form names come from the fixture tables first, then from the sections of the case's custom
// documents. Empty, "Attach" and the configured attachDir all read as the unclassified label.
// getDocName gives that label only for attachDir itself, and a case name that climbs out with ".."
// finds nothing.
TEST_F(CaseStoreFixture, FormAndDocumentNamesComeFromTheTablesThenTheCustomDocuments) {
    // With isInWh "N" new sections take the YYYYY prefix, so the first add in this case yields
    // YYYYY001.
    store.settings().attachDir = "S_Attach";
    store.settings().isInWh = "N";
    fs::create_directories(caseDir("C1"));
    std::string section = customDocs.add(caseDir("C1"), "借據影本");
    ASSERT_EQ(section, "YYYYY001");

    EXPECT_EQ(lookup.getFormName("C1", "D1000001011112A"), "Plain form");
    EXPECT_EQ(lookup.getFormName("C1", "YYYYY001010101A"), "借據影本");
    EXPECT_EQ(lookup.getFormName("C1", "Q0000009010001A"), "");
    for (const std::string unclassified : {"", "Attach", "S_Attach"})
        EXPECT_EQ(lookup.getFormName("C1", unclassified), "未歸類");
    EXPECT_EQ(lookup.getDocName("C1", "K0000001"), "Divided doc");
    EXPECT_EQ(lookup.getDocName("C1", "YYYYY001"), "借據影本");
    EXPECT_EQ(lookup.getDocName("C1", "S_Attach"), "未歸類");
    EXPECT_EQ(lookup.getDocName("C1", "Attach"), "");  // not this side's unclassified folder
    EXPECT_EQ(lookup.getDocName("../C1", "YYYYY001"), "");
    EXPECT_EQ(lookup.workNoOfForm("W0000001010001A"), "W2");
    EXPECT_EQ(lookup.workNoOfForm("nothing"), "");
}

// K0000001 is divided in the fixture's tables and D1000001 is not. An empty or unknown number is
// never divided. The guide and divider lists are checked separately, so an id in one list is not
// reported by the other check.
TEST_F(CaseStoreFixture, FormListsTellDividedGuideAndDividerForms) {
    guideFormIds = {"G00000010101A01"};
    divPageFormIds = {"V00000010101A01"};
    EXPECT_TRUE(lookup.isDocDivided("K0000001"));
    EXPECT_FALSE(lookup.isDocDivided("D1000001"));
    EXPECT_FALSE(lookup.isDocDivided(""));
    EXPECT_FALSE(lookup.isDocDivided("unknown"));
    EXPECT_TRUE(lookup.isGuideForm("G00000010101A01"));
    EXPECT_FALSE(lookup.isGuideForm("V00000010101A01"));
    EXPECT_TRUE(lookup.isDivPageForm("V00000010101A01"));
    EXPECT_FALSE(lookup.isDivPageForm(""));
}

// The mode must match a whole item of the form's comma text, so "SCAN" does not match "NSCAN" or
// "DSCAN". The K0000001 cases show that a quoted item and a blank-separated item still count. A
// form with no entry, or an empty id, is never in a mode.
TEST_F(CaseStoreFixture, FormInScanModeReadsTheDivisionCommaText) {
    struct Case {
        std::string mode;
        std::string formId;
        bool expected;
    } cases[] = {
        {"NSCAN", "D1000001011112A", true},  {"DSCAN", "D1000001011112A", true},
        {"SCAN", "D1000001011112A", false},  {"FSCAN", "K0000001010001A", true},  // quoted item
        {"RSCAN", "K0000001010001A", true},                                       // blank separates
        {"NSCAN", "K0000001020001A", false}, {"NSCAN", "", false},
        {"NSCAN", "Q0000009010001A", false},
    };
    for (const auto& c : cases) {
        store.settings().mode = c.mode;
        EXPECT_EQ(lookup.isFormInScanMode(c.formId), c.expected) << c.mode << " " << c.formId;
    }
}

// Both date bounds are inclusive, and a form without dates is valid on any date. With checkDate
// false only the table is consulted: the form and version must exist there, and a nonzero row must
// be the one holding that version (row 2 holds it, row 1 does not).
TEST_F(CaseStoreFixture, FormValidityFollowsTheTableAndTheServerDate) {
    // K0000001 version 0001A is valid from 20260101 to 20261231; D1000001 has no dates.
    struct Case {
        std::string date;
        std::string code;
        bool checkDate;
        int row;
        bool expected;
    } cases[] = {
        {"20260601", "", true, 0, true},
        {"20260601", "D1000001011112A", true, 0, true},
        {"19000101", "D1000001011112A", true, 0, true},
        {"20261231", "K0000001010001A", true, 0, true},
        {"20260101", "K0000001010001A", true, 0, true},
        {"20270101", "K0000001010001A", true, 0, false},
        {"20251231", "K0000001010001A", true, 0, false},
        {"20270101", "K0000001010001A", false, 0, true},
        {"20260601", "K0000001019999A", false, 0, false},  // not in the form table
        {"20260601", "K0000001010002A", true, 0, false},   // no row for that version
        {"20260601", "K0000001010001A", false, 2, true},   // row 2 holds it
        {"20260601", "K0000001010001A", false, 1, false},  // row 1 does not
    };
    for (const auto& c : cases) {
        // isFormValid compares against the fixture's serverDate, so the date is set before each
        // call.
        serverDate = c.date;
        EXPECT_EQ(lookup.isFormValid(c.code, c.checkDate, c.row), c.expected)
            << c.code << " on " << c.date << " checkDate=" << c.checkDate << " row=" << c.row;
    }
}

// A file counts only when its MD5 is in existImages. An empty list, another content or a missing
// file all give false.
TEST_F(CaseStoreFixture, ServerImagesAreRecognisedByTheirDigest) {
    fs::create_directories(docDir("C1", "D1000001"));
    writePage(docDir("C1", "D1000001") / "001.tif", "one");
    writePage(docDir("C1", "D1000001") / "002.tif", "two");
    EXPECT_FALSE(lookup.isExistingServerImage(docDir("C1", "D1000001") / "001.tif"));
    EXPECT_FALSE(lookup.isExistingServerImage(docDir("C1", "D1000001") / "missing.tif"));
    existImages = {GetFileMD5(docDir("C1", "D1000001") / "001.tif")};
    EXPECT_TRUE(lookup.isExistingServerImage(docDir("C1", "D1000001") / "001.tif"));
    EXPECT_FALSE(lookup.isExistingServerImage(docDir("C1", "D1000001") / "002.tif"));
    EXPECT_FALSE(lookup.isExistingServerImage(docDir("C1", "D1000001") / "missing.tif"));
}

// ---- custom documents ------------------------------------------------------------

TEST_F(CaseStoreFixture, CustomDocumentPrefixFollowsTheSideAndTheMode) {
    // The ZZZZZ prefix needs isInWh to be exactly "Y", and the only exception in these cases is
    // ESCAN with whCategory "N". A lower-case "y" or an empty value gives YYYYY.
    struct Case {
        std::string isInWh, mode, whCategory, prefix;
    } cases[] = {
        {"Y", "NSCAN", "", "ZZZZZ"},  {"Y", "ESCAN", "Y", "ZZZZZ"}, {"Y", "ESCAN", "N", "YYYYY"},
        {"Y", "NSCAN", "N", "ZZZZZ"}, {"N", "NSCAN", "", "YYYYY"},  {"", "ESCAN", "", "YYYYY"},
        {"y", "NSCAN", "", "YYYYY"},
    };
    for (const auto& c : cases) {
        store.settings().isInWh = c.isInWh;
        store.settings().mode = c.mode;
        store.settings().whCategory = c.whCategory;
        EXPECT_EQ(customDocs.newSectionPrefix(), c.prefix) << c.isInWh << "/" << c.mode << "/" << c.whCategory;
    }
}

// Numbers keep rising past removed sections: after 002 is removed the next add is 004. Removing a
// section that does not exist leaves the others alone. A section's form id is the section followed
// by "010101A".
TEST_F(CaseStoreFixture, CustomDocumentNumbersAreNeverReused) {
    store.settings().isInWh = "Y";
    fs::path c = caseDir("C1");
    fs::create_directories(c);
    EXPECT_EQ(customDocs.add(c, "first"), "ZZZZZ001");
    EXPECT_EQ(customDocs.formId(c, "ZZZZZ001"), "ZZZZZ001010101A");
    EXPECT_EQ(customDocs.add(c, "second"), "ZZZZZ002");
    EXPECT_EQ(customDocs.add(c, "third"), "ZZZZZ003");
    customDocs.remove(c, "ZZZZZ002");
    EXPECT_EQ(customDocs.name(c, "ZZZZZ002"), "");
    EXPECT_EQ(customDocs.add(c, "fourth"), "ZZZZZ004");
    EXPECT_EQ(customDocs.name(c, "ZZZZZ004"), "fourth");
    customDocs.remove(c, "ZZZZZ999");  // nothing to erase
    EXPECT_EQ(customDocs.name(c, "ZZZZZ003"), "third");
}

// One counter per case folder serves both prefixes, so the YYYYY add after ZZZZZ001 gets 002.
// findByName ignores surrounding blanks, and a case folder with no file finds nothing.
// isCustomFormId needs exactly the section followed by "010101A".
TEST_F(CaseStoreFixture, CustomDocumentsAreFoundByNameOnEitherSide) {
    fs::path c = caseDir("C1");
    fs::create_directories(c);
    store.settings().isInWh = "Y";
    customDocs.add(c, "存摺");
    store.settings().isInWh = "N";
    customDocs.add(c, "保證書");
    EXPECT_EQ(customDocs.findByName(c, "存摺"), "ZZZZZ001");
    EXPECT_EQ(customDocs.findByName(c, "保證書"), "YYYYY002");
    EXPECT_TRUE(customDocs.nameExists(c, "保證書"));
    EXPECT_FALSE(customDocs.nameExists(c, "other"));
    EXPECT_FALSE(customDocs.nameExists(c, ""));  // a missing section has no name
    EXPECT_EQ(customDocs.findByName(c, " 存摺 "), "ZZZZZ001");
    EXPECT_EQ(customDocs.findByName(caseDir("NONE"), "存摺"), "");
    EXPECT_TRUE(customDocs.isCustomFormId(c, "YYYYY002010101A"));
    EXPECT_FALSE(customDocs.isCustomFormId(c, "YYYYY002010102A"));
    EXPECT_FALSE(customDocs.isCustomFormId(c, "D1000001011112A"));
    EXPECT_FALSE(customDocs.isCustomFormId(c, "YYYY"));
}

// A name with CR or LF throws before anything is written, so the file's bytes stay as they were
// after the "ok" add.
TEST_F(CaseStoreFixture, CustomDocumentNamesWithALineBreakAreRefused) {
    fs::path c = caseDir("C1");
    fs::create_directories(c);
    customDocs.add(c, "ok");
    std::string before = bytes(c / "CustomDocNo.ini");
    EXPECT_THROW(customDocs.add(c, "two\r\nlines"), std::runtime_error);
    EXPECT_THROW(customDocs.add(c, "two\nlines"), std::runtime_error);
    EXPECT_EQ(bytes(c / "CustomDocNo.ini"), before);
}

// Only whole tab-separated items are counted, so "保證" matches nothing. Empty items between tabs do
// not disturb the count of three.
TEST_F(CaseStoreFixture, CustomDocumentListsCountTabSeparatedItems) {
    store.settings().docNameList = "存摺\t保證書\t存摺\t\t存摺";
    store.settings().docNoList = "K0000001\tK0000001\tD1000001";
    EXPECT_EQ(customDocs.countInDocNames("存摺"), 3);
    EXPECT_EQ(customDocs.countInDocNames("保證"), 0);
    EXPECT_EQ(customDocs.countInDocNos("K0000001"), 2);
    EXPECT_EQ(customDocs.countInDocNos("D1000001"), 1);
}

}  // namespace
}  // namespace dokarscan::control::test
