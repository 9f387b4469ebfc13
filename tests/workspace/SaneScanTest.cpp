/*
 * Drives the TWAIN-style scanner object against libsane's test backend: each test picks the device
 * "sane:test:1" in the local settings, acquires through TScanner, and reads each delivered handle
 * as a packed DIB into an imaging::Page paired with the resolution the callback reports. A
 * scripted source UI takes the dialog's place, editing options, cancelling or stopping mid-batch.
 * The last test runs a whole new-case scan through ScanCommands, ScanPipeline and PageFiling.
 * TearDown puts the shared scanner back (source closed, image type 0, UI shown, no source UI,
 * manager unloaded) and restores SANE_CONFIG_DIR, so one test's settings do not carry into the
 * next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ScanningFixture.h"
#include "control/server/ServerParameters.h"
#include "imaging/PackedDib.h"
#include "platform/twain/GlobalMemory.h"
#include "platform/twain/TScanner.h"
#include "testsupport/ScriptedSourceUi.h"
#include "workspace/scan/ScanCommands.h"

// libsane's "test" backend, enabled through the project's SANE_CONFIG_DIR
// (tests/data/scanning/sane): its feeder holds ten grid pages.
namespace dokarscan::workspace::test {
namespace {

namespace twain = platform::twain;

class SaneScanTest : public ScanningFixture {
protected:
    void SetUp() override {
        support::LocalSettings s = support::LocalSettings::current();
        s.scanner = "sane:test:1";
        support::LocalSettings::setCurrent(s);
        // Unloads the source manager so the device chosen above is used from the next call on.
        twain::GetScanner().UnloadSourceManager();
    }
    void TearDown() override {
        twain::TScanner& s = twain::GetScanner();
        s.CloseSource();
        s.SetImageType(0);
        s.SetShowUI(true);
        s.SetSourceUi(nullptr);
        s.UnloadSourceManager();
        // savedConfigDir_ is set only by useSlowReads, so the variable is restored only when that
        // test changed it.
        if (!savedConfigDir_.empty()) setenv("SANE_CONFIG_DIR", savedConfigDir_.c_str(), 1);
    }

    // The test backend with every read slowed down and cut short, so that a
    // page takes several reads.
    void useSlowReads() {
        const char* dir = std::getenv("SANE_CONFIG_DIR");
        ASSERT_NE(dir, nullptr);
        savedConfigDir_ = dir;
        const fs::path slow = tmp.path() / "sane-slow";
        fs::create_directories(slow);
        // dll.conf is copied unchanged; test.conf is rewritten without any read-delay or
        // read-limit lines, then ends with its own: reads of at most 4096 bytes, each delayed.
        fs::copy_file(fs::path(dir) / "dll.conf", slow / "dll.conf", fs::copy_options::overwrite_existing);
        std::ifstream in(fs::path(dir) / "test.conf");
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("read-delay", 0) == 0 || line.rfind("read-limit", 0) == 0) continue;
            out << line << "\n";
        }
        out << "read-limit true\nread-limit-size 4096\nread-delay true\nread-delay-duration 5000\n";
        std::ofstream(slow / "test.conf") << out.str();
        // Points the backend at the slow folder and unloads, so the next open reads the new
        // configuration.
        setenv("SANE_CONFIG_DIR", slow.c_str(), 1);
        twain::GetScanner().UnloadSourceManager();
    }

    // Sets the pixel type and both resolutions, opens the source, takes the whole batch, and
    // closes it again so the next call starts fresh.
    std::vector<std::pair<int, imaging::Page>> acquire(int imageType, int dpi) {
        twain::TScanner& s = twain::GetScanner();
        s.SetImageType(static_cast<std::uint8_t>(imageType));
        s.SetXResolution(static_cast<std::int16_t>(dpi));
        s.SetYResolution(static_cast<std::int16_t>(dpi));
        s.OpenSource();
        std::vector<std::pair<int, imaging::Page>> pages;
        s.Acquire(nullptr, [&](twain::TW_HANDLE h, int x, int, void*) {
            // Each page's handle is locked and GlobalSize bytes are read as a packed DIB; the
            // callback's second argument is kept, which the tests compare with the resolution
            // asked.
            pages.emplace_back(x, imaging::ReadPackedDib(static_cast<const std::uint8_t*>(twain::GlobalLock(h)),
                                                         twain::GlobalSize(h)));
        });
        s.CloseSource();
        return pages;
    }

private:
    std::string savedConfigDir_;
};

TEST_F(SaneScanTest, SourceDialogOffersTheDevicesOptionsAndItsChoiceHolds) {
    auto ui = std::make_shared<dokarscan::test::ScriptedSourceUi>();
    // The dialog's edit sets 75 dpi, colour and the flatbed, overriding acquire's type 0 and 100
    // dpi.
    ui->edit = [](twain::SourceOptions& options) {
        for (auto& o : options) {
            if (o.name == "resolution") o.value = 75;
            if (o.name == "mode") o.text = "Color";
            if (o.name == "source") o.text = "Flatbed";
        }
    };
    twain::GetScanner().SetSourceUi(ui);
    auto pages = acquire(0, 100);
    // The common settings in the UI's words, the device's own after them.
    struct Shown {
        const char* name;
        const char* title;
        const char* unit;
        twain::SourceOption::Kind kind;
    };
    // Common options must carry the listed title and unit; read-delay, one of the backend's own,
    // only needs some title.
    const Shown kShown[] = {{"mode", "模式", "", twain::SourceOption::Kind::Choice},
                            {"resolution", "解析度", "dpi", twain::SourceOption::Kind::Number},
                            {"source", "來源", "", twain::SourceOption::Kind::Choice},
                            {"tl-x", "掃瞄範圍 左", "mm", twain::SourceOption::Kind::Number},
                            {"br-y", "掃瞄範圍 下", "mm", twain::SourceOption::Kind::Number},
                            {"read-delay", "", "", twain::SourceOption::Kind::Toggle}};
    for (const Shown& w : kShown) {
        const twain::SourceOption* o = ui->shownOption(w.name);
        ASSERT_NE(o, nullptr) << w.name;
        if (*w.title) {
            EXPECT_EQ(o->title, w.title);
        } else {
            EXPECT_FALSE(o->title.empty());
        }
        EXPECT_EQ(o->unit, w.unit) << w.name;
        EXPECT_EQ(o->kind, w.kind) << w.name;
    }
    EXPECT_EQ(ui->shownOption("resolution")->value, 100) << "the dialog opens with what the control asked";
    EXPECT_EQ(ui->shownOption("source")->choices, (Lines{"Flatbed", "Automatic Document Feeder"}));
    EXPECT_EQ(ui->shownOption("source")->text, "Automatic Document Feeder");
    EXPECT_EQ(ui->shownOption("br-x")->max, 300);
    EXPECT_EQ(ui->shownOption("three-pass"), nullptr) << "inactive options are not offered";
    // The flatbed scans one page, in colour, at the dialog's resolution.
    ASSERT_EQ(pages.size(), 1u);
    // Flatbed gives one RGB page at the dialog's 75 dpi; 210 mm at 75 dpi is 210 / 25.4 × 75 ≈ 620
    // pixels.
    EXPECT_EQ(pages[0].first, 75);
    EXPECT_EQ(pages[0].second.format(), imaging::PixelFormat::Rgb24);
    EXPECT_NEAR(pages[0].second.width(), 620, 2);  // 210 mm
    // Cancel in the dialog: no page, and the device is free for the next batch.
    ui->accept = false;
    EXPECT_TRUE(acquire(0, 100).empty());
    ui->accept = true;
    ui->edit = nullptr;
    EXPECT_EQ(acquire(0, 100).size(), 10u);
}

TEST_F(SaneScanTest, StopInTheMiddleOfAPageEndsTheBatchAfterThePagesDelivered) {
    useSlowReads();
    auto ui = std::make_shared<dokarscan::test::ScriptedSourceUi>();
    // Stop is asked two reads into the third page; only the two pages already delivered come back.
    ui->stopAfterPages = 2;
    ui->pollsBeforeStop = 2;  // two reads into the third page
    twain::TScanner& s = twain::GetScanner();
    s.SetSourceUi(ui);
    s.SetShowUI(false);
    auto pages = acquire(2, 100);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_TRUE(ui->stopped);
    // The indicator's last event is "end".
    EXPECT_EQ(ui->events.back(), "end") << "the indicator goes with the batch";
    // The device was stopped too: the next batch scans whole pages again.
    ui->stopAfterPages = -1;
    pages = acquire(2, 100);
    EXPECT_EQ(pages.size(), 10u);
    for (const auto& [dpi, page] : pages) EXPECT_NEAR(page.height(), 1169, 2);
}

TEST_F(SaneScanTest, DevicesAreListedWithTheSettingsDeviceAsDefault) {
    twain::TScanner& s = twain::GetScanner();
    ASSERT_TRUE(s.IsAvailable());
    // The backend lists test:0 and test:1; CurrentSource indexes that list and points at the
    // settings' device.
    EXPECT_EQ(s.SourceNames(), (Lines{"test:0", "test:1"}));
    EXPECT_EQ(s.SourceNames()[static_cast<std::size_t>(s.CurrentSource())], "test:1");
    s.OpenSource();
    EXPECT_EQ(s.GetDuplex(), 0) << "the test backend's feeder scans one side";
}

TEST_F(SaneScanTest, FeederBatchArrivesInEachPixelTypeAtTheAskedResolution) {
    // Image types 0, 2 and 5 come back as 1-bit black and white, 8-bit grey and 24-bit RGB.
    const std::pair<int, imaging::PixelFormat> kTypes[] = {
        {0, imaging::PixelFormat::Bw1}, {2, imaging::PixelFormat::Grey8}, {5, imaging::PixelFormat::Rgb24}};
    for (auto [type, format] : kTypes) {
        auto pages = acquire(type, 100);
        ASSERT_EQ(pages.size(), 10u) << type;
        for (const auto& [dpi, page] : pages) {
            EXPECT_EQ(dpi, 100);
            EXPECT_EQ(page.format(), format);
            // At 100 dpi, 210 mm is 210 / 25.4 × 100 ≈ 827 pixels and 297 mm ≈ 1169.
            EXPECT_NEAR(page.width(), 827, 2);    // 210 mm
            EXPECT_NEAR(page.height(), 1169, 2);  // 297 mm
        }
        // A black-and-white grid page must be between a fifth and four fifths black, so it is
        // neither blank nor solid.
        if (format == imaging::PixelFormat::Bw1) {
            const imaging::Page& p = pages[0].second;
            int black = 0;
            for (int y = 0; y < p.height(); ++y)
                for (int x = 0; x < p.width(); ++x) black += p.isBlack(x, y);
            EXPECT_GT(black, p.width() * p.height() / 5) << "the grid's black squares";
            EXPECT_LT(black, p.width() * p.height() * 4 / 5) << "and its white squares";
        }
    }
}

// As the README's recipe runs it: the control's default resolution and the
// default blank-page rule, which keeps every grid page.
TEST_F(SaneScanTest, NewCaseScanFilesTheFeedersPages) {
    PageFiling filing(state, store, lookup, ops, scope, filingSettings);
    // The default ScanDefaults give the pipeline its blank-page rule.
    const control::ScanDefaults defaults;
    ScanPipeline pipeline(state, filing, lookup,
                          PipelineSettings{.blankDelete = defaults.blankDelete, .blankSize = defaults.blankSize});
    // Records messages and status text, and answers as if the info is loaded, the root alone is
    // selected, no case is selected and the root has no children.
    struct Ui : ScanCommandsUi {
        void showMessage(const std::string& t) override { messages.push_back(t); }
        void log(const std::string&) override {}
        void setWorkPanelsEnabled(bool) override {}
        bool infoLoaded() const override { return true; }
        bool rootHasChild() const override { return false; }
        void selectFirstCase() override {}
        void selectRoot() override {}
        bool rootSelected() const override { return true; }
        bool anyNodeSelected() const override { return true; }
        bool caseSelected() const override { return false; }
        bool caseNodeIsSelected() const override { return false; }
        std::string currentCaseNo() const override { return {}; }
        std::string currentCaseDir() const override { return {}; }
        std::string currentDocDir() const override { return {}; }
        int loadedPageCount() const override { return 0; }
        void clearViewers() override {}
        void refreshCaseList() override {}
        void afterAddScan(const std::string&, const std::string&) override {}
        void applyPageResult(const PageAcquiredResult&) override {}
        void showStatus(const std::string& text) override { statuses.push_back(text); }
        Lines statuses;
        Lines messages;
    } ui;
    ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
    commands.settings().mode = "NSCAN";
    commands.settings().scanDpi = control::kDefaultScanDpi;
    // Brightness 20 is asked of a backend without it; no message and no status may result.
    commands.settings().imgSetUse = true;  // the backend has no brightness: refused and ignored
    commands.settings().bright = 20;
    commands.NewScanBtnClick();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(commands.lastPagesDropped(), 0);
    // front() is evaluated only when the check fails, so an empty list is never read.
    EXPECT_TRUE(ui.statuses.empty()) << ui.statuses.front();
    EXPECT_EQ(commands.lastPagesWritten(), 10);
    // As pages with no known form are, all ten go to S_Attach of the first unassigned case,
    // numbered 001 to 010.
    Lines pages = store.readList(root / "未配號0001" / "S_Attach" / "Context.dat");
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages.front(), "001.tif");
    EXPECT_EQ(pages.back(), "010.tif");
}

}  // namespace
}  // namespace dokarscan::workspace::test
