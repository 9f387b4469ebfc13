// The document-choice dialog on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/PromptService.h"
#include "testsupport/Patience.h"
#include "ui_DocListForm.h"
#include "workspace/widgets/TDocListForm.h"

namespace dokarscan::workspace::test {
namespace {

void ensureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "doclist_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Reads column 0 of each top-level row in display order, so a test sees which identifiers are
// listed after filtering or sorting has rebuilt the list.
std::vector<std::string> shownIds(TDocListForm& f) {
    std::vector<std::string> ids;
    for (int i = 0; i < f.ui().DocLV->topLevelItemCount(); ++i)
        ids.push_back(f.ui().DocLV->topLevelItem(i)->text(0).toStdString());
    return ids;
}

class DocListFormTest : public ::testing::Test {
protected:
    // Each row is an identifier and a description joined by "#@#". The offered order B2, A1, C3 is
    // sorted neither by identifier nor by description (beta, zeta, Alpha), so any sorting shows up
    // in the results.
    void SetUp() override {
        ensureApplication();
        form = std::make_unique<TDocListForm>(prompts);
        form->setRows({"B2#@#beta", "A1#@#zeta", "C3#@#Alpha"});
        form->show();
    }
    // Collects every message the form shows in messages, so a test can check that a refusal was
    // reported and how often.
    platform::ui::ScriptedPromptService prompts;
    std::unique_ptr<TDocListForm> form;
};

TEST_F(DocListFormTest, ShowsTheOfferedOrderUntilTheOperatorSortsOrTypes) {
    EXPECT_EQ(form->windowTitle().toStdString(), "歸類畫面");
    // Before any typing or sorting, the rows stay in the order setRows was given.
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"B2", "A1", "C3"}));
    // The index is typed in upper case and filters the whole row text.
    QTest::keyClicks(form->ui().Edit1, "a");
    EXPECT_EQ(form->ui().Edit1->text().toStdString(), "A");
    // The filter is matched against upper-case "A": A1 matches on its identifier and C3 on
    // "Alpha", while B2's "beta" holds only a lower-case a and drops out.
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"A1", "C3"}));
    form->ui().Edit1->clear();
    // After the filter is cleared, all three rows return sorted by identifier, not in the offered
    // order.
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"A1", "B2", "C3"}));
    // Clicking the description column sorts by it, twice the same way.
    form->ui().DocLV->header()->sectionClicked(1);
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"C3", "B2", "A1"}));
    form->ui().DocLV->header()->sectionClicked(1);
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"C3", "B2", "A1"}));
    EXPECT_EQ(form->sortColumn(), 1);
}

TEST_F(DocListFormTest, OkNeedsARowOrTheCustomDocumentBox) {
    // With the box shown but unticked and no row current, OK reports the message once and the
    // dialog stays open.
    form->setCheckBoxVisible(true);
    QTest::mouseClick(form->ui().OkBt, Qt::LeftButton);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"尚未選擇歸檔文件"});
    EXPECT_TRUE(form->isVisible());

    // In the offered order, row 1 is A1, so the choice carries that identifier and no custom
    // document.
    form->ui().DocLV->setCurrentItem(form->ui().DocLV->topLevelItem(1));
    QTest::mouseClick(form->ui().OkBt, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    DocChoice c = form->choice();
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.formId, "A1");
    EXPECT_FALSE(c.customDoc);
}

TEST_F(DocListFormTest, CustomDocumentTakesTheIndexTextAsItsName) {
    form->setCheckBoxVisible(true);
    form->ui().CheckBox1->setChecked(true);
    QTest::keyClicks(form->ui().Edit1, "my papers");
    QTest::mouseClick(form->ui().OkBt, Qt::LeftButton);
    // The streamed front() is evaluated only when the expectation fails, and then messages is not
    // empty.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    DocChoice c = form->choice();
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.customDoc);
    // The typed text is upper-cased as it is entered, so the custom name comes back as "MY PAPERS"
    // even though no row was chosen.
    EXPECT_EQ(c.customName, "MY PAPERS");
}

// Classifying by keyboard alone: the keys go to whatever has the focus.
TEST_F(DocListFormTest, KeyboardAloneChoosesARow) {
    // typed goes into the index box first. Each key in keys is then sent to whichever widget has
    // focus at that moment, so a Down that moves focus into the list sends the following keys to
    // the list.
    struct Case {
        const char* typed;
        std::vector<Qt::Key> keys;
        std::string chosen;  // empty: the dialog stays open with the message
    };
    // Tracing the case with three Downs on an empty index: B2, then A1, then C3 in the offered
    // order, and Return takes C3. With "A", A1 and C3 remain, so two Downs end on C3.
    const std::vector<Case> cases = {
        {"A1", {Qt::Key_Return}, "A1"},                             // the only row left
        {"A", {Qt::Key_Enter}, "A1"},                               // the first of two, by identifier
        {"A", {Qt::Key_Down, Qt::Key_Return}, "A1"},                // into the list: its first row
        {"A", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "C3"},  // then the next
        {"", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, "C3"},
        {"ZZ", {Qt::Key_Down, Qt::Key_Return}, ""},  // nothing listed
        {"", {Qt::Key_Return}, ""},                  // no index, no row: as OK with no row
        {"", {Qt::Key_Enter}, ""},
        {"", {Qt::Key_Down, Qt::Key_Return}, "B2"},  // into the list: its first row as offered
    };
    for (const Case& c : cases) {
        prompts.messages.clear();
        // A fresh dialog per case keeps the focus, filter and messages from one case out of the
        // next.
        TDocListForm dialog(prompts);
        dialog.setRows({"B2#@#beta", "A1#@#zeta", "C3#@#Alpha"});
        dialog.show();
        dialog.activateWindow();
        // Key events reach a focus widget only in an active window. Without this wait, focusWidget
        // could be null and the keys would be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, dokarscan::test::kPatienceMs));
        dialog.ui().Edit1->setFocus();
        QTest::keyClicks(dialog.ui().Edit1, c.typed);
        for (Qt::Key k : c.keys) {
            // Focus is looked up again before every key, because a Down can move it from the index
            // box into the list.
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr) << c.typed;
            QTest::keyClick(focus, k);
        }
        if (c.chosen.empty()) {
            EXPECT_TRUE(dialog.isVisible()) << c.typed;
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"尚未選擇歸檔文件"}) << c.typed;
            continue;
        }
        EXPECT_TRUE(prompts.messages.empty()) << c.typed;
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
        EXPECT_EQ(dialog.choice().formId, c.chosen) << c.typed << " with " << c.keys.size() << " keys";
    }
}

// With the custom document ticked, Enter keeps the typed name and takes no row.
TEST_F(DocListFormTest, EnterWithTheCustomDocumentTakesNoRow) {
    form->setCheckBoxVisible(true);
    form->ui().CheckBox1->setChecked(true);
    // "A" still lists two rows, but with the box ticked, Enter accepts the custom document and
    // leaves formId empty.
    QTest::keyClicks(form->ui().Edit1, "A");
    QTest::keyClick(form->ui().Edit1, Qt::Key_Return);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(form->choice().customDoc);
    EXPECT_EQ(form->choice().formId, "");
}

TEST_F(DocListFormTest, CancelGivesNoChoice) {
    // Cancelling leaves choice().ok false. No message is expected.
    QTest::mouseClick(form->ui().CancelBt, Qt::LeftButton);
    EXPECT_FALSE(form->choice().ok);
}

}  // namespace
}  // namespace dokarscan::workspace::test
