// The thumbnail strip inside the form, driven through Qt events: a case click
// shows its thumbnails, clicks mark by the keys held, the buttons and keys
// step, a drop reorders, the menu offers its items and deletes the marks.
#include <QAction>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <fstream>

#include "PagesFormFixture.h"
#include "form/FormViewers.h"
#include "workspace/widgets/PageDragFormat.h"
#include "workspace/widgets/PageStripModel.h"
#include "workspace/widgets/PageStripView.h"

namespace dokarscan::test {
namespace {

using workspace::PageStripModel;

class FormPagesTest : public PagesFormFixture {
protected:
    void SetUp() override {
        PagesFormFixture::SetUp();
        makeDoc("D1000001", {a(1), a(2), a(3)});
        makeDoc("S_Attach", {"001.tif"});
        show();
    }
    static std::string a(int n) { return "00" + std::to_string(n) + "_" + kA1 + ".tif"; }
    workspace::PageStripView& view() { return pages().view(); }
    QPoint centre(int row) {
        const QModelIndex i = pages().model().index(row);
        view().scrollTo(i);
        return view().visualRect(i).center();
    }
    void clickThumb(int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view().viewport(), Qt::LeftButton, mods, centre(row));
    }
    std::string isb1File() const { return form->ui().ISB1->FileName().string(); }
    std::string logText() const {
        std::ifstream in(form->state().logFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void sendDrop(int sourceRow, int targetRow, bool& entered, bool& moved, bool& dropped) {
        QMimeData mime;
        mime.setData(workspace::kPageViewerDragFormat,
                     pages().model().index(sourceRow).data(PageStripModel::FileRole).toString().toUtf8());
        const QPoint at = centre(targetRow);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view().viewport(), &enter);
        entered = enter.isAccepted();
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view().viewport(), &move);
        moved = move.isAccepted();
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(view().viewport(), &drop);
        dropped = drop.isAccepted();
    }
};

TEST_F(FormPagesTest, ACaseShowsItsThumbnailsAndClicksMarkByTheKeysHeld) {
    clickNode("C1");
    ASSERT_EQ(pages().model().rowCount(), 4);
    EXPECT_EQ(pages().strip().files().back(), page("S_Attach", "001.tif")) << "unclassified pages last";
    for (int r = 0; r < 4; ++r)
        EXPECT_TRUE(pages().model().index(r).data(PageStripModel::LoadedRole).toBool()) << r;
    const QImage thumb = pages().model().index(0).data(Qt::DecorationRole).value<QImage>();
    EXPECT_EQ(thumb.width(), PageStripModel::kPictureWidth);
    EXPECT_EQ(isb1File(), page("D1000001", a(1))) << "the first thumbnail is shown";
    EXPECT_EQ(form->ui().ISB1->Graphic().dpiX(), 100) << "the viewer holds the page file itself";

    clickThumb(1);
    EXPECT_EQ(pages().markedPageFiles(), (Lines{page("D1000001", a(2))}));
    EXPECT_EQ(isb1File(), page("D1000001", a(2)));
    clickThumb(3, Qt::ShiftModifier);
    EXPECT_EQ(pages().strip().marks(), (std::vector<int>{1, 2, 3}));
    clickThumb(0, Qt::ControlModifier);
    EXPECT_EQ(pages().strip().marks(), (std::vector<int>{1, 2, 3, 0})) << "marking order";
    EXPECT_EQ(form->tree().markedPageFiles().back(), page("D1000001", a(1)));
    clickThumb(2, Qt::ControlModifier);
    EXPECT_EQ(pages().strip().marks(), (std::vector<int>{1, 3, 0}));
    EXPECT_EQ(pages().strip().current(), 2);
    clickThumb(3);
    EXPECT_EQ(pages().strip().marks(), (std::vector<int>{3}));

    // Previous and next, by the buttons and by Up/Down in Edit1.
    form->ui().PrePageBtn->click();
    EXPECT_EQ(pages().strip().current(), 2);
    EXPECT_EQ(isb1File(), page("D1000001", a(3)));
    auto* edit = form->findChild<QLineEdit*>("Edit1");
    ASSERT_NE(edit, nullptr);
    QTest::keyRelease(edit, Qt::Key_Up);
    EXPECT_EQ(pages().strip().current(), 1);
    QTest::keyRelease(edit, Qt::Key_Down);
    QTest::keyRelease(edit, Qt::Key_Down);
    form->ui().NextPageBtn->click();
    EXPECT_EQ(pages().strip().current(), 3) << "the last stays current";
    EXPECT_EQ(pages().strip().marks(), (std::vector<int>{3}));

    // After the strip is cleared the buttons do nothing.
    form->tree().clearViewers();
    EXPECT_EQ(pages().model().rowCount(), 0);
    EXPECT_TRUE(isb1File().empty());
    form->ui().NextPageBtn->click();
    form->ui().PrePageBtn->click();
    EXPECT_EQ(pages().strip().current(), -1);
    EXPECT_TRUE(form->tree().markedPageFiles().empty());
}

TEST_F(FormPagesTest, AFormNodeShowsItsPagesAndACaseOfMoreThanThirtyShowsNone) {
    clickNode("Plain first{" + kA1 + "}");
    EXPECT_EQ(pages().model().rowCount(), 3);
    Lines many;
    for (int i = 1; i <= 27; ++i) many.push_back((i < 10 ? "00" : "0") + std::to_string(i) + "_" + kA2 + ".tif");
    makeDoc("D2000001", many);  // 3 + 1 + 27 = 31 pages
    form->RefreshCaseList();
    tree()->expandAll();
    clickNode("C1");
    EXPECT_EQ(pages().model().rowCount(), 0);
    EXPECT_TRUE(isb1File().empty()) << "an empty viewer";
}

TEST_F(FormPagesTest, DroppingAThumbnailOnAnotherReordersTheDocument) {
    // With the case selected the strip refuses.
    clickNode("C1");
    bool entered = false, moved = false, dropped = false;
    sendDrop(2, 0, entered, moved, dropped);
    EXPECT_FALSE(moved);
    EXPECT_FALSE(dropped);

    clickNode("Plain doc{D1000001}");
    ASSERT_EQ(pages().model().rowCount(), 3);
    sendDrop(1, 1, entered, moved, dropped);
    EXPECT_FALSE(dropped) << "onto itself";
    sendDrop(2, 0, entered, moved, dropped);
    EXPECT_TRUE(entered);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(dropped);
    const fs::path d = root / "C1" / "D1000001";
    EXPECT_EQ(control::readListFile(d / "Context.dat"), (Lines{a(1), a(2), a(3)}));
    EXPECT_EQ(barOf(d / a(1)), 3);
    EXPECT_EQ(barOf(d / a(2)), 1);
    EXPECT_EQ(barOf(d / a(3)), 2);
}

TEST_F(FormPagesTest, ThumbnailMenuAndDeleteOfMarksInTwoDocuments) {
    clickNode("C1");
    clickThumb(0);
    clickThumb(3, Qt::ControlModifier);
    pages().PopupMenu6Popup();
    auto& u = form->ui();
    EXPECT_TRUE(u.PM601->isVisible() && u.PM602->isVisible() && u.PM605->isVisible());
    EXPECT_FALSE(u.PM603->isVisible() || u.PM604->isVisible() || u.N1->isVisible());
    EXPECT_TRUE(u.PM605->isEnabled());
    form->state().props.imgDelete = "N";
    pages().PopupMenu6Popup();
    EXPECT_FALSE(u.PM605->isEnabled());
    form->state().props.imgDelete = "Y";
    pages().PopupMenu6Popup();

    // The viewer menu shows the zoom items on a page only.
    pages().PopupMenu5Popup();
    EXPECT_TRUE(u.PM501->isVisible() && u.PM504->isVisible());
    EXPECT_FALSE(u.PM505->isVisible() || u.PM508->isVisible());
    u.PM502->trigger();
    EXPECT_EQ(u.ISB1->ZoomMode(), imaging::TZoomMode::zmFitHeight);

    prompts->confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    u.PM605->trigger();
    EXPECT_EQ(prompts->messages.back(), "是否確定刪除??");
    const std::string log = logText();  // in the code page: the ASCII part is compared
    EXPECT_NE(log.find(" iISB.FileName=" + page("D1000001", a(1))), std::string::npos) << log;
    EXPECT_NE(log.find(" iISB.FileName=" + page("S_Attach", "001.tif")), std::string::npos);
    EXPECT_EQ(control::readListFile(root / "C1" / "D1000001" / "Context.dat"), (Lines{a(1), a(2)}));
    EXPECT_EQ(barOf(root / "C1" / "D1000001" / a(1)), 2);
    EXPECT_FALSE(fs::exists(root / "C1" / "S_Attach" / "001.tif"));
    EXPECT_EQ(pages().model().rowCount(), 2) << "the case is shown again";
}

TEST_F(FormPagesTest, APageThatCannotBeReadLeavesAPlaceholderAndOneMessage) {
    std::ofstream(root / "C1" / "D1000001" / a(2), std::ios::trunc) << "not a page";
    std::ofstream(root / "C1" / "D1000001" / a(3), std::ios::trunc) << "nor this";
    prompts->messages.clear();
    clickNode("Plain doc{D1000001}");
    ASSERT_EQ(pages().model().rowCount(), 3);
    EXPECT_TRUE(pages().model().index(0).data(PageStripModel::LoadedRole).toBool());
    EXPECT_FALSE(pages().model().index(1).data(PageStripModel::LoadedRole).toBool());
    EXPECT_FALSE(pages().model().index(2).data(PageStripModel::LoadedRole).toBool());
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_NE(prompts->messages[0].find(a(2)), std::string::npos);
    EXPECT_NE(prompts->messages[0].find(a(3)), std::string::npos);
    EXPECT_FALSE(form->ui().Panel22->isVisible()) << "the busy panel is off";
    EXPECT_EQ(isb1File(), page("D1000001", a(1)));
}

}  // namespace
}  // namespace dokarscan::test
