// Enter in the control's dialogs answers their first button (Yes, OK).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "platform/ui/QtPromptService.h"
#include "testsupport/QtApplication.h"
#include "ui_DocListForm.h"
#include "workspace/widgets/TDocListForm.h"

namespace dokarscan::test {
namespace {

// Presses Enter in the modal dialog once it is open, on the widget that has
// the focus (or on the dialog itself); `before` runs first.
void pressEnterInDialog(std::function<void(QWidget*)> before = {}) {
    QTimer::singleShot(0, [before] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        if (before) before(dialog);
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(target, &key);
        }
        // A dialog that Enter did not close is closed here, so the test ends.
        if (auto* d = qobject_cast<QDialog*>(dialog); d && d->isVisible()) d->reject();
    });
}

TEST(DefaultButton, EnterAnswersYesInAConfirmation) {
    ensureApplication();
    platform::ui::QtPromptService prompts;
    pressEnterInDialog();
    EXPECT_EQ(prompts.confirm("確定要重新編號?"), platform::ui::PromptService::Answer::Yes);
}

TEST(DefaultButton, AQuestionWithoutIconHasNoIconAndEnterAnswersYes) {
    ensureApplication();
    platform::ui::QtPromptService prompts;
    QMessageBox::Icon icon = QMessageBox::Question;
    pressEnterInDialog([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) icon = box->icon();
    });
    EXPECT_EQ(prompts.confirmWithoutIcon("X已有範本,是否取代?"), platform::ui::PromptService::Answer::Yes);
    EXPECT_EQ(icon, QMessageBox::NoIcon);
}

// The buttons of the message boxes speak the control's language.
TEST(DefaultButton, MessageBoxButtonsAreInTraditionalChinese) {
    ensureApplication();
    platform::ui::QtPromptService prompts;
    QString yes, cancel;
    pressEnterInDialog([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            yes = box->button(QMessageBox::Yes)->text();
            cancel = box->button(QMessageBox::Cancel)->text();
        }
    });
    prompts.confirm("確定要刪除?");
    EXPECT_TRUE(yes.startsWith(QString::fromUtf8("是"))) << yes.toStdString();
    EXPECT_TRUE(cancel.startsWith(QString::fromUtf8("取消"))) << cancel.toStdString();
}

TEST(DefaultButton, EnterConfirmsTheClassifyDialog) {
    ensureApplication();
    platform::ui::ScriptedPromptService prompts;
    // From the index box and from the list alike.
    for (const bool inList : {false, true}) {
        workspace::TDocListForm dialog(prompts);
        dialog.setRows({"10000001011112A#@#借款申請書第一頁", "10000002011112A#@#身分證影本"});
        pressEnterInDialog([&](QWidget*) {
            QTreeWidget* list = dialog.ui().DocLV;
            list->setCurrentItem(list->topLevelItem(1));
            (inList ? static_cast<QWidget*>(list) : dialog.ui().Edit1)->setFocus();
        });
        EXPECT_EQ(dialog.exec(), QDialog::Accepted) << (inList ? "in the list" : "in the index box");
        EXPECT_EQ(dialog.choice().formId, "10000002011112A");
    }
}

}  // namespace
}  // namespace dokarscan::test
