/*
 * Exercises the viewer area of a shown form: the tool buttons that set the mouse mode of all eight
 * viewers, the layout of a single viewer inside its frame, page turns by tool and by buttons
 * written back to the page file, smoothing, and wheel scrolling. The fixture lays out one viewer
 * and keeps ISB1 as isb1, which every turn and scroll test works through. pageFile writes 1-bit
 * TIFF pages with a black top row, so after a turn the place where black pixels lie shows which
 * way the page went and whether the file or only the view changed.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <fstream>
#include <functional>

#include "FormTestSupport.h"
#include "control/store/CaseFileNames.h"
#include "control/transfer/UploadFolder.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "imaging/GraphicFormats.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "testsupport/SparseG4Page.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/pages/ShownPageName.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using imaging::TImageScrollBox;

class FormViewersTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = fx.makeForm();
        form->resize(1100, 760);
        form->show();
        form->layout();
        // Pending events are processed so the shown form has real sizes before the viewers are
        // laid out, which the geometry test depends on.
        QCoreApplication::processEvents();
        form->viewers().LayoutViewers(1, 1, 1);
        isb1 = form->ui().ISB1;
    }
    // A one-page (or two-page) 1-bit TIFF with a black top row and tag 40000.
    fs::path pageFile(const std::string& name, int pages = 1) {
        const fs::path f = fx.dir / name;
        fs::create_directories(f.parent_path());
        for (int i = 0; i < pages; ++i) {
            imaging::TTiffGraphic p;
            p.NewImage(300, 200, imaging::PixelFormat::Bw1, {}, 200, 200);
            // Every row starts white; only row 0 is then set black, so isBlack checks elsewhere
            // can tell the top row from the rest.
            std::fill(p.data(), p.data() + p.stride() * 200, 0xFF);
            for (int x = 0; x < 300; ++x) p.setBlack(x, 0, true);
            p.SetUserTag1("operator note");
            // A single page is saved on its own; with more pages each one is appended to the same
            // file, giving the multi-page file that the refused-turn test needs.
            if (pages == 1)
                p.SaveToFile(f);
            else
                p.AppendToFile(f);
        }
        return f;
    }
    std::vector<int> modes() const {
        std::vector<int> m;
        // Viewers are numbered 1 to 8, and every one of them is collected.
        for (int n = 1; n <= 8; ++n) m.push_back(form->viewers().viewer(n)->MouseMode());
        return m;
    }

    ShellFixture fx;
    std::unique_ptr<form::TLN_DOKARScanX> form;
    TImageScrollBox* isb1 = nullptr;
};

TEST_F(FormViewersTest, ToolButtonsSwitchEveryViewerAndASecondClickSwitchesOff) {
    auto& u = form->ui();
    // With no tool chosen, every viewer has mode 4.
    EXPECT_EQ(modes(), std::vector<int>(8, 4)) << "no tool after the creation";
    const std::pair<QAbstractButton*, int> tools[] = {{u.FC0, 6},  {u.FC1, 5}, {u.FC2, 0},
                                                      {u.FC3, 10}, {u.FC4, 9}, {u.FC5, 8}};
    // Each tool button sets all eight viewers to its own mode and stays checked, and each has an
    // icon and a tooltip.
    for (const auto& [button, mode] : tools) {
        button->click();
        EXPECT_EQ(modes(), std::vector<int>(8, mode)) << button->objectName().toStdString();
        EXPECT_TRUE(button->isChecked());
        EXPECT_FALSE(button->icon().isNull()) << "every tool has a glyph";
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    // The first click chooses FC2 and the second clears it: ViewerTool becomes -1 and every viewer
    // goes back to mode 4.
    u.FC2->click();
    u.FC2->click();
    EXPECT_EQ(form->viewers().ViewerTool, -1);
    EXPECT_EQ(modes(), std::vector<int>(8, 4));
    EXPECT_FALSE(u.FC2->isChecked());
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(u.ViewModeBtn), static_cast<QAbstractButton*>(u.SpeedButton3),
          static_cast<QAbstractButton*>(u.SpeedButton17), static_cast<QAbstractButton*>(u.SpeedButton20)})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST_F(FormViewersTest, OneViewerFillsTheAreaInsideItsFrame) {
    auto& u = form->ui();
    const int m = form->state().props.frameOffset;
    EXPECT_TRUE(u.imgp1->isVisible());
    // imgp1 sits m inside Panel9 on every side; for example, a 500x400 panel with m=2 gives the
    // rectangle (2,2,496,396), and Shape1 is that rectangle grown by m on every side.
    EXPECT_EQ(u.imgp1->geometry(), QRect(m, m, u.Panel9->width() - 2 * m, u.Panel9->height() - 2 * m));
    EXPECT_FALSE(u.imgp2->isVisible());
    EXPECT_TRUE(u.Shape1->isVisible());
    EXPECT_EQ(u.Shape1->geometry(), u.imgp1->geometry().adjusted(-m, -m, m, m));
    // mode1 sets ViewType 0 and hides Panel14; mode2 shows Panel14 again, and ISB1 stays the
    // current viewer.
    u.mode1->trigger();
    EXPECT_EQ(form->viewers().ViewType, 0);
    EXPECT_FALSE(u.Panel14->isVisible());
    u.mode2->trigger();
    EXPECT_TRUE(u.Panel14->isVisible());
    EXPECT_EQ(form->viewers().FCurViewer, isb1);
}

TEST_F(FormViewersTest, TurnedPageIsWrittenBackAndTheCaseCheckResultsGo) {
    form->state().caseRoot = fx.dir / "data/root";
    const fs::path page = pageFile("data/root/C1/D1/001_X.tif");
    const fs::path results = fx.dir / "data/root/C1" / control::UploadFolder::kFolderName;
    fs::create_directories(results);
    // A case check result in the case's upload folder; turning a page of that case must remove it.
    std::ofstream(results / control::kCheckErrFile) << "[x]\r\n";
    form->state().curCaseNo = "C1";
    // The page is made read-only; the turn must still be written, and the same permissions must be
    // left on the file afterwards.
    fs::permissions(page, fs::perms::owner_read | fs::perms::group_read);  // a read-only page
    isb1->LoadPageFile(page, 1);
    form->ui().FC5->click();  // a quarter turn right
    // With a turn tool chosen, a click on the viewer turns the page.
    QTest::mouseClick(isb1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(fx.prompts->messages.empty()) << fx.prompts->messages.front();
    imaging::TTiffGraphic back;
    back.LoadPageFromFile(page);
    // The 300x200 page becomes 200x300, and its black top row becomes the right-hand column,
    // x=199.
    EXPECT_EQ(back.width(), 200);
    EXPECT_EQ(back.height(), 300);
    EXPECT_TRUE(back.isBlack(199, 100)) << "the top row is now the right edge";
    EXPECT_EQ(back.GetUserTag1(), "operator note");
    EXPECT_EQ(fs::status(page).permissions(), fs::perms::owner_read | fs::perms::group_read) << "still read-only";
    EXPECT_FALSE(fs::exists(results / control::kCheckErrFile));
}

// A turn that cannot be saved (the file holds two pages) leaves the file as it
// was, says so in one message, and the viewer shows the page as its file holds
// it again, by the tool and by the buttons alike.
TEST_F(FormViewersTest, ARefusedTurnLeavesTheFileAndTheViewerShowsItAgain) {
    // The file holds two pages, which is why every turn of page 1 is refused.
    const fs::path page = pageFile("multi.tif", 2);
    const std::string before = readFileBytes(page);
    const std::pair<const char*, std::function<void()>> turns[] = {
        {"the quarter-turn tool",
         [&] {
             form->ui().FC3->click();
             QTest::mouseClick(isb1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
         }},
        {"the half-turn button", [&] { form->ui().SpeedButton15->click(); }},
        {"the quarter-turn-left button", [&] { form->ui().SpeedButton14->click(); }},
    };
    for (const auto& [name, turn] : turns) {
        SCOPED_TRACE(name);
        isb1->LoadPageFile(page, 1);
        fx.prompts->messages.clear();
        turn();
        ASSERT_EQ(fx.prompts->messages.size(), 1u);
        EXPECT_EQ(fx.prompts->messages[0],
                  "影像檔" + workspace::ShownPageName(page) + "轉向後未能存檔\n檔案中有多頁,轉向的頁面無法單獨存回");
        // The file's bytes are unchanged, and the viewer shows the page again at 300x200 with its
        // black row back at the top.
        EXPECT_EQ(readFileBytes(page), before);
        EXPECT_EQ(isb1->FileName(), page);
        ASSERT_EQ(isb1->Graphic().width(), 300);
        EXPECT_EQ(isb1->Graphic().height(), 200);
        EXPECT_TRUE(isb1->Graphic().isBlack(150, 0)) << "the black row is at the top again";
        EXPECT_FALSE(isb1->Graphic().isBlack(150, 199));
    }
}

// A page stored as JPEG under a ".tif" name is turned by the tool and by the
// buttons: counted, loaded and written by what it holds.
TEST_F(FormViewersTest, AJpegPageUnderATifNameIsTurnedAndStaysJpeg) {
    form->state().caseRoot = fx.dir / "data/root";
    form->state().curCaseNo = "C1";
    const fs::path page = fx.dir / "data/root/C1/D1/001_X.tif";
    fs::create_directories(page.parent_path());
    imaging::Page grey(120, 80, imaging::PixelFormat::Grey8, 150, 150);
    // The top 10 rows are black and the rest white.
    for (int y = 0; y < 80; ++y) std::fill(grey.row(y), grey.row(y) + 120, y < 10 ? 0 : 255);
    imaging::TJpegGraphic jpeg;
    jpeg.Assign(grey);
    jpeg.SaveToFile(page);
    struct Turn {
        std::function<void()> run;
        int width, height;
    };
    // Each turn starts from the file the previous one left: the 120x80 page becomes 80x120 after a
    // quarter turn, stays 80x120 after a half turn, and is 120x80 again after a quarter turn left.
    const Turn turns[] = {
        {[&] {
             form->ui().FC5->click();  // the quarter-turn tool
             QTest::mouseClick(isb1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
         },
         80, 120},
        {[&] { form->ui().SpeedButton15->click(); }, 80, 120},  // half a turn
        {[&] { form->ui().SpeedButton14->click(); }, 120, 80},  // a quarter turn left
    };
    for (const Turn& t : turns) {
        isb1->LoadPageFile(page, 1);
        fx.prompts->messages.clear();
        t.run();
        EXPECT_TRUE(fx.prompts->messages.empty()) << fx.prompts->messages.front();
        std::ifstream in(page, std::ios::binary);
        // SignatureFormat judges the file by its content, not its ".tif" name, so ".JPG" shows the
        // file is still a JPEG.
        EXPECT_EQ(imaging::SignatureFormat(in), ".JPG") << "still a JPEG";
        const auto back = imaging::LoadGraphicFile(page);
        EXPECT_EQ(back->width(), t.width);
        EXPECT_EQ(back->height(), t.height);
    }
}

// A page too large to be held whole for the view is turned whole: the file
// gets the whole page turned, never the view's reduced copy.
TEST_F(FormViewersTest, AHugePageIsTurnedWholeByTheToolAndTheButtons) {
    form->state().caseRoot = fx.dir / "data/root";
    form->state().curCaseNo = "C1";
    const fs::path page = fx.dir / "data/root/C1/D1/001_X.tif";
    fs::create_directories(page.parent_path());
    // By the expected points below, a column stands at x=kLineX with its lower end at
    // y=kLineY+999.
    constexpr int kWidth = 16000, kHeight = 8000, kLineX = 3000, kLineY = 2000;
    SparseG4Page(page, kWidth, kHeight, kLineX, kLineY);
    struct Turn {
        const char* name;
        std::function<void()> run;
        int width, height;
        QPoint lineEnd;  // where the column's lower end lies after the turn
    };
    const Turn turns[] = {
        {"the quarter-turn tool",
         [&] {
             form->ui().FC5->click();
             QTest::mouseClick(isb1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
         },
         kHeight, kWidth, QPoint(kHeight - 1 - (kLineY + 999), kLineX)},
        {"the half-turn button", [&] { form->ui().SpeedButton15->click(); }, kHeight, kWidth,
         QPoint(kLineY + 999, kWidth - 1 - kLineX)},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.name);
        isb1->LoadPageFile(page, 1);
        // The view holds only a reduced copy of the page, so a correct file can only come from
        // turning the whole page.
        ASSERT_TRUE(isb1->Document().Reduced());
        fx.prompts->messages.clear();
        t.run();
        EXPECT_TRUE(fx.prompts->messages.empty()) << fx.prompts->messages.front();
        const auto back = imaging::LoadGraphicFile(page);
        // The written page stays 1-bit.
        EXPECT_EQ(back->format(), imaging::PixelFormat::Bw1);
        ASSERT_EQ(back->width(), t.width);
        ASSERT_EQ(back->height(), t.height);
        EXPECT_TRUE(back->isBlack(t.lineEnd.x(), t.lineEnd.y()));
    }
}

TEST_F(FormViewersTest, SmoothBoxSmoothsThePageInTheBigViewer) {
    isb1->LoadPageFile(pageFile("smooth.tif"), 1);
    // Checking the box turns the shown page into 8-bit grey; clearing the box does not bring back
    // the 1-bit page.
    form->ui().SmoothCB->click();
    EXPECT_EQ(isb1->Graphic().format(), imaging::PixelFormat::Grey8);
    form->ui().SmoothCB->click();  // clearing it changes nothing
    EXPECT_EQ(isb1->Graphic().format(), imaging::PixelFormat::Grey8);
}

TEST_F(FormViewersTest, WheelScrollsTheFocusedViewerByWholeStepsOnly) {
    isb1->LoadPageFile(pageFile("big.tif"), 1);
    // At 800% the page is far larger than the viewport, so there is room to scroll.
    isb1->SetZoomPercent(800);
    form->viewers().ISB1Click(*isb1);
    isb1->setFocus();
    QCoreApplication::processEvents();
    auto wheel = [&](int delta) {
        const QPointF at(30, 30);
        QWheelEvent e(at, isb1->viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(isb1->viewport(), &e);
    };
    // Wheel events go only to the focused viewer, so the test is skipped where the platform gives
    // no focus.
    if (!isb1->hasFocus()) GTEST_SKIP() << "the platform gives no focus";
    wheel(-120);
    // One full notch of -120 scrolls down to 50; a partial step of -40 does nothing; +120 scrolls
    // back to 0.
    EXPECT_EQ(isb1->VertPosition(), 50);
    wheel(-40);
    EXPECT_EQ(isb1->VertPosition(), 50) << "a finer wheel does nothing";
    wheel(120);
    EXPECT_EQ(isb1->VertPosition(), 0);
}

}  // namespace
}  // namespace dokarscan::test
