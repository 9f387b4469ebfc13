/*
 * Fixture shared by the TWAIN scanner tests. Each test gets a temporary data root with a pages
 * folder, settings pointing at a virtual source that plays that folder, and a trace of every DSM
 * call. TearDown closes the source and returns the shared scanner's options to their defaults,
 * because GetScanner gives every test the same object.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/Page.h"
#include "imaging/TTiffGraphic.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/TScanner.h"
#include "support/LocalSettings.h"
#include "testsupport/TempDir.h"

namespace dokarscan::platform::twain::test {

namespace fs = std::filesystem;

// A folder of small pages for the virtual source and the scanner pointed at it.
class VirtualScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings in force before the test; they are restored in TearDown and used as the
        // base in useSetting.
        saved_ = support::LocalSettings::current();
        pages = tmp.path() / "pages";
        fs::create_directories(pages);
        useSetting("virtual:" + pages.string());
        SetDsmTrace([this](const DsmCall& c) { calls.push_back(c); });
    }
    void TearDown() override {
        TScanner& s = GetScanner();
        // CloseSource may throw after a failing test, and the rest of the reset must still run.
        try {
            s.CloseSource();
        } catch (const std::exception&) {
        }
        s.UnloadSourceManager();
        s.SetShowUI(true);
        s.SetImageType(0);
        s.SetMessageHandler({});
        s.SetSourceUi(nullptr);
        s.Indicators = true;
        s.SetEventLoop(nullptr);
        SetDsmTrace({});
        support::LocalSettings::setCurrent(saved_);
    }

    void useSetting(const std::string& scanner) {
        support::LocalSettings s = saved_;
        s.dataRoot = tmp.path();
        s.scanner = scanner;
        support::LocalSettings::setCurrent(s);
        // Drops the loaded source manager so the next use reads the new scanner setting.
        GetScanner().UnloadSourceManager();
    }

    // Page n: a 1-bit page of 300 x 200 pixels at 100 + 10 n dpi with a black bar n pixels high.
    void addPages(int count) {
        for (int n = 1; n <= count; ++n) {
            imaging::TTiffGraphic g;
            g.NewImage(300, 200, imaging::PixelFormat::Bw1, {}, 100 + 10 * n, 100 + 10 * n);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < 300; ++x) g.setBlack(x, y, true);
            char name[32];
            // Zero-padded names such as page03.tif, one file per page.
            std::snprintf(name, sizeof name, "page%02d.tif", n);
            g.SaveToFile(pages / name);
        }
    }

    // The virtual source reads its fault script from faults.txt in the pages folder.
    void writeFaults(const std::string& text) { std::ofstream(pages / "faults.txt") << text; }

    // cap 0 matches any capability, so the count then covers every call with that DAT and MSG.
    int countCalls(TW_UINT16 dat, TW_UINT16 msg, TW_UINT16 cap = 0) const {
        int n = 0;
        for (const auto& c : calls)
            if (c.dat == dat && c.msg == msg && (cap == 0 || c.cap == cap)) ++n;
        return n;
    }

    dokarscan::test::TempDir tmp;
    fs::path pages;
    std::vector<DsmCall> calls;

private:
    support::LocalSettings saved_;
};

}  // namespace dokarscan::platform::twain::test
