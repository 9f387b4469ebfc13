// The tree inside the control's form, driven through Qt events on the
// offscreen platform: a click on a node and a drop of pages onto a form node.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

#include "control/store/ListFile.h"
#include "form/FormPages.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "form/PagesFormFixture.h"
#include "form/TLN_DOKARScanX.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "testsupport/Patience.h"
#include "testsupport/TempDir.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/widgets/DocTreeWidgetFiller.h"
#include "workspace/widgets/PageDragFormat.h"
#include "workspace/widgets/PageStripModel.h"

namespace dokarscan::workspace::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

using dokarscan::test::kA1;
using dokarscan::test::kA2;

// The pages' form over a store whose pages are plain bytes: the tree reads no image.
class TreeFormTest : public dokarscan::test::PagesFormFixture {
protected:
    void SetUp() override {
        PagesFormFixture::SetUp();
        form->resize(1024, 700);

        // One case: a document with a page of each form, and two unclassified pages.
        fs::create_directories(root / "C1" / "D1000001");
        fs::create_directories(root / "C1" / "S_Attach");
        control::writeListFile(root / "C1" / "CaseDocNo.dat", {"D1000001"});
        control::writeListFile(root / "C1" / "CaseDocNo_Copies.dat", {"1"});
        page("D1000001", "001_" + kA1 + ".tif");
        page("D1000001", "002_" + kA2 + ".tif");
        control::writeListFile(root / "C1" / "D1000001" / "Context.dat",
                               {"001_" + kA1 + ".tif", "002_" + kA2 + ".tif"});
        page("S_Attach", "001.tif");
        page("S_Attach", "002.tif");
        control::writeListFile(root / "C1" / "S_Attach" / "Context.dat", {"001.tif", "002.tif"});

        form->show();
        for (QWidget* w = tree(); w && w != form.get(); w = w->parentWidget()) w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), dokarscan::test::kPatienceMs));
        form->RefreshCaseList();
        tree()->expandAll();
    }
    void page(const std::string& doc, const std::string& name) {
        dokarscan::test::writeFileBytes(root / "C1" / doc / name, "page " + doc + "/" + name);
    }
    QTreeWidgetItem* item(const std::string& captionStart) {
        const auto found =
            tree()->findItems(QString::fromStdString(captionStart), Qt::MatchStartsWith | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    QPoint centre(QTreeWidgetItem* it) {
        tree()->scrollToItem(it);
        return tree()->visualItemRect(it).center();
    }
    const workspace::TreeSelection& sel() { return form->tree().ws().sel; }
};

TEST_F(TreeFormTest, ClickingANodeSelectsItsCaseDocumentAndForm) {
    ASSERT_EQ(tree()->topLevelItemCount(), 1);
    EXPECT_EQ(tree()->topLevelItem(0)->text(0).toStdString(), "新件-共1筆共4頁");
    EXPECT_EQ(tree()->font().pixelSize(), 16);
    QTreeWidgetItem* form2 = item("Plain second{" + kA2 + "}");
    ASSERT_NE(form2, nullptr);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre(form2));
    EXPECT_EQ(sel().FCurCaseNo, "C1");
    EXPECT_EQ(sel().FCurDocDir, "D1000001");
    EXPECT_EQ(sel().FCurFormID, kA2);
    EXPECT_EQ(form->state().curCaseNo, "C1");
    EXPECT_EQ(tree()->currentItem(), form2);
    EXPECT_EQ(form->ui().ScrollBar1->maximum(), 1);
    EXPECT_TRUE(form->ui().AddAttFileLB->isEnabled());

    // A right click on the document selects it and opens the menu with its items.
    QTreeWidgetItem* doc = item("Plain doc{D1000001}");
    QTest::mousePress(tree()->viewport(), Qt::RightButton, {}, centre(doc));
    QTest::mouseRelease(tree()->viewport(), Qt::RightButton, {}, centre(doc));
    EXPECT_EQ(sel().FCurDocDir, "D1000001");
    EXPECT_EQ(sel().FCurFormID, "");
    QMenu* menu = form->menus().PopupMenu1;
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(form->ui().PM101->isVisible());
    EXPECT_TRUE(form->ui().PM102->isVisible());
    EXPECT_TRUE(form->ui().PM111->isVisible());
    EXPECT_FALSE(form->ui().PM103->isVisible());
    EXPECT_FALSE(form->ui().PM108->isVisible());
    menu->hide();
}

// The arrow keys move the tree's selection, and the workspace follows it as it
// follows a click: case, document and form of the node the keys reached.
TEST_F(TreeFormTest, ArrowKeysMoveTheSelectionAndTheWorkspaceFollows) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), dokarscan::test::kPatienceMs));
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre(item("Plain doc{D1000001}")));
    ASSERT_EQ(sel().FCurDocDir, "D1000001");
    ASSERT_EQ(sel().FCurFormID, "");
    struct Step {
        Qt::Key key;
        std::string caption;  // the start of the node reached
        std::string formId;   // the form the workspace then works on
    };
    const std::vector<Step> steps = {
        {Qt::Key_Down, "Plain first{" + kA1 + "}", kA1},
        {Qt::Key_Down, "Plain second{" + kA2 + "}", kA2},
        {Qt::Key_Up, "Plain first{" + kA1 + "}", kA1},
        {Qt::Key_Up, "Plain doc{D1000001}", ""},
    };
    for (const Step& s : steps) {
        // The keys go where the operator's keyboard goes: to the focus.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus, tree()) << s.caption << ": the focus is on "
                                 << (focus ? focus->objectName().toStdString() : std::string("nothing"));
        QTest::keyClick(focus, s.key);
        EXPECT_EQ(tree()->currentItem(), item(s.caption)) << s.caption;
        EXPECT_EQ(sel().FCurCaseNo, "C1") << s.caption;
        EXPECT_EQ(sel().FCurDocDir, "D1000001") << s.caption;
        EXPECT_EQ(sel().FCurFormID, s.formId) << s.caption;
    }
}

// Once the renumbering box (which shows the page at full width) is closed, the
// operator's layout, zoom and layout button are as they were.
TEST_F(TreeFormTest, TheRenumberingBoxLeavesTheOperatorsLayoutAsItWas) {
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre(item("C1-")));
    auto& viewers = form->viewers();
    ASSERT_EQ(viewers.ViewType, 1);
    auto* isb = form->ui().ISB1;
    const imaging::TZoomMode zoom = isb->ZoomMode();
    const QImage button = form->ui().ViewModeBtn->icon().pixmap(32).toImage();
    for (const Lines& answers : {Lines{}, Lines{"too short"}}) {
        prompts->inputAnswers = answers;
        form->tree().ws().menu().PM102Click();
        EXPECT_EQ(viewers.ViewType, 1);
        EXPECT_EQ(isb->ZoomMode(), zoom);
        EXPECT_EQ(form->ui().ViewModeBtn->icon().pixmap(32).toImage(), button);
        EXPECT_TRUE(form->ui().Panel14->isVisible());
    }
}

TEST_F(TreeFormTest, DroppingPagesOnAFormNodeMovesThem) {
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, centre(item("未歸類{}")));
    ASSERT_EQ(sel().FCurDocDir, "S_Attach");
    // The strip shows both pages; the second marked first, then the first with Ctrl.
    auto& strip = form->pages();
    ASSERT_EQ(strip.model().rowCount(), 2);
    strip.SelectPreview(1, {});
    strip.SelectPreview(0, {false, true});
    auto& ft = form->tree();
    const std::string current = (root / "C1" / "S_Attach" / "001.tif").string();
    form->selection().setCurPageFile(current);
    ASSERT_EQ(ft.markedPageFiles(), (Lines{(root / "C1" / "S_Attach" / "002.tif").string(), current}));

    QMimeData mime;
    mime.setData(kPageViewerDragFormat, QByteArray::fromStdString(current));

    // Entering the tree takes a page's drag wherever it enters (refusing it
    // there would leave the tree without the moves that follow); each move
    // decides on the node under the mouse.
    // Not from a page viewer: refused.
    QMimeData plain;
    plain.setText("x");
    QDragEnterEvent refused(centre(item("Plain first{" + kA1 + "}")), Qt::MoveAction, &plain, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDragEnterEvent enter(centre(item("Plain doc{D1000001}")), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Over the document node: refused; over the form node: accepted.
    QDragMoveEvent overDoc(centre(item("Plain doc{D1000001}")), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &overDoc);
    EXPECT_FALSE(overDoc.isAccepted());
    const QPoint target = centre(item("Plain first{" + kA1 + "}"));
    QDragMoveEvent over(target, Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &over);
    EXPECT_TRUE(over.isAccepted());

    QDropEvent drop(QPointF(target), Qt::MoveAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(tree()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());

    // The pages arrive in marking order; the rebuild groups the document by
    // form, and the unclassified folder, now empty, is gone.
    const fs::path d = root / "C1" / "D1000001";
    EXPECT_EQ(control::readListFile(d / "Context.dat"),
              (Lines{"001_" + kA1 + ".tif", "002_" + kA1 + ".tif", "003_" + kA1 + ".tif", "004_" + kA2 + ".tif"}));
    EXPECT_EQ(dokarscan::test::readFileBytes(d / ("002_" + kA1 + ".tif")), "page S_Attach/002.tif");
    EXPECT_EQ(dokarscan::test::readFileBytes(d / ("003_" + kA1 + ".tif")), "page S_Attach/001.tif");
    EXPECT_EQ(dokarscan::test::readFileBytes(d / ("004_" + kA2 + ".tif")), "page D1000001/002_" + kA2 + ".tif");
    EXPECT_FALSE(fs::exists(root / "C1" / "S_Attach"));
    // The widget shows the rebuilt case.
    EXPECT_EQ(item("未歸類"), nullptr);
    EXPECT_NE(item("Plain first{" + kA1 + "}-3頁"), nullptr);
    EXPECT_NE(item("Plain second{" + kA2 + "}-1頁"), nullptr);
}

}  // namespace
}  // namespace dokarscan::workspace::test
