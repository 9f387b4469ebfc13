// The platform's printer dialog as an operator meets it, on an X server of the
// test's own with a window manager, keys and clicks sent by xdotool: a file
// name typed into the file box and one click on print prints there, and the
// next print offers that file again.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

#include "FakeServer.h"
#include "PagesFormFixture.h"
#include "form/FormPrint.h"
#include "testsupport/XServer.h"
#include "testsupport/XvfbApplication.h"
#include "ui_PrintForm.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::test {
namespace {

// The X server, its window manager and the application for the whole program.
[[maybe_unused]] const auto* const kX = ::testing::AddGlobalTestEnvironment(new XvfbApplication(true));

// Runs xdotool with `args` while the event loop runs; false when it did not end.
bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    const pid_t pid = XvfbApplication::server()->start(args);
    return pid > 0 && waitWithEvents([&] { return XServer::ended(pid); });
}

class PrintDialogTest : public PagesFormFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(XvfbApplication::server()->display().empty()) << "Xvfb did not start";
        ASSERT_TRUE(XvfbApplication::server()->windowManagerReady()) << "openbox did not come up";
        PagesFormFixture::SetUp();
        server.handle("POST", "/service/dokarc/DOKARC06/printlog",
                      [](const fakeserver::RecordedRequest&) { return fakeserver::Reply::text("0\r\n"); });
        server.start();
        form->state().props.url = server.baseUrl() + "/";
        makeDoc("D1000001", {"001_" + kA1 + ".tif", "002_" + kA1 + ".tif"});
        show();
        clickNode("C1");
        form->print().ExecPrintDialog = [](workspace::TPrintForm&) { return true; };
    }

    fakeserver::FakeServer server;
};

TEST_F(PrintDialogTest, ATypedFileTakesTheFirstClickAndIsOfferedAgain) {
    const fs::path mine = tmp.path() / "mine.pdf";
    // An earlier print whose name begins with the typed one.
    writeFileBytes(tmp.path() / "mine.pdf.bak", "an earlier print");
    int round = 0;
    QString offered;
    bool stillOpen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        auto* file = dialog ? dialog->findChild<QLineEdit*>("filename") : nullptr;
        if (!file || !dialog->isActiveWindow() || dialog->property("seen").toBool()) return;
        dialog->setProperty("seen", true);
        ++round;
        offered = file->text();
        if (round == 1) {
            if (auto* printers = dialog->findChild<QComboBox*>("printers"))
                printers->setCurrentIndex(printers->count() - 1);  // print to a file
            file->setFocus();
            file->selectAll();
            ASSERT_TRUE(xdotool({"type", "--delay", "40", mine.string()}));
        } else {
            fs::remove(mine);  // no question whether to replace it
        }
        QPushButton* print = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        const QPoint at = print->mapToGlobal(print->rect().center());
        ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y()), "click", "1"}));
        // One click prints: a dialog still open well after it is closed unprinted.
        QTimer::singleShot(5000, dialog, [&stillOpen, dialog] {
            stillOpen = true;
            dialog->reject();
        });
    });
    poll.start();

    EXPECT_EQ(form->print().PrtLbClick(), 2);
    EXPECT_FALSE(stillOpen) << "the first click on print did nothing";
    EXPECT_EQ(round, 1);
    EXPECT_TRUE(fs::exists(mine));

    EXPECT_EQ(form->print().PrtLbClick(), 2);
    EXPECT_EQ(round, 2);
    EXPECT_EQ(offered.toStdString(), mine.string());
    EXPECT_TRUE(fs::exists(mine));
}

}  // namespace
}  // namespace dokarscan::test
