/*
 * Checks how PageFiling chooses where each scanned page goes under the case root, from its
 * barcodes, the run kind and the selected node. The fixture's file helper follows the pipeline's
 * order: set the barcodes, call PrepareScannedPageTarget to choose state.targetPath and collect
 * ScanActions, write the page file, then commitPage to list it and count the page. ScanState
 * carries the case number, page count and run kind from one page to the next, so the calls within
 * a test build on one another. Results are read back as paths relative to the root and as list
 * files such as CaseList.dat, CaseDocNo.dat and Context.dat.
 */
#include <gtest/gtest.h>

#include "ScanningFixture.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace::test {
namespace {

class PageFilingTest : public ScanningFixture {
protected:
    // Files one page with these barcodes; writes its file as the pipeline does
    // and returns the path relative to the case root ("" when not filed).
    std::string file(const Lines& codes) {
        state.barcodeInfo = barcodes(codes);
        std::vector<ScanAction> actions;
        // An empty targetPath means the page is not filed; the helper then returns "" without
        // writing or committing anything.
        filing.PrepareScannedPageTarget(actions);
        lastActions = actions;
        if (state.targetPath.empty()) return {};
        dokarscan::test::writeFileBytes(state.targetPath, "page");
        // commitPage comes only after the file exists; the list-line test shows nothing is listed
        // before.
        filing.commitPage();
        // The helper counts pages as the pipeline does; the template test relies on pageCount to
        // tell the first page from later ones.
        ++state.pageCount;
        return fs::relative(state.targetPath, root).generic_string();
    }

    // Built over the fixture's members; tests that change filingSettings build their own
    // PageFiling after the change.
    PageFiling filing{state, store, lookup, ops, scope, filingSettings};
    std::vector<ScanAction> lastActions;
};

const char* const kCase1 = "2026121200000001";
const char* const kCase2 = "2026121200000002";

TEST_F(PageFilingTest, NewCaseRunWithoutDividerFilesIntoOneUnassignedCase) {
    // With no divider the first page opens the first unassigned case, numbered 0001, and the later
    // pages stay in it; pages with no known form go to S_Attach as 001, 002.
    EXPECT_EQ(file({"C0000001010001A", kCase1}), "未配號0001/C0000001/001_C0000001010001A.tif")
        << "the case-number barcode of a page is not used without a divider";
    EXPECT_EQ(file({}), "未配號0001/S_Attach/001.tif");
    EXPECT_EQ(file({"XYZ"}), "未配號0001/S_Attach/002.tif");
    EXPECT_EQ(store.readList(root / "未配號0001" / "CaseDocNo.dat"), Lines{"C0000001"})
        << "the attachment folder gets no document line";
    EXPECT_EQ(store.readList(root / "CaseList.dat"), Lines{"未配號0001"});
}

TEST_F(PageFilingTest, DividerOpensCasesByItsOwnOrTheNextDividingPage) {
    // A divider of the mode opens the case itself with its own number.
    EXPECT_EQ(file({"A0000001010001A", kCase1}), std::string(kCase1) + "/A0000001/001_A0000001010001A.tif");
    EXPECT_EQ(file({"G0000001010001A"}), std::string(kCase1) + "/G0000001/001_G0000001010001A.tif");
    // A divider form outside the mode: the next page of a dividing form opens the case.
    divPageFormIds.push_back("G0000001010001A");
    // The G form is now a dividing form outside the mode, so this page stays in kCase1 as page 002
    // and the next dividing page, carrying kCase2, opens that case.
    EXPECT_EQ(file({"G0000001010001A", kCase2}), std::string(kCase1) + "/G0000001/002_G0000001010001A.tif");
    EXPECT_EQ(file({"C0000001010001A", kCase2}), std::string(kCase2) + "/C0000001/001_C0000001010001A.tif");
    // Opening a case emits, in this order, clearing the viewers, resetting the add-credit answer
    // and adding a case node named after the case.
    ASSERT_GE(lastActions.size(), 3u);
    EXPECT_EQ(lastActions[0].kind, ScanAction::Kind::ClearViewers);
    EXPECT_EQ(lastActions[1].kind, ScanAction::Kind::ResetAddCredit);
    EXPECT_EQ(lastActions[2].kind, ScanAction::Kind::AddCaseNode);
    EXPECT_EQ(lastActions[2].text, kCase2);
    // A divider followed by a dividing page without a number: an unassigned case.
    EXPECT_EQ(file({"A0000001010001A"}), "未配號0001/A0000001/001_A0000001010001A.tif");
    // CaseList.dat keeps the cases in the order they were opened.
    EXPECT_EQ(store.readList(root / "CaseList.dat"), (Lines{kCase1, kCase2, "未配號0001"}));
}

// The add-credit answer belongs to the run: the radio group is cleared for the
// operator, but every case the run opens is written with the current answer.
TEST_F(PageFilingTest, EveryCaseOfTheRunKeepsTheCurrentAddCreditAnswer) {
    // The answer is set before any case is opened, and resetting the radio group must not change
    // it.
    store.loanDocAnswer() = "Y";
    file({"A0000001010001A", kCase1});
    file({"A0000001010001A", kCase2});
    EXPECT_EQ(lastActions[1].kind, ScanAction::Kind::ResetAddCredit);
    EXPECT_EQ(store.loanDocAnswer(), "Y");
    // Each case opened in the run writes the answer into its CaseIndex.dat.
    for (const char* c : {kCase1, kCase2}) EXPECT_EQ(store.readList(root / c / "CaseIndex.dat"), Lines{"Y"}) << c;
}

TEST_F(PageFilingTest, ACaseScannedAgainReplacesItsLocalCopy) {
    file({"A0000001010001A", kCase1});
    file({"C0000001010001A"});
    file({"A0000001010001A", kCase2});
    // Opening kCase1 again removes its earlier folder, so C0000001 from the second page is gone,
    // and moves it to the end of CaseList.dat.
    file({"A0000001010001A", kCase1});
    EXPECT_FALSE(fs::exists(root / kCase1 / "C0000001"));
    EXPECT_EQ(store.readList(root / "CaseList.dat"), (Lines{kCase2, kCase1}));
    EXPECT_EQ(store.readList(root / kCase1 / "A0000001" / "Context.dat"), Lines{"001_A0000001010001A.tif"});
}

TEST_F(PageFilingTest, CaseNumberBarcodeMustBeAPlainFolderName) {
    // With a length of 2, ".." and "a/" are exactly case-number length, so only the folder-name
    // rule can keep them out.
    filingSettings.caseNoLen = 2;
    PageFiling f(state, store, lookup, ops, scope, filingSettings);
    for (const char* bad : {"..", "a/"}) {
        // Each attempt starts from a fresh scan state, so no earlier case carries over.
        state = ScanState{};
        state.barcodeInfo = barcodes({"A0000001010001A", bad});
        std::vector<ScanAction> actions;
        f.PrepareScannedPageTarget(actions);
        EXPECT_EQ(state.caseNo.rfind("未配號", 0), 0u) << bad;
        // Three steps up from the page file (document folder, case folder, root) must reach the
        // root, so the page lands in an unassigned case and never above it.
        EXPECT_EQ(state.targetPath.parent_path().parent_path().parent_path(), root) << bad;
    }
    state = ScanState{};
    state.barcodeInfo = barcodes({"A0000001010001A", "..", "K7"});
    // ".." is skipped and the next two-character barcode is taken.
    EXPECT_EQ(f.GetCaseNoBarcode(), "K7") << "the first number that may name a folder";
}

TEST_F(PageFilingTest, WhenUnassignedNumbersRunOutThePageIsRefusedWithAMessage) {
    // Takes all 9999 four-digit unassigned names, leaving none free.
    for (int n = 1; n <= 9999; ++n) fs::create_directory(root / ("未配號" + support::ZeroPad(n, 4)));
    // Only a Message action comes back, no case is set and nothing is written.
    EXPECT_EQ(file({"C0000001010001A"}), "");
    ASSERT_EQ(lastActions.size(), 1u);
    EXPECT_EQ(lastActions[0].kind, ScanAction::Kind::Message);
    EXPECT_TRUE(state.caseNo.empty());
    EXPECT_FALSE(fs::exists(root / "CaseList.dat"));
    EXPECT_FALSE(fs::exists(root / "C0000001")) << "the case root is never used as a case folder";
}

TEST_F(PageFilingTest, NoSaveSheetIsNotFiledInNewCaseRunsButIsWhenAddingPages) {
    // In a new-case run a NOSAVE01 sheet is dropped and not counted.
    EXPECT_EQ(file({"C0000001010001A", "NOSAVE01"}), "");
    EXPECT_EQ(state.pageCount, 0);
    EXPECT_FALSE(fs::exists(root / "CaseList.dat"));
    // The unassigned case's document folder, made while choosing the target, is left in place.
    EXPECT_TRUE(fs::exists(root / "未配號0001" / "C0000001")) << "folders made before the test stay";
    state = ScanState{};
    // In an add-pages run into kCase1 the same sheet is filed as an ordinary page.
    state.kind = ScanKind::AddPages;
    state.caseNo = kCase1;
    EXPECT_EQ(file({"C0000001010001A", "NOSAVE01"}), std::string(kCase1) + "/C0000001/001_C0000001010001A.tif");
}

TEST_F(PageFilingTest, DividedDocumentGetsACopyFolderPerFirstForm) {
    file({"A0000001010001A", kCase1});
    // A page of B0000001's first form starts a new copy folder, "(1)" then "(2)", while a page of
    // another form continues the current copy.
    EXPECT_EQ(file({"B0000001010001A"}), std::string(kCase1) + "/B0000001(1)/001_B0000001010001A.tif");
    EXPECT_EQ(file({"B0000001020001A"}), std::string(kCase1) + "/B0000001(1)/002_B0000001020001A.tif");
    EXPECT_EQ(file({"B0000001010001A"}), std::string(kCase1) + "/B0000001(2)/001_B0000001010001A.tif");
    EXPECT_EQ(store.readList(root / kCase1 / "CaseDocNo.dat"), (Lines{"A0000001", "B0000001(1)", "B0000001(2)"}));
    // Each copy folder gets its own line in CaseDocNo.dat and a copies count of 1.
    EXPECT_EQ(store.readList(root / kCase1 / "CaseDocNo_Copies.dat"), (Lines{"1", "1", "1"}));
}

TEST_F(PageFilingTest, AddPagesRunFollowsTheGuideSheetForEveryLaterPage) {
    fs::create_directories(root / kCase1);
    state.kind = ScanKind::AddPages;
    state.caseNo = kCase1;
    EXPECT_EQ(file({"C0000001010001A"}), std::string(kCase1) + "/C0000001/001_C0000001010001A.tif");
    EXPECT_EQ(file({"G0000001010001A"}), std::string(kCase1) + "/G0000001/001_G0000001010001A.tif");
    // From the second document on, every later page, with a known form, no barcode or even a
    // divider, goes into G0000001 under G's form identifier, numbered on.
    EXPECT_EQ(file({"C0000001010001A"}), std::string(kCase1) + "/G0000001/002_G0000001010001A.tif");
    EXPECT_EQ(file({}), std::string(kCase1) + "/G0000001/003_G0000001010001A.tif");
    // firstDocDir stays the first page's document, not the guide sheet's.
    EXPECT_EQ(state.firstDocDir, "C0000001");
    // A divider means nothing here.
    EXPECT_EQ(file({"A0000001010001A", kCase2}), std::string(kCase1) + "/G0000001/004_G0000001010001A.tif");
}

TEST_F(PageFilingTest, AddPagesIntoADividedDocumentFromADocumentNode) {
    fs::create_directories(root / kCase1);
    state.kind = ScanKind::AddPages;
    state.caseNo = kCase1;
    // A document node is selected instead of the case node.
    state.caseNodeSelected = false;
    // No copy yet: a first copy folder rather than a page listed where its file is not.
    EXPECT_EQ(file({"B0000001010001A"}), std::string(kCase1) + "/B0000001(1)/001_B0000001010001A.tif");
    // With a copy: the page continues it, whatever its form part.
    EXPECT_EQ(file({"B0000001010001A"}), std::string(kCase1) + "/B0000001(1)/002_B0000001010001A.tif");
    state.caseNodeSelected = true;
    // With the case node selected, the same page starts the next copy folder.
    EXPECT_EQ(file({"B0000001010001A"}), std::string(kCase1) + "/B0000001(2)/001_B0000001010001A.tif");
}

TEST_F(PageFilingTest, FormBarcodeMustBeKnownAndInScope) {
    state.barcodeInfo = barcodes({"Z0000001010001A", "W0000001010001A", "C0000001010001A"});
    // The unknown Z form is skipped and the first known form, W, is taken although C is known too.
    EXPECT_EQ(filing.GetFormIDBarcode(), "W0000001010001A");
    controlState.props.isInWh = "Y";  // the in-warehouse side sees only its own documents
    // On that side neither W nor C is returned, so no form is found.
    EXPECT_EQ(filing.GetFormIDBarcode(), "");
    state.barcodeInfo = barcodes({"X", "NOSAVE01"});
    // The no-save sheet is found even after an unknown barcode.
    EXPECT_TRUE(filing.HasNoSaveFormBarcode());
}

TEST_F(PageFilingTest, ListLineFollowsTheWrittenFile) {
    state.barcodeInfo = barcodes({"C0000001010001A"});
    std::vector<ScanAction> actions;
    filing.PrepareScannedPageTarget(actions);
    EXPECT_FALSE(fs::exists(root / "未配號0001" / "C0000001" / "Context.dat"))
        << "nothing lists the page before its file exists";
    dokarscan::test::writeFileBytes(state.targetPath, "page");
    filing.commitPage();
    EXPECT_EQ(store.readList(root / "未配號0001" / "C0000001" / "Context.dat"), Lines{"001_C0000001010001A.tif"});
}

TEST_F(PageFilingTest, TemplateRunWritesOneFileAndShowsTheBarcodesOnce) {
    const fs::path folder = tmp.path() / "Sample";
    fs::create_directories(folder);
    dokarscan::test::writeFileBytes(folder / "C0000001010001A.tif", "old template");
    state.kind = ScanKind::Template;
    // docPath ends with a separator, and the target is that folder joined with pageFile.
    state.docPath = folder / "";
    state.pageFile = "C0000001010001A.tif";
    state.barcodeInfo = barcodes({"C0000001010001A", "X1"});
    std::vector<ScanAction> actions;
    filing.PrepareScannedPageTarget(actions);
    EXPECT_EQ(state.targetPath, folder / "C0000001010001A.tif");
    // Preparing the first template page removes an earlier file of the same name.
    EXPECT_FALSE(fs::exists(state.targetPath)) << "an earlier template file is replaced";
    ASSERT_EQ(actions.size(), 1u);
    // The first page emits one action whose text joins the barcodes with no separator after a "\r"
    // break.
    EXPECT_EQ(actions[0].text, "辨識到的BarCode:\rC0000001010001AX1");
    state.pageCount = 1;
    actions.clear();
    // With pageCount 1 nothing is emitted again, so the barcodes show once, and the target stays
    // the same file.
    filing.PrepareScannedPageTarget(actions);
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(state.targetPath, folder / "C0000001010001A.tif");
}

}  // namespace
}  // namespace dokarscan::workspace::test
