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

std::vector<std::string> shownIds(TDocListForm& f) {
    std::vector<std::string> ids;
    for (int i = 0; i < f.ui().DocLV->topLevelItemCount(); ++i)
        ids.push_back(f.ui().DocLV->topLevelItem(i)->text(0).toStdString());
    return ids;
}

class DocListFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApplication();
        form = std::make_unique<TDocListForm>(prompts);
        form->setRows({"B2#@#beta", "A1#@#zeta", "C3#@#Alpha"});
        form->show();
    }
    platform::ui::ScriptedPromptService prompts;
    std::unique_ptr<TDocListForm> form;
};

TEST_F(DocListFormTest, ShowsTheOfferedOrderUntilTheOperatorSortsOrTypes) {
    EXPECT_EQ(form->windowTitle().toStdString(), "歸類畫面");
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"B2", "A1", "C3"}));
    // The index is typed in upper case and filters the whole row text.
    QTest::keyClicks(form->ui().Edit1, "a");
    EXPECT_EQ(form->ui().Edit1->text().toStdString(), "A");
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"A1", "C3"}));
    form->ui().Edit1->clear();
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"A1", "B2", "C3"}));
    // Clicking the description column sorts by it, twice the same way.
    form->ui().DocLV->header()->sectionClicked(1);
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"C3", "B2", "A1"}));
    form->ui().DocLV->header()->sectionClicked(1);
    EXPECT_EQ(shownIds(*form), (std::vector<std::string>{"C3", "B2", "A1"}));
    EXPECT_EQ(form->sortColumn(), 1);
}

TEST_F(DocListFormTest, OkNeedsARowOrTheCustomDocumentBox) {
    form->setCheckBoxVisible(true);
    QTest::mouseClick(form->ui().OkBt, Qt::LeftButton);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"尚未選擇歸檔文件"});
    EXPECT_TRUE(form->isVisible());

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
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    DocChoice c = form->choice();
    EXPECT_TRUE(c.ok);
    EXPECT_TRUE(c.customDoc);
    EXPECT_EQ(c.customName, "MY PAPERS");
}

TEST_F(DocListFormTest, CancelGivesNoChoice) {
    QTest::mouseClick(form->ui().CancelBt, Qt::LeftButton);
    EXPECT_FALSE(form->choice().ok);
}

}  // namespace
}  // namespace dokarscan::workspace::test
