// The window under a real X server (Xvfb) while a slow scanner delivers a
// batch: the screen is read back from the server before and after each page
// is filed, so only what was really painted counts.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "DemoScanFixture.h"
#include "platform/twain/SourceManager.h"
#include "testsupport/QtApplication.h"
#include "testsupport/XvfbApplication.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
namespace twain = platform::twain;

// The screen as another X client sees it (as a screenshot tool does): what
// the form only buffered on its own connection is not there.
QImage screenOf(const std::string& display, const fs::path& file) {
    const std::string cmd = "import -display " + display + " -window root 'png:" + file.string() + "'";
    if (std::system(cmd.c_str()) != 0) return {};
    return QImage(QString::fromStdString(file.string()));
}

int filedPages(const fs::path& root) {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        if (it->path().extension() == ".tif") ++n;
    return n;
}

// What the X server shows, with the number of pages filed at that moment.
struct Shot {
    QImage screen;
    int filed = 0;
};

// The scanner's loop outlives every test: the application stays to the end.
[[maybe_unused]] const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new XvfbApplication);

TEST(ScanPaint, EveryFiledPageChangesTheWindowOnTheXServer) {
    ASSERT_TRUE(XvfbApplication::running()) << "Xvfb did not start (scripts/deps installs it)";

    // A scanner that takes a second for each page, as the operator met it.
    DemoScanFixture demo("pace 1000\n");
    ASSERT_TRUE(demo.start().empty());
    ASSERT_TRUE(demo.form->state().infoLoaded);
    demo.form->resize(1180, 760);
    demo.form->show();
    ASSERT_TRUE(waitWithEvents([&] { return demo.form->windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();

    const fs::path root = demo.form->state().caseRoot;
    int shots = 0;
    // Before each page's filing (its transfer is done) and after it (the
    // source is told the transfer ended).
    std::vector<std::pair<Shot, Shot>> pages;
    twain::SetDsmTrace([&](const twain::DsmCall& c) {
        const bool transferred = c.dat == twain::DAT_IMAGENATIVEXFER;
        const bool ended = c.dat == twain::DAT_PENDINGXFERS && c.msg == twain::MSG_ENDXFER;
        if (!c.toSource || !(transferred || ended)) return;
        Shot s{screenOf(XvfbApplication::display(), demo.dir / ("shot" + std::to_string(++shots) + ".png")),
               filedPages(root)};
        if (transferred) pages.push_back({s, {}});
        if (ended && !pages.empty()) pages.back().second = s;
    });
    demo.form->ui().NewScanBtn->click();
    twain::SetDsmTrace({});
    EXPECT_TRUE(demo.prompts->messages.empty());

    ASSERT_EQ(pages.size(), 6u);
    int filed = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& [before, after] = pages[i];
        if (after.filed == before.filed) continue;
        ++filed;
        ASSERT_FALSE(after.screen.isNull()) << "no screenshot";
        EXPECT_NE(before.screen, after.screen) << "page " << i + 1 << " was filed but the window did not change";
    }
    EXPECT_EQ(filed, 5) << "the divider is not filed, the five pages after it are";
    if (const char* keep = std::getenv("SCAN_PAINT_SHOTS"))
        for (const auto& e : fs::directory_iterator(demo.dir.path()))
            if (e.path().extension() == ".png")
                fs::copy_file(e.path(), fs::path(keep) / e.path().filename(), fs::copy_options::overwrite_existing);
    demo.form->hide();
}

}  // namespace
}  // namespace dokarscan::test
