// Pages dragged onto the document tree with real pointer events (xdotool) on a
// real X server with a window manager, as an operator drags them: pressed on a
// thumbnail or on the viewer, moved with a short wiggle, released over a form
// node of another case.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "control/store/ListFile.h"
#include "form/FormPages.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "testsupport/ControlStateSetup.h"
#include "testsupport/QtApplication.h"
#include "testsupport/TempDir.h"
#include "testsupport/XServer.h"
#include "testsupport/XvfbApplication.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/pages/PageStrip.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/PageStripView.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Answer = platform::ui::PromptService::Answer;

const std::string kA1 = "D1000001011112A";
const std::string kA2 = "D1000001021112A";

// The X server, its window manager and the application for the whole program.
[[maybe_unused]] const auto* const kX = ::testing::AddGlobalTestEnvironment(new XvfbApplication(true));

std::string text(const QPoint& p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); }

class TreeDropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(XvfbApplication::server()->display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(XvfbApplication::server()->windowManagerReady()) << "openbox did not come up";
        saved_ = support::LocalSettings::current();
        support::LocalSettings ls = saved_;
        ls.dataRoot = tmp.path();
        ls.codepage = "CP950";
        support::LocalSettings::setCurrent(ls);
        form::TLN_DOKARScanX::setTiming({0, 1});
        form = std::make_unique<form::TLN_DOKARScanX>(prompts);
        form->Timer1->stop();
        form->resize(1100, 760);
        root = tmp.path() / "store";
        auto& s = form->state();
        setPageMode(s, root, "ASCAN", "追加掃描");
        s.logFile = tmp.path() / "DOKARCheck.log";
        setServerTables(
            s.tables,
            {"WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH",
             "W1!@!D1000001!@!Plain doc!@!1!@!1112A!@!2!@!!@!!@!N!@!N"},
            {"T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.IS_PRINT",
             "W1!@!" + kA1 + "!@!D1000001!@!1112A!@!F!@!Plain first!@!Y",
             "W1!@!" + kA2 + "!@!D1000001!@!1112A!@!F!@!Plain second!@!Y"});
        // Two cases of the same documents, as one batch files them.
        makeCase("C1", {"001_" + kA1 + ".tif", "002_" + kA2 + ".tif"});
        makeCase("C2", {"001_" + kA1 + ".tif"});
        control::writeListFile(root / "CaseList.dat", {"C1", "C2"});
        form->move(20, 20);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kPatienceMs));
        form->RefreshCaseList();
        ASSERT_TRUE(waitWithEvents([&] { return form->ui().TreeView1->topLevelItemCount() == 1; }));
    }
    void TearDown() override {
        form.reset();
        support::LocalSettings::setCurrent(saved_);
    }

    void makeCase(const std::string& c, const Lines& pages) {
        const fs::path d = root / c / "D1000001";
        fs::create_directories(d);
        for (const std::string& p : pages) {
            imaging::TTiffGraphic page;
            page.NewImage(400, 560, imaging::PixelFormat::Bw1, {}, 100, 100);
            std::fill(page.data(), page.data() + page.stride() * 560, 0xFF);
            page.SaveToFile(d / p);
        }
        control::writeListFile(d / "Context.dat", pages);
        control::writeListFile(root / c / "CaseDocNo.dat", {"D1000001"});
        control::writeListFile(root / c / "CaseDocNo_Copies.dat", {"1"});
    }
    Lines pagesOf(const std::string& c) const { return control::readListFile(root / c / "D1000001" / "Context.dat"); }

    QTreeWidgetItem* item(const std::string& captionStart) const {
        QTreeWidget* tree = form->ui().TreeView1;
        tree->expandAll();
        const auto found =
            tree->findItems(QString::fromStdString(captionStart), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // The form node of `form` in case `c`.
    QTreeWidgetItem* formItem(const std::string& c, const std::string& form) const {
        QTreeWidgetItem* caseItem = item(c + "-");
        if (!caseItem) return nullptr;
        for (int d = 0; d < caseItem->childCount(); ++d)
            for (int f = 0; f < caseItem->child(d)->childCount(); ++f)
                if (caseItem->child(d)->child(f)->text(0).contains(QString::fromStdString("{" + form + "}")))
                    return caseItem->child(d)->child(f);
        return nullptr;
    }
    QPoint onScreen(QTreeWidgetItem* i) const {
        QTreeWidget* tree = form->ui().TreeView1;
        tree->scrollToItem(i);
        return tree->viewport()->mapToGlobal(tree->visualItemRect(i).center());
    }
    void showCase(const std::string& c) {
        QTreeWidget* tree = form->ui().TreeView1;
        QTreeWidgetItem* i = item(c + "-");
        ASSERT_NE(i, nullptr) << c;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(i).center());
        ASSERT_TRUE(waitWithEvents([&] { return form->tree().ws().sel.FCurCaseNo == c; }));
    }

    // Presses at `from`, moves in steps with a wiggle over `to` and releases
    // there, as xdotool drives the pointer; the test's event loop runs meanwhile.
    void drag(const QPoint& from, const QPoint& to) {
        std::vector<std::string> args{"xdotool", "mousemove", "--sync"};
        for (const std::string& a : {std::to_string(from.x()), std::to_string(from.y())}) args.push_back(a);
        const auto step = [&](const std::vector<std::string>& more) {
            args.insert(args.end(), more.begin(), more.end());
        };
        step({"sleep", "0.3", "mousedown", "1", "sleep", "0.2"});
        for (int k = 1; k <= 8; ++k) {
            const QPoint p = from + (to - from) * k / 8;
            step({"mousemove", std::to_string(p.x()), std::to_string(p.y()), "sleep", "0.1"});
        }
        for (const QPoint& d : {QPoint(4, 2), QPoint(-3, 1), QPoint(0, 0)})
            step({"mousemove", std::to_string(to.x() + d.x()), std::to_string(to.y() + d.y()), "sleep", "0.15"});
        step({"mouseup", "1", "sleep", "0.3"});
        const pid_t pid = XvfbApplication::server()->start(args);
        ASSERT_GT(pid, 0) << "xdotool did not start";
        EXPECT_TRUE(waitWithEvents([&] { return XServer::ended(pid); }))
            << "xdotool " << text(from) << " -> " << text(to);
        QTest::qWait(200);
    }

    TempDir tmp;
    fs::path root;
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    std::unique_ptr<form::TLN_DOKARScanX> form;
    support::LocalSettings saved_;
};

// A page of the first case onto the same form of the same document of the
// second case: it moves, and the view shows the first case again with what it
// has left, as after a drop within the case.
TEST_F(TreeDropTest, AThumbnailDroppedOnTheSameFormOfAnotherCaseMovesThere) {
    showCase("C1");
    auto& strip = form->pages().view();
    ASSERT_TRUE(waitWithEvents([&] { return strip.model()->rowCount() == 2; }));
    const QRect first = strip.visualRect(strip.model()->index(0, 0));
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(form->pages().strip().currentFile(), (root / "C1" / "D1000001" / ("001_" + kA1 + ".tif")).string());

    QTreeWidgetItem* target = formItem("C2", kA1);
    ASSERT_NE(target, nullptr);
    drag(strip.viewport()->mapToGlobal(first.center()), onScreen(target));

    EXPECT_EQ(pagesOf("C2"), (Lines{"001_" + kA1 + ".tif", "002_" + kA1 + ".tif"}));
    EXPECT_EQ(pagesOf("C1"), Lines{"001_" + kA2 + ".tif"});
    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front();
    // The view follows: the source case's page is shown.
    EXPECT_EQ(form->tree().ws().sel.FCurCaseNo, "C1");
    EXPECT_NE(form->tree().ws().tree.selected(), nullptr);
    EXPECT_EQ(strip.model()->rowCount(), 1);
    EXPECT_FALSE(form->ui().ISB1->Document().Empty());
}

// The viewer's page dragged onto a form of another case; the last page of a
// case in "ASCAN" takes the case with it once the operator agrees.
TEST_F(TreeDropTest, TheViewersPageDroppedOnAnotherCaseMovesThere) {
    showCase("C2");
    auto& strip = form->pages().view();
    ASSERT_TRUE(waitWithEvents([&] { return strip.model()->rowCount() == 1; }));
    QTest::mouseClick(strip.viewport(), Qt::LeftButton, {}, strip.visualRect(strip.model()->index(0, 0)).center());
    auto* viewer = form->ui().ISB1;
    ASSERT_TRUE(waitWithEvents([&] { return !viewer->Document().Empty(); }));

    QTreeWidgetItem* target = formItem("C1", kA2);
    ASSERT_NE(target, nullptr);
    prompts->confirmAnswers = {Answer::Yes};
    drag(viewer->mapToGlobal(viewer->rect().center()), onScreen(target));

    EXPECT_EQ(pagesOf("C1"), (Lines{"001_" + kA1 + ".tif", "002_" + kA2 + ".tif", "003_" + kA2 + ".tif"}));
    EXPECT_FALSE(fs::exists(root / "C2"));
    EXPECT_EQ(control::readListFile(root / "CaseList.dat"), Lines{"C1"});
}

}  // namespace
}  // namespace dokarscan::test
