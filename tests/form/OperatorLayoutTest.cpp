// What the operator sees with the CJK font of the Linux build: nothing cut
// without a way to read it, nothing past the window's edge, the busy text legible.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>

#include "DemoScanFixture.h"
#include "platform/ui/QtPromptService.h"
#include "testsupport/QtApplication.h"
#include "ui_DocListForm.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/widgets/TDocListForm.h"

namespace dokarscan::test {
namespace {

// Screenshots are saved only when OPERATOR_LAYOUT_SHOTS names a folder; otherwise nothing is
// written.
void keepShot(QWidget* w, const std::string& name) {
    if (const char* dir = std::getenv("OPERATOR_LAYOUT_SHOTS"))
        w->grab().save(QString::fromStdString((std::filesystem::path(dir) / name).string()));
}

// The darkest grey of an image (0 black .. 255 white).
int darkest(const QImage& image) {
    // Starts at white, so an empty image reports 255.
    int least = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
    return least;
}

TEST(OperatorLayout, ClassifyDialogShowsWholeFormIdentifiers) {
    ensureApplication();
    platform::ui::ScriptedPromptService prompts;
    workspace::TDocListForm dialog(prompts);
    // Each row is the form id, then `#@#`, then its caption. The second id is made of W, a wide
    // Latin letter, to test the widest case.
    dialog.setRows({"10000001011112A#@#借款申請書第一頁", "WWWWWWWWWWWWWWW#@#寬字元的表單"});
    dialog.show();
    QTreeWidget* list = dialog.ui().DocLV;
    const QFontMetrics fm(list->font());
    for (const char* id : {"10000001011112A", "WWWWWWWWWWWWWWW"})
        EXPECT_GT(list->columnWidth(0), fm.horizontalAdvance(QString(id))) << id << " is cut";
    keepShot(&dialog, "classify.png");
}

// An input box is wide enough for its title, also when its prompt is short.
TEST(OperatorLayout, InputBoxTitlesAreNotCut) {
    ensureApplication();
    platform::ui::QtPromptService prompts;
    int width = 0, needed = 0;
    // The zero timeout fires once the modal input dialog's own event loop runs, because inputBox()
    // blocks until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        width = dialog->width();
        // For example, a title 160 px wide needs 160*3/2+120 = 360 px of dialog width.
        needed = QFontMetrics(dialog->font()).horizontalAdvance(dialog->windowTitle()) * 3 / 2 + 120;
        dialog->reject();
    });
    // The timer rejects the dialog, and the test expects the default text "X" to come back.
    EXPECT_EQ(prompts.inputBox("範本檔掃瞄輸入畫面", "文件編號", "X"), "X");
    // A value above 120 proves the callback found the dialog; if it had not, `needed` would stay 0
    // and the width check would pass without testing anything.
    EXPECT_GT(needed, 120);
    EXPECT_GE(width, needed);
}

TEST(OperatorLayout, TreeCaptionsCarryTheirWholeTextAsTip) {
    ensureApplication();
    DemoScanFixture demo;
    ASSERT_TRUE(demo.start().empty());
    demo.form->ui().NewScanBtn->click();
    QTreeWidget* tree = demo.form->ui().TreeView1;
    int items = 0;
    // Every caption in the tree, at any depth, must have a tooltip equal to its full text.
    for (QTreeWidgetItemIterator it(tree); *it; ++it, ++items) EXPECT_EQ((*it)->toolTip(0), (*it)->text(0));
    // Requiring more than one item keeps the loop from passing on an empty tree.
    EXPECT_GT(items, 1);
}

TEST(OperatorLayout, NarrowWindowKeepsThePageAreaInside) {
    ensureApplication();
    DemoScanFixture demo;
    ASSERT_TRUE(demo.start().empty());
    for (const int width : {1280, 1024, 900}) {
        demo.form->resize(width, 700);
        demo.form->show();
        // Processes pending events so the layout for the new width is applied before positions are
        // measured.
        QCoreApplication::processEvents();
        for (QWidget* w :
             {static_cast<QWidget*>(demo.form->ui().Panel9), static_cast<QWidget*>(demo.form->ui().imgp1)}) {
            // The widget's rectangle is mapped into form coordinates so its right edge can be
            // compared with the form's width.
            const QRect r(w->mapTo(demo.form.get(), QPoint(0, 0)), w->size());
            EXPECT_LE(r.right(), demo.form->width()) << w->objectName().toStdString() << " at width " << width;
        }
        keepShot(demo.form.get(), "form" + std::to_string(width) + ".png");
    }
}

TEST(OperatorLayout, BusyTextIsBlackOnTheDisabledWorkPanel) {
    ensureApplication();
    DemoScanFixture demo;
    ASSERT_TRUE(demo.start().empty());
    demo.form->resize(1024, 700);
    demo.form->show();
    demo.form->state().busyText = "資料載入中,請稍候";
    demo.form->ShowBusy(true, true);
    ASSERT_FALSE(demo.form->ui().Panel2->isEnabled());
    QLabel* busy = demo.form->ui().Panel22;
    // The grab is inset by 4 pixels on each side to leave out the label's border.
    const QImage text = busy->grab(busy->rect().adjusted(4, 4, -4, -4)).toImage();
    // The darkest pixel must be below 64, which is near black, so the text is not greyed out with
    // the disabled panel.
    EXPECT_LT(darkest(text), 64) << "the busy text is drawn grey";
    keepShot(demo.form.get(), "busy.png");
    // Turns the busy state off again so the form is left as it was.
    demo.form->ShowBusy(false, true);
}

}  // namespace
}  // namespace dokarscan::test
