/*
 * Drives whole scan runs through ScanCommands against a virtual TWAIN source that reads a copied
 * batch folder, then checks the case store, the count of pages written and what a recording window
 * was told. SetUp copies the batch fixtures into the temp folder and sets the local scanner
 * setting to "virtual:<folder>". It also unloads the source manager, so the next scan starts from
 * that setting; TearDown unloads it again so nothing carries into the next test. scanBatch builds
 * filing, pipeline and commands over the fixture's shared state and parts, then clicks new scan.
 * Tests write faults.txt into the batch folder to make the source fail, and ScanCommandsTest
 * records every capability the commands set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "ScanningFixture.h"
#include "imaging/BarcodeReader.h"
#include "imaging/DeskewTransform.h"
#include "imaging/TTiffGraphic.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/TScanner.h"
#include "testsupport/TempDir.h"
#include "workspace/scan/ScanCommands.h"

namespace dokarscan::workspace::test {
namespace {

namespace twain = platform::twain;

// The window and tree as the scan commands see them, recorded.
class RecordingUi : public ScanCommandsUi {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void log(const std::string& text) override { logLines.push_back(text); }
    void setWorkPanelsEnabled(bool on) override { panelsEnabled = on; }
    bool infoLoaded() const override { return ready; }
    bool rootHasChild() const override { return hasCase; }
    void selectFirstCase() override { events.push_back("selectFirstCase"); }
    void selectRoot() override { events.push_back("selectRoot"); }
    bool rootSelected() const override { return onRoot; }
    bool anyNodeSelected() const override { return true; }
    // Follows caseNo, so clearing caseNo is what makes the commands see no selected case.
    bool caseSelected() const override { return !caseNo.empty(); }
    bool caseNodeIsSelected() const override { return true; }
    // These answers only change when a test assigns the fields below; anyNodeSelected and
    // caseNodeIsSelected stay true whatever the test does.
    std::string currentCaseNo() const override { return caseNo; }
    std::string currentCaseDir() const override { return caseDir; }
    std::string currentDocDir() const override { return {}; }
    int loadedPageCount() const override { return loadedPages; }
    void clearViewers() override { events.push_back("clearViewers"); }
    void refreshCaseList() override { events.push_back("refreshCaseList"); }
    void afterAddScan(const std::string& c, const std::string& firstDocDir) override {
        events.push_back("afterAddScan " + c + " " + firstDocDir);
    }
    // Action messages go into the same list as showMessage, so an empty messages list covers both
    // routes; ShowPage keeps only the file name, which is what ui.shown is compared by.
    void applyPageResult(const PageAcquiredResult& r) override {
        for (const auto& a : r.actions) {
            if (a.kind == ScanAction::Kind::ShowPage) shown.push_back(a.file.filename().string());
            if (a.kind == ScanAction::Kind::AddCaseNode) events.push_back("case " + a.text);
            if (a.kind == ScanAction::Kind::Message) messages.push_back(a.text);
        }
    }
    void showStatus(const std::string& text) override { status = text; }

    Lines messages, logLines, events, shown;
    // panelsEnabled starts true, so later checks only prove the commands did not leave the panels
    // off; ready and onRoot make the window look loaded with the root selected, and hasCase false
    // makes the tree empty.
    bool panelsEnabled = true, ready = true, hasCase = false, onRoot = true;
    std::string caseNo, caseDir, status;
    int loadedPages = 0;
};

class ScanBatchTest : public ScanningFixture {
protected:
    void SetUp() override {
        batch = tmp.path() / "batch";
        fs::create_directories(batch);
        for (const auto& e : fs::directory_iterator(dokarscan::test::testDataPath("scanning/batch")))
            fs::copy_file(e.path(), batch / e.path().filename());
        support::LocalSettings s = support::LocalSettings::current();
        s.scanner = "virtual:" + batch.string();
        support::LocalSettings::setCurrent(s);
        // Drops any loaded source manager so the next scan picks up the scanner setting just
        // written.
        twain::GetScanner().UnloadSourceManager();
    }
    void TearDown() override { twain::GetScanner().UnloadSourceManager(); }

    // A new-case scan of the batch through the scan button.
    void scanBatch(bool blankDelete) {
        // Rebuilt on each call, but state persists across calls, which is why tests reset state =
        // ScanState{} before scanning again.
        PageFiling filing(state, store, lookup, ops, scope, filingSettings);
        PipelineSettings ps;
        ps.blankDelete = blankDelete;
        // Pages whose Group 4 file is strictly smaller than 1500 bytes count as blank when
        // blankDelete is on.
        ps.blankSize = 1500;
        ps.scanDeskew = true;
        // Mode 0 returns a ShowPage action for each filed page, which is what fills ui.shown.
        ps.scanShowMode = 0;
        ScanPipeline pipeline(state, filing, lookup, ps);
        ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
        commands.settings().mode = "NSCAN";
        commands.settings().showUI = false;
        commands.NewScanBtnClick();
        // Read after the click has run the whole batch.
        written = commands.lastPagesWritten();
    }

    // Reads an expected-result file from the test data, skipping empty lines and lines starting
    // with '#'.
    Lines expected(const std::string& name) {
        Lines lines;
        std::ifstream in(dokarscan::test::testDataPath("scanning/" + name));
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l[0] != '#') lines.push_back(l);
        return lines;
    }

    fs::path batch;
    RecordingUi ui;
    int written = 0;
};

TEST_F(ScanBatchTest, BatchFillsTheStoreAsExpected) {
    scanBatch(true);
    const Lines listing = storeListing();
    // When this variable names a file, the actual listing is written there one line per entry,
    // before the comparison, so it can be inspected or used as the new expected file.
    if (const char* dump = std::getenv("DOKARSCAN_DUMP_STORE")) {
        std::ofstream out(dump);
        for (const auto& l : listing) out << l << "\n";
    }
    EXPECT_EQ(listing, expected("expected_store.txt"));
    EXPECT_EQ(written, 9) << "the blank page is dropped and the NO_SAVE_FORM_ID sheet not filed";
    // The streamed front() is only evaluated when the check fails, that is when the list is not
    // empty.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    // The page the blank rule dropped is told in the log and on the status line.
    EXPECT_EQ(ui.logLines, (Lines{"掃瞄開始", "本批有1頁為空白頁,未存檔", "掃瞄結束"}));
    EXPECT_EQ(ui.status, "本批有1頁為空白頁,未存檔");
    EXPECT_TRUE(ui.panelsEnabled);
    // The case list is refreshed as the last step of the run.
    EXPECT_EQ(ui.events.back(), "refreshCaseList");
    ASSERT_EQ(ui.shown.size(), 9u);
    // Index 7 is the eighth page shown: the E half filed before its D half.
    EXPECT_EQ(ui.shown[7], "001_E0000001010001A.tif") << "the right half of the double sheet comes first";
}

TEST_F(ScanBatchTest, WithBlankDeletionOffTheBlankPageIsFiledUnderTheGuideForm) {
    scanBatch(false);
    Lines want = expected("expected_store.txt");
    Lines got = storeListing();
    Lines extra;
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    // The sorted listing interleaves list lines with paths, so compare as sets of lines.
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    extra.clear();
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    // Keeping the blank page adds just the guide form's list line and its file path to the
    // listing, one page more than the 9 written above.
    EXPECT_EQ(extra, (Lines{"  003_G0000001010001A.tif", "2026121200000001/G0000001/003_G0000001010001A.tif"}));
    EXPECT_EQ(written, 10);
    // Status stays empty when no page was dropped.
    EXPECT_EQ(ui.status, "") << "nothing dropped, nothing said";
}

TEST_F(ScanBatchTest, PagesAreFiledUprightStraightAndAsOnePageGroup4Files) {
    scanBatch(true);
    // Every page the store should hold is checked, so an empty store cannot pass.
    Lines want;
    for (const auto& l : expected("expected_store.txt"))
        if (l[0] != ' ' && fs::path(l).extension() == ".tif") want.push_back(l);
    Lines checked;
    // Walks every .tif under the case root, so a page the expected file does not name also fails
    // the final comparison.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".tif") continue;
        checked.push_back(fs::relative(e.path(), root).generic_string());
        imaging::TTiffGraphic g;
        std::ifstream in(e.path(), std::ios::binary);
        EXPECT_EQ(g.PageCount(in), 1) << e.path();
        g.LoadPageFromFile(e.path());
        EXPECT_EQ(g.format(), imaging::PixelFormat::Bw1);
        EXPECT_EQ(g.Compression(), imaging::TTiffCompression::tcCcittG4);
        imaging::TQtxBarcodeinf info;
        imaging::ReadPageBarcodes(g, info);
        const std::string name = e.path().filename().string();
        // Skips the three-digit page number and the underscore: "002_C0000001020001A.tif" gives
        // "C0000001020001A".
        const std::string form = name.substr(4, 15);
        bool upright = false;
        // If several barcodes match the form id, the last match decides whether the page counts as
        // upright (angle 0).
        for (int i = 0; i < info.Count; ++i)
            if (info.Texts[static_cast<std::size_t>(i)] == form)
                upright = info.Angles[static_cast<std::size_t>(i)] == 0;
        // Guide-form pages are not required to be upright.
        if (form[0] != 'G') {
            EXPECT_TRUE(upright) << e.path();
        }
        if (name == "002_C0000001020001A.tif") {
            imaging::TDeskewTransform d;
            EXPECT_LT(std::abs(d.FindSkewAngle(g)), 0.5) << "the slanted page is straightened";
        }
        if (form[0] == 'D' || form[0] == 'E') {
            // The unsplit sheet is 1600 wide, so 800 shows it was split in two.
            EXPECT_EQ(g.width(), 800) << "each half of the double sheet";
        }
    }
    std::sort(want.begin(), want.end());
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, want);
}

TEST_F(ScanBatchTest, ScanningTheSameCaseAgainReplacesItsLocalCopy) {
    scanBatch(true);
    const Lines first = storeListing();
    // A fresh state makes the second run a new scan of the same batch.
    state = ScanState{};
    scanBatch(true);
    // The numbered case is replaced; the divider without a number opens the next unassigned case.
    Lines got = storeListing();
    // Exactly one copy of this path shows that the numbered case was replaced, not filed twice.
    EXPECT_EQ(std::count(got.begin(), got.end(), "2026121200000001/A0000001/001_A0000001010001A.tif"), 1);
    EXPECT_NE(std::find(got.begin(), got.end(), "未配號0002/E0000001/001_E0000001010001A.tif"), got.end());
    // The case list ends with the first unassigned case, the numbered case and a second unassigned
    // case (suffix 0002) opened by the divider without a number.
    EXPECT_EQ(store.readList(root / "CaseList.dat"), (Lines{"未配號0001", "2026121200000001", "未配號0002"}));
}

TEST_F(ScanBatchTest, AFailureInsideTheBatchIsShownAndThePagesBeforeItStay) {
    // Makes the virtual source fail at its third transfer, so two pages are written before the
    // batch stops.
    std::ofstream(batch / "faults.txt") << "fail at 3\n";
    scanBatch(true);
    ASSERT_EQ(ui.messages.size(), 0u) << "a failed transfer ends the batch quietly";
    EXPECT_EQ(written, 2);
    // A page that cannot be filed (a plain file stands where its case folder
    // must go) ends the batch with a message; the pages before it stay.
    fs::remove(batch / "faults.txt");
    fs::remove_all(root);
    fs::create_directories(root);
    // A plain file at the case folder's path makes filing the first page fail.
    dokarscan::test::writeFileBytes(root / "2026121200000001", "not a folder");
    state = ScanState{};
    ui = RecordingUi{};
    scanBatch(true);
    EXPECT_EQ(written, 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    // rfind with position 0 only matches at the start, so this tests that the message begins with
    // the error prefix.
    EXPECT_EQ(ui.messages[0].rfind("掃瞄過程發生錯誤:", 0), 0u) << ui.messages[0];
    EXPECT_EQ(ui.logLines.back(), "掃瞄結束");
    EXPECT_TRUE(ui.panelsEnabled);
    // The source is closed again after the failure.
    EXPECT_FALSE(twain::GetScanner().IsSourceOpen());
}

TEST_F(ScanBatchTest, ScanWithoutScannerOrWithARefusingSourceTellsTheOperator) {
    support::LocalSettings s = support::LocalSettings::current();
    // With no scanner configured, the scan ends with a single message and the case list is still
    // refreshed.
    s.scanner.clear();
    support::LocalSettings::setCurrent(s);
    twain::GetScanner().UnloadSourceManager();
    scanBatch(true);
    EXPECT_EQ(ui.messages, Lines{"TWAIN 掃瞄驅動尚未安裝"});
    EXPECT_EQ(ui.events.back(), "refreshCaseList");

    s.scanner = "virtual:" + batch.string();
    support::LocalSettings::setCurrent(s);
    // Makes the virtual source refuse to open, which gives the scanner-error message and leaves no
    // source open.
    std::ofstream(batch / "faults.txt") << "open refused\n";
    ui = RecordingUi{};
    scanBatch(true);
    EXPECT_EQ(ui.messages, Lines{"掃瞄器發生錯誤!!"});
    EXPECT_FALSE(twain::GetScanner().IsSourceOpen());
    EXPECT_TRUE(ui.panelsEnabled);
}

// What the commands send to the source, read from the manager's call trace.
class ScanCommandsTest : public ScanBatchTest {
protected:
    void SetUp() override {
        ScanBatchTest::SetUp();
        // Records the capability of each MSG_SET call on DAT_CAPABILITY, in call order.
        twain::SetDsmTrace([this](const twain::DsmCall& c) {
            if (c.dat == twain::DAT_CAPABILITY && c.msg == twain::MSG_SET) capsSet.push_back(c.cap);
        });
    }
    void TearDown() override {
        // The trace callback captures this, so it is cleared before the fixture goes away.
        twain::SetDsmTrace({});
        ScanBatchTest::TearDown();
    }
    // How many times one capability was set since capsSet was last cleared.
    int count(twain::TW_UINT16 cap) const { return static_cast<int>(std::count(capsSet.begin(), capsSet.end(), cap)); }

    std::vector<twain::TW_UINT16> capsSet;
};

TEST_F(ScanCommandsTest, CaseModesWithAnEmptyTreeOnlyLogTheStart) {
    PageFiling filing(state, store, lookup, ops, scope, filingSettings);
    ScanPipeline pipeline(state, filing, lookup, {});
    ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
    commands.settings().mode = "RSCAN";
    // RSCAN with an empty tree (hasCase is false) stops after logging the start: no UI events and
    // no capability set, so no source was opened.
    commands.NewScanBtnClick();
    EXPECT_EQ(ui.logLines, Lines{"掃瞄開始"});
    EXPECT_TRUE(ui.events.empty());
    EXPECT_TRUE(capsSet.empty()) << "no source was opened";
}

TEST_F(ScanCommandsTest, TemplateModeNeverScansBothSidesAndAdjustmentsOnlyWhenSwitchedOn) {
    // The fault file sets how the virtual source behaves for the runs below.
    std::ofstream(batch / "faults.txt") << "duplex 1\nclose after 0\n";
    PageFiling filing(state, store, lookup, ops, scope, filingSettings);
    ScanPipeline pipeline(state, filing, lookup, {});
    ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
    commands.settings().duplex = true;
    for (const char* mode : {"NSCAN", "SAMPLESCAN"}) {
        capsSet.clear();
        commands.settings().mode = mode;
        commands.StartTwainScan();
        // With duplex switched on, SAMPLESCAN sets CAP_DUPLEXENABLED twice and NSCAN once.
        EXPECT_EQ(count(twain::CAP_DUPLEXENABLED), std::string(mode) == "SAMPLESCAN" ? 2 : 1) << mode;
        EXPECT_EQ(count(twain::ICAP_BRIGHTNESS), 0);
    }
    capsSet.clear();
    // Brightness and contrast are only sent once imgSetUse is on, one time each.
    commands.settings().imgSetUse = true;
    commands.StartTwainScan();
    EXPECT_EQ(count(twain::ICAP_BRIGHTNESS), 1);
    EXPECT_EQ(count(twain::ICAP_CONTRAST), 1);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ScanCommandsTest, AddPagesScanStartsWithoutAnEarlierRunsGuideForm) {
    fs::create_directories(root / "2026121200000001");
    for (const auto& e : fs::directory_iterator(batch))
        if (e.path().filename() != "p05.png") fs::remove(e.path());
    PageFiling filing(state, store, lookup, ops, scope, filingSettings);
    ScanPipeline pipeline(state, filing, lookup, PipelineSettings{.blankSize = 1500});
    ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
    // A guide form left in state by an earlier run must not decide where the added page is filed.
    state.guideFormId = "G0000001010001A";
    ui.caseNo = "2026121200000001";
    // Appending an empty path gives the directory a trailing separator.
    ui.caseDir = (root / "2026121200000001" / "").string();
    commands.AddScanBtnClick();
    EXPECT_TRUE(fs::exists(root / "2026121200000001" / "C0000001" / "001_C0000001010001A.tif"));
    // The window is handed the case number and the folder of the first document filed.
    EXPECT_EQ(ui.events.back(), "afterAddScan 2026121200000001 C0000001");
    // Without a selected case nothing is scanned.
    ui.caseNo.clear();
    commands.AddScanBtnClick();
    EXPECT_EQ(ui.messages, Lines{"請先選擇案件"});
}

}  // namespace
}  // namespace dokarscan::workspace::test
