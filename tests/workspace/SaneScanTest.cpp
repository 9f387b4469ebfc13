#include <gtest/gtest.h>

#include "ScanningFixture.h"
#include "imaging/PackedDib.h"
#include "platform/twain/GlobalMemory.h"
#include "platform/twain/TScanner.h"
#include "workspace/ScanCommands.h"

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
        twain::GetScanner().UnloadSourceManager();
    }
    void TearDown() override {
        twain::TScanner& s = twain::GetScanner();
        s.CloseSource();
        s.SetImageType(0);
        s.UnloadSourceManager();
    }

    std::vector<std::pair<int, imaging::Page>> acquire(int imageType, int dpi) {
        twain::TScanner& s = twain::GetScanner();
        s.SetImageType(static_cast<std::uint8_t>(imageType));
        s.SetXResolution(static_cast<std::int16_t>(dpi));
        s.SetYResolution(static_cast<std::int16_t>(dpi));
        s.OpenSource();
        std::vector<std::pair<int, imaging::Page>> pages;
        s.Acquire(nullptr, [&](twain::TW_HANDLE h, int x, int, void*) {
            pages.emplace_back(x, imaging::ReadPackedDib(static_cast<const std::uint8_t*>(twain::GlobalLock(h)),
                                                         twain::GlobalSize(h)));
        });
        s.CloseSource();
        return pages;
    }
};

TEST_F(SaneScanTest, DevicesAreListedWithTheSettingsDeviceAsDefault) {
    twain::TScanner& s = twain::GetScanner();
    ASSERT_TRUE(s.IsAvailable());
    EXPECT_EQ(s.SourceNames(), (Lines{"test:0", "test:1"}));
    EXPECT_EQ(s.SourceNames()[static_cast<std::size_t>(s.CurrentSource())], "test:1");
    s.OpenSource();
    EXPECT_EQ(s.GetDuplex(), 0) << "the test backend's feeder scans one side";
}

TEST_F(SaneScanTest, FeederBatchArrivesInEachPixelTypeAtTheAskedResolution) {
    const std::pair<int, imaging::PixelFormat> kTypes[] = {
        {0, imaging::PixelFormat::Bw1}, {2, imaging::PixelFormat::Grey8}, {5, imaging::PixelFormat::Rgb24}};
    for (auto [type, format] : kTypes) {
        auto pages = acquire(type, 100);
        ASSERT_EQ(pages.size(), 10u) << type;
        for (const auto& [dpi, page] : pages) {
            EXPECT_EQ(dpi, 100);
            EXPECT_EQ(page.format(), format);
            EXPECT_NEAR(page.width(), 157, 2);   // 40 mm
            EXPECT_NEAR(page.height(), 197, 2);  // 50 mm
        }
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

TEST_F(SaneScanTest, NewCaseScanFilesTheFeedersPages) {
    PageFiling filing(state, store, lookup, ops, scope, filingSettings);
    ScanPipeline pipeline(state, filing, lookup, PipelineSettings{.blankDelete = false});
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
        Lines messages;
    } ui;
    ScanCommands commands(ui, twain::GetScanner(), state, filing, pipeline);
    commands.settings().mode = "NSCAN";
    commands.settings().scanDpi = 100;
    commands.settings().imgSetUse = true;  // the backend has no brightness: refused and ignored
    commands.settings().bright = 20;
    commands.NewScanBtnClick();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(commands.lastPagesWritten(), 10);
    Lines pages = store.readList(root / "未配號0001" / "S_Attach" / "Context.dat");
    ASSERT_EQ(pages.size(), 10u);
    EXPECT_EQ(pages.front(), "001.tif");
    EXPECT_EQ(pages.back(), "010.tif");
}

}  // namespace
}  // namespace dokarscan::workspace::test
