// The thumbnail strip inside the form, driven through Qt events: a case click
// shows its thumbnails, clicks mark by the keys held, the buttons and keys
// step, a drop reorders, the menu offers its items and deletes the marks.
#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>

#include "PagesFormFixture.h"
#include "form/FormViewers.h"
#include "imaging/CleanupFixtures.h"
#include "imaging/DamagedPages.h"
#include "imaging/DeskewTransform.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PagePatterns.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TiffPageReader.h"
#include "imaging/TiffPageWriter.h"
#include "support/StringHelpers.h"
#include "ui_DocListForm.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/pages/PageFileDeskew.h"
#include "workspace/widgets/PageDragFormat.h"
#include "workspace/widgets/PageStripModel.h"
#include "workspace/widgets/PageStripView.h"
#include "workspace/widgets/TDocListForm.h"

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
    for (int r = 0; r < 4; ++r) EXPECT_TRUE(pages().model().index(r).data(PageStripModel::LoadedRole).toBool()) << r;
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

// The viewers hold the right click, the strip the menu's rules: a right click
// in any viewer or in the page box opens the viewers' menu set for the page.
TEST_F(FormPagesTest, ARightClickInAViewerOrThePageBoxOpensTheViewerMenu) {
    clickNode("C1");
    auto& u = form->ui();
    QMenu* menu = form->menus().PopupMenu5;
    ASSERT_NE(menu, nullptr);
    for (QWidget* w : {u.ISB1->viewport(), u.ISB2->viewport(), static_cast<QWidget*>(u.Edit1)}) {
        u.PM501->setVisible(false);
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(w, &e);
        EXPECT_TRUE(e.isAccepted());
        EXPECT_TRUE(menu->isVisible()) << w->objectName().toStdString();
        EXPECT_TRUE(u.PM501->isVisible()) << "the menu's rules ran";
        menu->hide();
    }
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
    // A sentence per page naming it as the operator knows it, the reason on a line of its own.
    const std::string& text = prompts->messages[0];
    EXPECT_NE(text.find("\n影像檔D1000001/" + a(2) + "無法顯示\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n影像檔D1000001/" + a(3) + "無法顯示\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(root.string()), std::string::npos) << "no full path: " << text;
    EXPECT_FALSE(form->ui().Panel22->isVisible()) << "the busy panel is off";
    EXPECT_EQ(isb1File(), page("D1000001", a(1)));
}

std::string fileBytes(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

imaging::TTiffGraphic tiffPage(const fs::path& file, int page) {
    imaging::TTiffGraphic t;
    t.LoadPageFromFile(file, page);
    return t;
}

// The deskew of the marked pages treats every page of a file, rewrites a file
// only when a page changed, and then clears the case's check results.
TEST_F(FormPagesTest, DeskewOfMarkedPagesKeepsEveryPageOfAFile) {
    const fs::path attach = root / "C1" / "S_Attach";
    const fs::path multi = attach / "001.tif";
    const fs::path level = attach / "002.tif";
    // Pages of 850 pixels: each row ends in padding.
    const std::pair<double, bool> slants[] = {{2.5, true}, {0.0, false}, {-2.0, true}};
    fs::remove(multi);
    for (const auto& [degrees, skewed] : slants) {
        imaging::TTiffGraphic t;
        t.Assign(dokarscan::test::makeTextPage(850, 550, 100, degrees));
        t.AppendToFile(multi);
    }
    {
        imaging::TTiffGraphic t;
        t.Assign(dokarscan::test::makeTextPage(850, 550, 100, 0.0));
        t.SaveToFile(level);
    }
    control::writeListFile(attach / "Context.dat", {"001.tif", "002.tif"});
    const imaging::TTiffGraphic straightBefore = tiffPage(multi, 2);
    const std::string levelBytes = fileBytes(level);
    workspace::CheckRecord old;
    old.Reason = "舊的檢核結果";
    workspace::CheckResultFiles::AddCheckResult(root / "C1", old, true);

    clickNode("未歸類");
    ASSERT_EQ(pages().model().rowCount(), 2);
    clickThumb(0);
    clickThumb(1, Qt::ControlModifier);
    pages().PopupMenu6Popup();
    ASSERT_TRUE(form->ui().PM604->isVisible());
    prompts->messages.clear();
    form->ui().PM604->trigger();

    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages.front();
    std::ifstream in(multi, std::ios::binary);
    EXPECT_EQ(imaging::PageCountOfStream(in, multi), 3) << "no page lost";
    EXPECT_TRUE(workspace::SamePixels(tiffPage(multi, 2), straightBefore)) << "the level page is as it was";
    for (int p : {1, 3}) {
        imaging::TDeskewTransform measure;
        EXPECT_LT(std::abs(measure.FindSkewAngle(tiffPage(multi, p))), 0.6) << "page " << p << " levelled";
    }
    EXPECT_EQ(fileBytes(level), levelBytes) << "a file whose pages did not change is not written";
    EXPECT_EQ(workspace::CheckResultFiles::stateOf(root / "C1"), workspace::CheckResultFiles::State::None);
}

// Shows of a widget, each with the busy text of the moment.
class ShowRecorder : public QObject {
public:
    ShowRecorder(QWidget* w, const std::string& text) : text_(text) { w->installEventFilter(this); }
    std::vector<std::string> shown;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) shown.push_back(text_);
        return false;
    }

private:
    const std::string& text_;
};

// A long file of slanted and level pages: every page kept in its order with its
// annotation text, slanted ones levelled, level ones untouched, the file's mode
// kept, the busy panel up while the pages are worked and gone after; a file with
// a JPEG page beside others is refused with one sentence naming the page.
TEST_F(FormPagesTest, DeskewOfALongFileKeepsEveryPageInOrderUnderTheBusyPanel) {
    const fs::path attach = root / "C1" / "S_Attach";
    const fs::path multi = attach / "001.tif";
    const fs::path mixed = attach / "002.tif";
    constexpr int kPages = 30;
    const imaging::Page slanted = dokarscan::test::makeTextPage(850, 550, 100, 2.5);
    const imaging::Page level = dokarscan::test::makeTextPage(850, 550, 100, 0.0);
    auto writeFile = [&](const fs::path& file, int pages, bool jpegLast) {
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        imaging::TiffPageWriter writer(out);
        for (int k = 1; k <= pages; ++k) {
            imaging::TTiffGraphic t;
            t.Assign(k % 3 == 1 ? slanted : level);
            if (jpegLast && k == pages) {
                t.Assign(imaging::Page(100, 80, imaging::PixelFormat::Grey8));
                t.SetCompression(imaging::TTiffCompression::tcJpeg);
            }
            t.SetUserTag1("page " + std::to_string(k));
            writer.add(t);
        }
        writer.close();
    };
    writeFile(multi, kPages, false);
    writeFile(mixed, 3, true);
    fs::permissions(multi, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    control::writeListFile(attach / "Context.dat", {"001.tif", "002.tif"});
    const std::string mixedBytes = fileBytes(mixed);

    clickNode("未歸類");
    ASSERT_EQ(pages().model().rowCount(), 2);
    clickThumb(0);
    clickThumb(1, Qt::ControlModifier);
    prompts->messages.clear();
    ShowRecorder busy(form->ui().Panel22, form->state().busyText);
    form->ui().PM604->trigger();

    EXPECT_EQ(busy.shown, (Lines{"歪斜矯正中,請稍候"}));
    EXPECT_FALSE(form->ui().Panel22->isVisible());
    EXPECT_EQ(prompts->messages,
              (Lines{"影像檔S_Attach/002.tif歪斜矯正失敗\n檔案中有JPEG壓縮的頁面,整個檔案未做歪斜矯正"}));
    EXPECT_EQ(fileBytes(mixed), mixedBytes);
    EXPECT_EQ(fs::status(multi).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::ifstream in(multi, std::ios::binary);
    imaging::TiffPageReader reader(in);
    int k = 0;
    imaging::TDeskewTransform measure;
    for (imaging::TTiffGraphic t; reader.next(t); t = {}) {
        ++k;
        SCOPED_TRACE(k);
        EXPECT_EQ(t.GetUserTag1(), "page " + std::to_string(k));
        EXPECT_EQ(t.Compression(), imaging::TTiffCompression::tcCcittG4);
        if (k % 3 == 1)
            EXPECT_LT(std::abs(measure.FindSkewAngle(t)), 0.6) << "levelled";
        else
            EXPECT_TRUE(workspace::SamePixels(t, level)) << "as it was";
    }
    EXPECT_EQ(k, kPages) << "no page lost";
}

TEST(PageFileDeskewTest, PixelsAreComparedWithoutTheRowPadding) {
    imaging::Page a(13, 3, imaging::PixelFormat::Bw1);
    imaging::Page b = a;
    b.row(1)[1] ^= 0x03;  // bits beyond pixel 12: padding
    b.row(2)[3] = 0x5A;   // bytes beyond the row
    EXPECT_TRUE(workspace::SamePixels(a, b));
    b.setBlack(12, 0, true);
    EXPECT_FALSE(workspace::SamePixels(a, b));
}

TEST(PageFileDeskewTest, AFileWithAJpegPageBesideOthersIsRefusedUnchanged) {
    TempDir dir;
    const fs::path file = dir.path() / "mixed.tif";
    imaging::TTiffGraphic skewed;
    skewed.Assign(dokarscan::test::makeTextPage(850, 550, 100, 2.5));
    skewed.AppendToFile(file);
    imaging::TTiffGraphic grey;
    grey.Assign(imaging::Page(100, 80, imaging::PixelFormat::Grey8));
    grey.SetCompression(imaging::TTiffCompression::tcJpeg);
    grey.AppendToFile(file);
    const std::string before = fileBytes(file);
    EXPECT_THROW(workspace::DeskewPageFile(file), std::exception);
    EXPECT_EQ(fileBytes(file), before);
}

// After the only page of a document is deleted, the selection is shown again:
// the strip and the viewer no longer show the page.
TEST_F(FormPagesTest, DeletingTheOnlyPageOfADocumentShowsTheCaseAgain) {
    clickNode("未歸類");
    ASSERT_EQ(pages().model().rowCount(), 1);
    clickThumb(0);
    prompts->confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    prompts->messages.clear();
    form->ui().PM605->trigger();
    EXPECT_FALSE(fs::exists(root / "C1" / "S_Attach" / "001.tif"));
    EXPECT_EQ(pages().model().rowCount(), 3) << "the case's pages";
    for (const std::string& f : pages().strip().files()) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_NE(isb1File(), page("S_Attach", "001.tif"));
    EXPECT_EQ(prompts->messages, (Lines{"是否確定刪除??"}));
}

// Classifying a marked page by keyboard: a lone Enter in the dialog files
// nothing; after the move the document is shown as it now stands, so the strip
// lists exactly its pages and the viewer its first one.
TEST_F(FormPagesTest, ClassifyingAMarkedPageShowsTheDocumentAsItNowStands) {
    clickNode("Plain doc{D1000001}");
    ASSERT_EQ(pages().model().rowCount(), 3);
    clickThumb(0);
    ASSERT_EQ(isb1File(), page("D1000001", a(1)));
    prompts->messages.clear();
    bool openAfterLoneEnter = false;
    // The busy panel runs the event loop before the dialog opens: the keys
    // wait for the dialog.
    QTimer keys;
    keys.setInterval(10);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto* d = dynamic_cast<workspace::TDocListForm*>(QApplication::activeModalWidget());
        if (!d) return;
        keys.stop();
        QTest::keyClick(d->ui().Edit1, Qt::Key_Return);
        openAfterLoneEnter = d->isVisible();
        QTest::keyClicks(d->ui().Edit1, QString::fromStdString(kA2));
        QTest::keyClick(d->ui().Edit1, Qt::Key_Return);
        if (d->isVisible()) d->reject();
    });
    keys.start();
    form->ui().PM601->trigger();
    EXPECT_TRUE(openAfterLoneEnter);
    EXPECT_EQ(prompts->messages, Lines{"尚未選擇歸檔文件"});
    // The page keeps its folder under the new form, listed last, then grouped by form.
    const Lines listed = control::readListFile(root / "C1" / "D1000001" / "Context.dat");
    ASSERT_EQ(listed, (Lines{a(1), a(2), "003_" + kA2 + ".tif"}));
    EXPECT_EQ(barOf(root / "C1" / "D1000001" / listed[2]), 1);
    Lines shown;
    for (const std::string& f : pages().strip().files()) shown.push_back(fs::path(f).filename().string());
    EXPECT_EQ(shown, listed);
    // The viewer shows the document's first page again, never the moved one.
    EXPECT_EQ(isb1File(), page("D1000001", listed[0]));
    EXPECT_EQ(barOf(isb1File()), 2);
    ASSERT_NE(tree()->currentItem(), nullptr);
    EXPECT_TRUE(tree()->currentItem()->text(0).startsWith("Plain doc{D1000001}"));
}

// A thumbnail fits its cell whatever the page's shape.
TEST_F(FormPagesTest, ThumbnailsFitTheirCell) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{1, 3000}, {3000, 1}, {400, 560}, {2000, 2000}};
    for (const Case& c : cases) {
        const fs::path f = tmp.path() / "shape.tif";
        imaging::TTiffGraphic t;
        t.Assign(imaging::Page(c.width, c.height, imaging::PixelFormat::Bw1, 200, 200));
        t.SaveToFile(f);
        const QImage img = PageStripModel::thumbnailOf(f.string());
        ASSERT_FALSE(img.isNull());
        EXPECT_LE(img.width(), PageStripModel::kPictureWidth) << c.width << "x" << c.height;
        EXPECT_LE(img.height(), PageStripModel::kPictureHeight) << c.width << "x" << c.height;
        // The whole page, its shape kept, as large as the cell allows.
        const double scale = std::min(double(PageStripModel::kPictureWidth) / c.width,
                                      double(PageStripModel::kPictureHeight) / c.height);
        EXPECT_NEAR(img.width(), std::max(1.0, c.width * scale), 1.5) << c.width << "x" << c.height;
        EXPECT_NEAR(img.height(), std::max(1.0, c.height * scale), 1.5) << c.width << "x" << c.height;
    }
}

// A page of unequal resolutions keeps its shape on paper: an A4 fax page at
// 200 x 100 dpi (1654 x 1169 pixels) is a portrait thumbnail, black where the
// page is black (its top quarter), whatever its kind and however it is read.
TEST(PageStripThumbnails, UnequalResolutionsKeepThePagesShapeOnPaper) {
    TempDir dir;
    struct Case {
        const char* name;
        imaging::PixelFormat format;
        int width, height, dpiX, dpiY, pictureWidth, pictureHeight;
    };
    const Case cases[] = {
        {"fax.tif", imaging::PixelFormat::Bw1, 1654, 1169, 200, 100, 146, 206},
        {"fax_grey.jpg", imaging::PixelFormat::Grey8, 1654, 1169, 200, 100, 146, 206},
        {"small.tif", imaging::PixelFormat::Grey8, 100, 200, 100, 400, 146, 73},
        {"tall.tif", imaging::PixelFormat::Bw1, 1000, 4400, 200, 400, 112, 246},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        imaging::Page page(c.width, c.height, c.format, c.dpiX, c.dpiY);
        imaging::PixelColourSetter setter(page);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                setter.set(x, y, y < c.height / 4 ? imaging::Rgb{0, 0, 0} : imaging::Rgb{255, 255, 255});
        const fs::path file = dir / c.name;
        if (fs::path(c.name).extension() == ".jpg") {
            imaging::TJpegGraphic g;
            g.Assign(page);
            g.SaveToFile(file);
        } else {
            imaging::TTiffGraphic g;
            g.Assign(page);
            g.SaveToFile(file);
        }
        const QImage img = PageStripModel::thumbnailOf(file.string());
        ASSERT_EQ(img.size(), QSize(c.pictureWidth, c.pictureHeight));
        const int x = img.width() / 2;
        EXPECT_LT(qGray(img.pixel(x, img.height() / 8)), 64) << "the black top quarter";
        EXPECT_GT(qGray(img.pixel(x, img.height() / 2)), 192) << "white below it";
        EXPECT_LT(qGray(img.pixel(x, img.height() / 4 - 3)), 128) << "the black ends where it ends on paper";
        EXPECT_GT(qGray(img.pixel(x, img.height() / 4 + 3)), 128) << "the black ends where it ends on paper";
    }
}

// Mean difference of the colour channels of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// A JPEG page's thumbnail, read at reduced size, has the size of the one made
// from the whole page, whatever the file's name, and looks no further from the
// page than that one: the whole page's thumbnail samples only part of what each
// of its pixels covers, so both are measured against the page's true average.
// A page smaller than the cell is the same.
TEST(PageStripThumbnails, ReducedJpegPagesLookAsWhenReadWhole) {
    struct Case {
        const char* name;
        imaging::PixelFormat format;
        int width, height, dpi;
    };
    const Case cases[] = {
        {"a4_600.jpg", imaging::PixelFormat::Grey8, 4960, 7016, 600},
        {"001_A4_300.tif", imaging::PixelFormat::Rgb24, 2480, 3508, 300},
        {"odd_200.jpg", imaging::PixelFormat::Rgb24, 1701, 2203, 200},
        {"landscape_300.jpg", imaging::PixelFormat::Grey8, 3508, 1001, 300},
        {"tall_600.jpg", imaging::PixelFormat::Rgb24, 803, 7000, 600},
        {"tiny_600.jpg", imaging::PixelFormat::Grey8, 100, 60, 600},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const fs::path file = dir / c.name;
        imaging::TJpegGraphic jpeg;
        jpeg.Assign(tiledPage(c.format, c.width, c.height, c.dpi));
        jpeg.SaveToFile(file);
        const std::unique_ptr<imaging::FileGraphic> whole = imaging::LoadGraphicFile(file);
        SCOPED_TRACE(c.name);
        const QImage reduced = PageStripModel::thumbnailOf(file.string());
        imaging::Page page = *whole;
        const QImage reference = PageStripModel::pictureOf(page);
        ASSERT_FALSE(reference.isNull());
        ASSERT_EQ(reduced.size(), reference.size());
        if (c.width < PageStripModel::kPictureWidth) {
            EXPECT_EQ(reduced, reference);
        } else {
            imaging::ResizeImage(page, reference.width(), reference.height());
            const QImage truth = PageStripModel::pictureOf(page);
            EXPECT_LE(meanDifference(reduced, truth), meanDifference(reference, truth) + 3.0);
        }
    }
}

// The strip's pages are read side by side: each shows the picture it shows
// alone, and the pages that cannot be shown (a damaged strip, a missing file,
// no page at all) are told in the strip's order, every other one in place.
TEST(PageStripThumbnails, ADocumentMixingGoodAndBadPagesShowsEachInItsPlace) {
    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::string> reasons;  // per file; empty for a good page
    for (int i = 0; i < 14; ++i) {
        const fs::path file = dir / (support::ZeroPad(i + 1, 3) + "_page.tif");
        switch (i % 7) {
            case 2:
                reasons.push_back(damageInOperatorsWords(writeDamagedJpegTiff(file)));
                break;
            case 4:
                reasons.push_back("無法開啟檔案");  // never written
                break;
            case 6:
                std::ofstream(file, std::ios::binary) << "not a page";
                reasons.push_back("\n");
                break;
            default: {
                imaging::TTiffGraphic tiff;
                tiff.Assign(tiledPage(i % 2 ? imaging::PixelFormat::Rgb24 : imaging::PixelFormat::Grey8, 400 + 40 * i,
                                      560, 200));
                tiff.SetCompression(imaging::TTiffCompression::tcJpeg);
                tiff.SaveToFile(file);
                reasons.emplace_back();
            }
        }
        files.push_back(file.string());
    }
    PageStripModel model;
    const std::vector<std::string> errors = model.setPages(files);
    ASSERT_EQ(model.rowCount(), static_cast<int>(files.size()));
    std::size_t told = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const QImage shown = model.index(static_cast<int>(i)).data(Qt::DecorationRole).value<QImage>();
        if (reasons[i].empty()) {
            EXPECT_EQ(shown, PageStripModel::thumbnailOf(files[i]));
            continue;
        }
        EXPECT_TRUE(shown.isNull());
        ASSERT_LT(told, errors.size());
        const std::string name = fs::path(files[i]).filename().string();
        EXPECT_NE(errors[told].find(name + "無法顯示\n"), std::string::npos) << errors[told];
        EXPECT_NE(errors[told].find(reasons[i]), std::string::npos) << errors[told];
        // The page is named by its folder and name, never by the store's full path.
        EXPECT_EQ(errors[told].find(dir.path().string()), std::string::npos) << errors[told];
        EXPECT_EQ(errors[told].find("TIFFOpen"), std::string::npos) << errors[told];
        EXPECT_EQ(errors[told].find("damaged page"), std::string::npos) << errors[told];
        ++told;
    }
    EXPECT_EQ(told, errors.size());
}

// The strip shows its rows at once and each picture as it arrives, while the
// other pages are still being read.
TEST(PageStripThumbnails, EachPictureIsShownAsItArrives) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        const fs::path file = dir / (support::ZeroPad(i + 1, 3) + "_page.tif");
        imaging::TTiffGraphic tiff;
        tiff.Assign(tiledPage(imaging::PixelFormat::Grey8, 300 + 20 * i, 400, 200));
        tiff.SaveToFile(file);
        files.push_back(file.string());
    }
    PageStripModel model;
    std::vector<int> arrived;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& first, const QModelIndex& last) {
        EXPECT_EQ(first.row(), last.row());
        EXPECT_EQ(model.rowCount(), static_cast<int>(files.size()));
        EXPECT_TRUE(model.index(first.row()).data(PageStripModel::LoadedRole).toBool());
        arrived.push_back(first.row());
    });
    EXPECT_TRUE(model.setPages(files).empty());
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// The mouse entering the strip gives it the focus; only wheel notches of 120
// scroll it, 50 pixels each.
TEST_F(FormPagesTest, TheStripTakesTheFocusOnEntryAndScrollsByWheelNotches) {
    Lines names;
    for (int i = 1; i <= 12; ++i) {
        names.push_back(support::ZeroPad(i, 3) + "_" + kA1 + ".tif");
        writeBar(root / "C1" / "D1000001" / names.back(), i % 5 + 1);
    }
    control::writeListFile(root / "C1" / "D1000001" / "Context.dat", names);
    clickNode("C1");
    ASSERT_GT(pages().model().rowCount(), 6);
    QScrollBar* bar = view().verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(0);
    form->ui().TreeView1->setFocus();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), view().mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(&view(), &enter);
    EXPECT_TRUE(view().hasFocus());
    const struct {
        int delta;
        int expected;
    } steps[] = {{-120, 50}, {-120, 100}, {-40, 100}, {120, 50}, {240, 50}};
    for (const auto& s : steps) {
        QWheelEvent wheel(QPointF(20, 20), view().mapToGlobal(QPointF(20, 20)), {}, QPoint(0, s.delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view().viewport(), &wheel);
        EXPECT_EQ(bar->value(), s.expected) << "delta " << s.delta;
    }
}

}  // namespace
}  // namespace dokarscan::test
