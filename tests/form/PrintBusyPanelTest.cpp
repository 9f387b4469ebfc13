// The busy text of the print command on a real X server with a real window
// manager (Xvfb and openbox): it stays on while the print list is open and
// while the pages print, and is seen on the screen, not only set visible. The
// screen is saved at both moments (busy_panel_print_list.png and
// busy_panel_printing.png in the test's working folder) and read back.
#include <QImage>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <iostream>

#include "FakeServer.h"
#include "PagesFormFixture.h"
#include "form/FormPrint.h"
#include "testsupport/XServer.h"
#include "testsupport/XvfbApplication.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::test {
namespace {

// The X server, its window manager and the application for the whole program.
[[maybe_unused]] const auto* const kX = ::testing::AddGlobalTestEnvironment(new XvfbApplication(true));

// How much of the busy panel the screen shows: of its pixels that no other
// window covers, the share in its own background colour, and its dark (text)
// pixels. `covered` is where another window lies.
struct PanelSeen {
    double background = 0;
    int text = 0, uncovered = 0;
};
PanelSeen panelOnScreen(const QImage& screen, const QRect& panel, const QRect& covered) {
    PanelSeen seen;
    int yellow = 0;
    const QRect inner = panel.adjusted(3, 3, -3, -3);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (covered.contains(x, y) || !screen.rect().contains(x, y)) continue;
            ++seen.uncovered;
            const QRgb p = screen.pixel(x, y);
            if (std::abs(qRed(p) - 0xFF) <= 3 && std::abs(qGreen(p) - 0xFF) <= 3 && std::abs(qBlue(p) - 0xE1) <= 3)
                ++yellow;
            if (qGray(p) < 100) ++seen.text;
        }
    seen.background = seen.uncovered ? static_cast<double>(yellow) / seen.uncovered : 0;
    return seen;
}

class PrintBusyPanelTest : public PagesFormFixture {
protected:
    void SetUp() override {
        if (!XvfbApplication::server() || XvfbApplication::server()->display().empty() ||
            !XvfbApplication::server()->windowManagerReady())
            GTEST_FAIL() << "Xvfb with openbox did not start";
        PagesFormFixture::SetUp();
        // While the pages are logged the control is still at work: the screen
        // is taken then, from outside the control's thread.
        server.handle("POST", "/service/dokarc/DOKARC06/printlog", [this](const fakeserver::RecordedRequest&) {
            const std::string cmd = "import -display " + XvfbApplication::server()->display() + " -window root '" +
                                    printingShot.string() + "' 2>/dev/null";
            shotTaken = std::system(cmd.c_str()) == 0;
            return fakeserver::Reply::text("0\r\n");
        });
        server.start();
        form->state().props.url = server.baseUrl() + "/";
        Lines names;
        for (int i = 1; i <= 3; ++i) names.push_back("00" + std::to_string(i) + "_" + kA1 + ".tif");
        makeDoc("D1000001", names);
        show();
        clickNode("C1");
    }

    fakeserver::FakeServer server;
    const fs::path listShot = fs::current_path() / "busy_panel_print_list.png";
    const fs::path printingShot = fs::current_path() / "busy_panel_printing.png";
    bool shotTaken = false;
};

TEST_F(PrintBusyPanelTest, TheBusyTextIsSeenWhileTheListIsOpenAndWhilePrinting) {
    QLabel* busy = form->ui().Panel22;
    QRect panelOnList, dialogRect;
    bool listSeen = false, busyOnList = false;
    auto& p = form->print();
    p.ExecPrintDialog = [&](workspace::TPrintForm& dialog) {
        QTimer poll;
        poll.setInterval(50);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog.isActiveWindow()) return;
            poll.stop();
            // Let the window manager place and the windows paint.
            QTimer::singleShot(500, &dialog, [&] {
                const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
                screen.save(QString::fromStdString(listShot.string()));
                panelOnList = QRect(busy->mapToGlobal(QPoint(0, 0)), busy->size());
                busyOnList = busy->isVisible();
                dialogRect = dialog.frameGeometry();
                listSeen = true;
                dialog.accept();
            });
        });
        poll.start();
        return dialog.exec() == QDialog::Accepted;
    };
    const fs::path pdf = tmp.path() / "out.pdf";
    bool busyWhileChoosing = false;
    p.ChoosePrinter = [&](QPrinter& printer) {
        busyWhileChoosing = busy->isVisible();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    EXPECT_EQ(p.PrtLbClick(), 3);
    ASSERT_TRUE(listSeen) << "the print list never showed";
    EXPECT_TRUE(busyOnList) << "the busy text went while the print list was open";
    EXPECT_TRUE(busyWhileChoosing);
    EXPECT_FALSE(busy->isVisible()) << "the busy text goes when the command ends";
    std::cout << "[  SHOT    ] " << listShot.string() << "\n[  SHOT    ] " << printingShot.string() << "\n";

    const PanelSeen onList = panelOnScreen(QImage(QString::fromStdString(listShot.string())), panelOnList, dialogRect);
    EXPECT_GT(onList.uncovered, 0) << "the print list covers the busy text";
    EXPECT_GT(onList.background, 0.5) << "the busy text is not on the screen beside the print list";
    EXPECT_GT(onList.text, 20) << "the busy panel shows no text beside the print list";

    ASSERT_TRUE(shotTaken) << "no screen taken while printing";
    const PanelSeen printing = panelOnScreen(QImage(QString::fromStdString(printingShot.string())), panelOnList, {});
    EXPECT_GT(printing.background, 0.5) << "the busy text is not on the screen while printing";
    EXPECT_GT(printing.text, 20) << "the busy panel shows no text while printing";
}

}  // namespace
}  // namespace dokarscan::test
