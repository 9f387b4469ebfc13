// Messages raised while a dialog of the control is open, under a real X server
// with a real window manager: the stacking the manager decided is read back
// from the server, so a box that opened beneath its dialog is seen as such.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <iostream>

#include "platform/twain/qt/SourceProgress.h"
#include "platform/ui/QtPromptService.h"
#include "testsupport/QtApplication.h"
#include "testsupport/XServer.h"
#include "testsupport/XvfbApplication.h"
#include "ui_DocListForm.h"
#include "workspace/widgets/TDocListForm.h"
#include "workspace/widgets/TErrlistForm.h"
#include "workspace/widgets/TPatchDlg.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::test {
namespace {

// The X server, its window manager and the application for the whole program,
// named as the host names it.
class XEnvironment : public XvfbApplication {
public:
    XEnvironment() : XvfbApplication(true) {}
    void SetUp() override {
        XvfbApplication::SetUp();
        if (running()) QApplication::setApplicationDisplayName("dokarscan");
    }
};

[[maybe_unused]] const auto* const kX = ::testing::AddGlobalTestEnvironment(new XEnvironment);

// Runs the event loop until `done` holds; bounded, so a window that never
// shows fails the test instead of hanging it.
bool waitFor(const std::function<bool()>& done) { return waitWithEvents(done); }

int stackIndex(QWidget* w) {
    if (!w) return -1;
    const auto ids = XvfbApplication::server()->stacking();
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == static_cast<unsigned long>(w->winId())) return static_cast<int>(i);
    return -1;
}

std::string hexId(QWidget& w) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", static_cast<unsigned long>(w.winId()));
    return buf;
}

// What the window manager made of the box raised over a dialog.
struct Seen {
    int main = -1, dialog = -1, box = -1;  // places in the stack, bottom first
    bool boxIsModal = false;
    bool boxOwnedByDialog = false;
    std::string boxTransientFor;  // WM_TRANSIENT_FOR as the server holds it
    std::string dialogTitle;      // _NET_WM_NAME of the dialog
    std::string dialogId;         // the dialog's X window, as xprop prints it
    std::string boxTitle;         // _NET_WM_NAME of the box
    int boxWidth = 0, boxTitleWidth = 0;
};

// Shows `dialog` modally over `main`, lets `raise` open a prompt from inside
// it, and reads the stack back while the prompt is open.
Seen raiseOver(QWidget& main, QDialog& dialog, const std::function<void()>& raise) {
    Seen seen;
    QTimer::singleShot(0, [&] {
        if (!waitFor([&] { return stackIndex(&dialog) >= 0 && dialog.isActiveWindow(); })) {
            dialog.reject();
            return;
        }
        QTimer::singleShot(0, [&] {
            QWidget* box = nullptr;
            waitFor([&] {
                box = QApplication::activeModalWidget();
                return box && box != &dialog && stackIndex(box) >= 0 && stackIndex(box) != stackIndex(&dialog) &&
                       box->isActiveWindow();
            });
            seen.main = stackIndex(&main);
            seen.dialog = stackIndex(&dialog);
            seen.box = box && box != &dialog ? stackIndex(box) : -1;
            if (box && box != &dialog) {
                seen.boxIsModal = QApplication::activeModalWidget() == box;
                seen.boxOwnedByDialog = box->windowHandle()->transientParent() == dialog.windowHandle();
                seen.boxTransientFor = XvfbApplication::server()->property(box->winId(), "WM_TRANSIENT_FOR");
                seen.boxTitle = XvfbApplication::server()->property(box->winId(), "_NET_WM_NAME");
                seen.boxWidth = box->width();
                seen.boxTitleWidth = platform::ui::TitleFittingWidth(*box);
                if (auto* d = qobject_cast<QDialog*>(box)) d->done(QDialog::Rejected);
            }
            seen.dialogTitle = XvfbApplication::server()->property(dialog.winId(), "_NET_WM_NAME");
            seen.dialogId = hexId(dialog);
        });
        raise();
        dialog.reject();
    });
    dialog.exec();
    return seen;
}

TEST(WindowStack, APromptRaisedFromADialogOpensAboveItAndIsModalToIt) {
    ASSERT_NE(XvfbApplication::server(), nullptr);
    ASSERT_FALSE(XvfbApplication::server()->display().empty()) << "Xvfb did not start (scripts/deps installs it)";
    ASSERT_TRUE(XvfbApplication::server()->windowManagerReady()) << "openbox did not start (scripts/deps installs it)";

    QWidget main;  // the control's window
    main.resize(900, 600);
    main.show();
    ASSERT_TRUE(waitFor([&] { return stackIndex(&main) >= 0; }));
    platform::ui::QtPromptService prompts(&main);

    struct Case {
        std::string name;
        std::function<std::unique_ptr<QDialog>()> make;
        std::function<void(QDialog&)> raise;
        std::string title;
        std::string boxTitle = {};  // empty: the dialog's title
    };
    const std::vector<Case> cases = {
        {"classify: Enter with no row listed",
         [&] {
             auto d = std::make_unique<workspace::TDocListForm>(prompts, &main);
             d->setRows({"A1#@#zeta"});
             return std::unique_ptr<QDialog>(std::move(d));
         },
         [](QDialog& d) {
             auto& f = static_cast<workspace::TDocListForm&>(d);
             f.ui().Edit1->setText("ZZ");
             f.ui().OkBt->click();
         },
         "歸類畫面"},
        {"check result: a confirmation",
         [&] { return std::unique_ptr<QDialog>(std::make_unique<workspace::TErrlistForm>(prompts, &main)); },
         [&](QDialog&) { prompts.confirm("確定?"); }, "檢核失敗原因畫面"},
        {"print: a message", [&] { return std::unique_ptr<QDialog>(std::make_unique<workspace::TPrintForm>(&main)); },
         [&](QDialog&) { prompts.showMessage("尚未選擇欲列印文件"); }, "列印畫面"},
        {"check result: the template's question without an icon",
         [&] { return std::unique_ptr<QDialog>(std::make_unique<workspace::TErrlistForm>(prompts, &main)); },
         [&](QDialog&) { prompts.confirmWithoutIcon("是否上傳範本檔?"); }, "檢核失敗原因畫面"},
        {"scanner settings: an input box",
         [&] {
             return std::unique_ptr<QDialog>(std::make_unique<workspace::TPatchDlg>(
                 prompts, [](const workspace::ScanOptionValues& v) { return v; }, 200, &main));
         },
         [&](QDialog&) { prompts.inputBox("輸入其他文件名稱", "文件名稱", ""); }, "空白頁設定", "輸入其他文件名稱"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.make();
        const Seen seen = raiseOver(main, *dialog, [&] { c.raise(*dialog); });
        ASSERT_GE(seen.main, 0);
        ASSERT_GT(seen.dialog, seen.main) << "the dialog opens above the control's window";
        ASSERT_GE(seen.box, 0) << "no prompt was seen";
        EXPECT_GT(seen.box, seen.dialog) << "the prompt opened beneath the dialog";
        EXPECT_TRUE(seen.boxIsModal);
        EXPECT_TRUE(seen.boxOwnedByDialog);
        EXPECT_NE(seen.boxTransientFor.find(seen.dialogId), std::string::npos) << seen.boxTransientFor;
        // Its own caption reaches the window manager.
        EXPECT_NE(seen.dialogTitle.find("\"" + c.title + " \u2014 dokarscan\""), std::string::npos) << seen.dialogTitle;
        // A message box is titled after the dialog it belongs to (an input box
        // has its own caption), and is wide enough for its title to be read.
        const std::string boxTitle = c.boxTitle.empty() ? c.title : c.boxTitle;
        EXPECT_NE(seen.boxTitle.find("\"" + boxTitle + " \u2014 dokarscan\""), std::string::npos) << seen.boxTitle;
        EXPECT_GE(seen.boxWidth, seen.boxTitleWidth);
    }
}

// Without a dialog the prompt opens above the control's window.
TEST(WindowStack, APromptFromTheWindowOpensAboveIt) {
    ASSERT_NE(XvfbApplication::server(), nullptr);
    ASSERT_TRUE(XvfbApplication::server()->windowManagerReady());
    QWidget main;
    main.resize(900, 600);
    main.show();
    ASSERT_TRUE(waitFor([&] { return stackIndex(&main) >= 0 && main.isActiveWindow(); }));
    platform::ui::QtPromptService prompts(&main);
    int mainAt = -1, boxAt = -1;
    bool owned = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = nullptr;
        waitFor([&] {
            box = QApplication::activeModalWidget();
            return box && stackIndex(box) >= 0 && box->isActiveWindow();
        });
        mainAt = stackIndex(&main);
        boxAt = stackIndex(box);
        owned = box && box->windowHandle()->transientParent() == main.windowHandle();
        if (auto* d = qobject_cast<QDialog*>(box)) d->done(QDialog::Rejected);
    });
    prompts.showMessage("影像上傳完成。");
    EXPECT_GT(boxAt, mainAt);
    EXPECT_TRUE(owned);
}

// What the window manager shows of a prompt, read while it is open.
struct Caption {
    std::string shown;  // _NET_WM_NAME as xprop prints it
    int width = 0, fitting = 0;
    bool owned = false;
};

// Calls `open`, which opens a modal prompt over `main`, and reads it back from
// the server once the window manager has it. A prompt that never shows is
// closed after the patience, so the test fails instead of hanging.
Caption readModal(QWidget& main, const std::function<void()>& open) {
    Caption c;
    QTimer poll;
    poll.setInterval(20);
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        const bool late = std::chrono::steady_clock::now() - started > kPatience;
        if (!late && (!box || stackIndex(box) < 0 || !box->isActiveWindow())) return;
        poll.stop();
        if (box && !late) {
            c.shown = XvfbApplication::server()->property(box->winId(), "_NET_WM_NAME");
            c.width = box->width();
            c.fitting = platform::ui::TitleFittingWidth(*box);
            c.owned = box->windowHandle()->transientParent() == main.windowHandle();
        }
        if (auto* d = qobject_cast<QDialog*>(box)) d->done(QDialog::Rejected);
    });
    poll.start();
    open();
    return c;
}

// Every prompt's caption reaches the window manager whole: message boxes are
// titled after the window they belong to, input boxes and the source's windows
// carry their own caption, and each is wide enough for it.
TEST(WindowStack, CaptionsShowWholeAndNameTheirWindow) {
    ASSERT_NE(XvfbApplication::server(), nullptr);
    ASSERT_TRUE(XvfbApplication::server()->windowManagerReady());
    QWidget main;
    main.setWindowTitle("dokarscan-host");
    main.resize(900, 600);
    main.show();
    ASSERT_TRUE(waitFor([&] { return stackIndex(&main) >= 0 && main.isActiveWindow(); }));
    platform::ui::QtPromptService prompts(&main);
    struct Case {
        std::string name;
        std::function<void()> open;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"a message", [&] { prompts.showMessage("影像上傳完成。"); }, "dokarscan-host"},
        {"a question", [&] { prompts.confirm("是否確定刪除??"); }, "dokarscan-host"},
        {"the template's question", [&] { prompts.confirmWithoutIcon("是否上傳範本檔?"); }, "dokarscan-host"},
        {"the custom document's name",
         [&] {
             QString name;
             platform::ui::InputQuery(&main, "輸入其他文件名稱", "文件名稱", name);
         },
         "輸入其他文件名稱"},
        {"the scanner choice",
         [&] {
             QString chosen;
             platform::ui::ChooseItem(&main, "選擇掃瞄器", "掃瞄器:", {"v", "t"}, chosen);
         },
         "選擇掃瞄器"},
        {"the source's progress",
         [&] {
             platform::twain::SourceProgress progress(&main, "Virtual Scanner of a long name");
             progress.exec();
         },
         "掃瞄中 - Virtual Scanner of a long name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Caption seen = readModal(main, c.open);
        std::cout << c.name << ": " << seen.shown.substr(0, seen.shown.find_last_not_of('\n') + 1) << ", " << seen.width
                  << " pixels wide\n";
        EXPECT_NE(seen.shown.find("\"" + c.title + " \u2014 dokarscan\""), std::string::npos) << seen.shown;
        EXPECT_GE(seen.width, seen.fitting);
        EXPECT_TRUE(seen.owned);
    }
}

}  // namespace
}  // namespace dokarscan::test
