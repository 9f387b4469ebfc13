// The print label: five ticked pages printed into PDF files, one per job of
// two pages, read back with pdfinfo and pdftoppm; the print log reaches the
// server only after something printed.
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>

#include "FakeServer.h"
#include "PagesFormFixture.h"
#include "form/FormPrint.h"
#include "imaging/PagePatterns.h"
#include "ui_PrintForm.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::test {
namespace {

std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

int pdfPages(const fs::path& pdf) {
    const std::string info = run("pdfinfo '" + pdf.string() + "' 2>&1");
    const auto at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

class FormPrintTest : public PagesFormFixture {
protected:
    void SetUp() override {
        PagesFormFixture::SetUp();
        server.handle("POST", "/service/dokarc/DOKARC06/printlog",
                      [](const fakeserver::RecordedRequest&) { return fakeserver::Reply::text("0\r\n"); });
        server.start();
        form->state().props.url = server.baseUrl() + "/";
        form->state().props.data = "d1";
        form->state().props.verify = "v1";
        Lines names;
        for (int i = 1; i <= 5; ++i) names.push_back("00" + std::to_string(i) + "_" + kA1 + ".tif");
        makeDoc("D1000001", names);
        show();
        clickNode("C1");
        auto& p = form->print();
        p.ExecPrintDialog = [this](workspace::TPrintForm& dialog) {
            shownRows = dialog.ui().CheckListBox1->count();
            if (eraseTicks) dialog.EraseBtClick();
            return true;
        };
        p.ChoosePrinter = [this](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf.string()));
            return !cancelPrinter;
        };
    }
    int logsPosted() const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == "/service/dokarc/DOKARC06/printlog";
        return n;
    }

    fakeserver::FakeServer server;
    fs::path pdf = tmp.path() / "out.pdf";
    int shownRows = 0;
    bool eraseTicks = false, cancelPrinter = false;
};

TEST_F(FormPrintTest, FivePagesPrintInJobsOfTwoAndTheLogFollows) {
    EXPECT_EQ(form->print().PrtLbClick(), 5);
    EXPECT_EQ(shownRows, 5);
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfPages(tmp.path() / "out-2.pdf"), 2);
    EXPECT_EQ(pdfPages(tmp.path() / "out-3.pdf"), 1);
    EXPECT_FALSE(fs::exists(tmp.path() / "out-4.pdf"));
    EXPECT_NE(run("pdfinfo '" + pdf.string() + "'").find("影像列印"), std::string::npos) << "the job title";
    EXPECT_EQ(logsPosted(), 1);
    // Each job went into a file of its own: the operator is told which.
    EXPECT_EQ(prompts->messages.back(), "列印結果已存入下列檔案:\n" + pdf.string() + "\n" +
                                            (tmp.path() / "out-2.pdf").string() + "\n" +
                                            (tmp.path() / "out-3.pdf").string());

    // The printed page carries its own bar (page 3 has 30 of 560 rows black)
    // and the mark in its top-left corner.
    run("pdftoppm -r 50 -gray -f 1 -l 1 '" + (tmp.path() / "out-2.pdf").string() + "' '" + (tmp.path() / "p").string() +
        "'");
    fs::path pgm;
    for (const auto& e : fs::directory_iterator(tmp.path()))
        if (e.path().extension() == ".pgm") pgm = e.path();
    ASSERT_FALSE(pgm.empty());
    QImage img(QString::fromStdString(pgm.string()));
    ASSERT_FALSE(img.isNull());
    const int x = img.width() / 2;
    int top = 0;  // below the printer's margin
    while (top < img.height() && qGray(img.pixel(x, top)) > 64) ++top;
    EXPECT_LT(top, img.height() / 8) << "the bar at the top";
    EXPECT_GT(qGray(img.pixel(x, img.height() / 2)), 192) << "white below it";
    int bottom = top;
    while (bottom < img.height() && qGray(img.pixel(x, bottom)) <= 64) ++bottom;
    int left = 0;
    while (left < img.width() && qGray(img.pixel(left, top + 1)) > 64) ++left;
    const double scale = (bottom - top) / 30.0;  // printed pixels per page pixel
    ASSERT_GT(scale, 0.2);
    // The mark stands from (20, 20) on, 1.2 cm wide at the page's 100 dpi.
    const int y = top + static_cast<int>(100 * scale);
    EXPECT_LT(qGray(img.pixel(left + static_cast<int>(40 * scale), y)), 240) << "the mark";
    EXPECT_GT(qGray(img.pixel(left + static_cast<int>(200 * scale), y)), 240) << "no mark beside it";
}

TEST_F(FormPrintTest, NothingTickedOrACancelledPrinterPostsNoLog) {
    eraseTicks = true;
    EXPECT_EQ(form->print().PrtLbClick(), 0);
    EXPECT_EQ(prompts->messages.back(), "尚未選擇欲列印文件");
    eraseTicks = false;
    cancelPrinter = true;
    EXPECT_EQ(form->print().PrtLbClick(), 0);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(logsPosted(), 0);
}

// The printer dialog belongs to the control's window, so it opens above it.
TEST_F(FormPrintTest, ThePrinterDialogOpensOverTheControlsWindow) {
    form->print().ChoosePrinter = nullptr;  // the real dialog
    QWidget* owner = nullptr;
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        seen = true;
        owner = dialog->parentWidget();
        dialog->reject();
    });
    poll.start();
    EXPECT_EQ(form->print().PrtLbClick(), 0);
    ASSERT_TRUE(seen) << "no printer dialog came up";
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(owner->window(), form->window());
}

// The busy text stays on while the print list is open and while printing
// (the printer dialog included), and goes when the command ends.
TEST_F(FormPrintTest, TheBusyTextStaysOnWhileTheListIsOpenAndWhilePrinting) {
    QLabel* busy = form->ui().Panel22;
    bool during = false, dialogSeen = false, choosing = false;
    form->print().ExecPrintDialog = [&](workspace::TPrintForm& dialog) {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() != &dialog) return;
            poll.stop();
            dialogSeen = true;
            during = busy->isVisible();
            dialog.accept();
        });
        poll.start();
        return dialog.exec() == QDialog::Accepted;
    };
    form->print().ChoosePrinter = [&](QPrinter& printer) {
        choosing = busy->isVisible();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf.string()));
        return true;
    };
    EXPECT_EQ(form->print().PrtLbClick(), 5);
    ASSERT_TRUE(dialogSeen);
    EXPECT_TRUE(during) << "the busy text went while the print list was open";
    EXPECT_TRUE(choosing) << "the busy text went while printing";
    EXPECT_FALSE(busy->isVisible());
}

// A damaged page ends printing: what printed before it is logged, the job it
// was in leaves no part-written file, and the message names the case's page.
TEST_F(FormPrintTest, APageThatCannotBeReadEndsThePrintLogsWhatPrintedAndNamesTheCasePage) {
    for (const int spoilt : {3, 4}) {  // the first page of the second job, then its second
        SCOPED_TRACE(spoilt);
        for (const fs::path& f : {pdf, tmp.path() / "out-2.pdf"}) fs::remove(f);
        const int logsBefore = logsPosted();
        // The upload folder is rebuilt from the case, so the case's page is spoilt.
        const std::string name = "00" + std::to_string(spoilt) + "_" + kA1 + ".tif";
        Lines context = control::readListFile(root / "C1" / "D1000001" / "Context.dat");
        for (int i = 1; i <= 5; ++i) writeBar(root / "C1" / "D1000001" / context[static_cast<std::size_t>(i - 1)], i);
        std::ofstream(root / "C1" / "D1000001" / name, std::ios::trunc) << "not a page";
        prompts->messages.clear();
        EXPECT_EQ(form->print().PrtLbClick(), 2);
        ASSERT_EQ(prompts->messages.size(), 1u);
        // What went wrong in the operator's words, then libtiff's on a line of its own.
        const std::string head = "影像檔D1000001/" + name + "無法讀取,列印已停止,已列印2頁\n檔案不是可讀取的TIFF影像\n";
        EXPECT_EQ(prompts->messages[0].substr(0, head.size()), head);
        EXPECT_GT(prompts->messages[0].size(), head.size() + 3) << "libtiff's reason";
        EXPECT_EQ(prompts->messages[0].find("TIFFOpen"), std::string::npos);
        EXPECT_EQ(pdfPages(pdf), 2) << "the first job was printed";
        EXPECT_FALSE(fs::exists(tmp.path() / "out-2.pdf")) << "no part of the aborted job";
        EXPECT_EQ(logsPosted(), logsBefore + 1) << "what printed is logged";
    }
}

// Later jobs go to files of their own; a file of that name the operator has
// (out-2.pdf, out-4.pdf) is passed over, never replaced.
TEST_F(FormPrintTest, LaterJobsNeverReplaceTheOperatorsOwnFiles) {
    const fs::path mine2 = tmp.path() / "out-2.pdf", mine4 = tmp.path() / "out-4.pdf";
    writeFileBytes(mine2, "the operator's own");
    writeFileBytes(mine4, "kept too");
    EXPECT_EQ(form->print().PrtLbClick(), 5);
    EXPECT_EQ(readFileBytes(mine2), "the operator's own");
    EXPECT_EQ(readFileBytes(mine4), "kept too");
    EXPECT_EQ(pdfPages(pdf), 2);
    EXPECT_EQ(pdfPages(tmp.path() / "out-3.pdf"), 2);
    EXPECT_EQ(pdfPages(tmp.path() / "out-5.pdf"), 1);
    EXPECT_FALSE(fs::exists(tmp.path() / "out-6.pdf"));
    EXPECT_EQ(prompts->messages.back(), "列印結果已存入下列檔案:\n" + pdf.string() + "\n" +
                                            (tmp.path() / "out-3.pdf").string() + "\n" +
                                            (tmp.path() / "out-5.pdf").string());
}

// A PDF file that cannot be written is named as such; no page is blamed and
// nothing printed is logged.
TEST_F(FormPrintTest, AFileThatCannotTakeTheJobIsNamedNotAPage) {
    pdf = tmp.path() / "no-such-folder" / "out.pdf";
    prompts->messages.clear();
    EXPECT_EQ(form->print().PrtLbClick(), 0);
    EXPECT_EQ(prompts->messages, (Lines{"無法寫入PDF檔" + pdf.string() + ",列印已停止,已列印0頁"}));
    EXPECT_EQ(logsPosted(), 0);
    EXPECT_FALSE(fs::exists(pdf.parent_path()));
}

// A device that refuses the PDF's bytes: the print stops and says which file
// could not be written, a file that is not whole is not left behind, and only
// pages in whole files count as printed and are logged. Tried on a small tmpfs
// (a real full disk, where the process may mount one) and with the process's
// file size limit (the kernel refuses the writes, for any user).
TEST_F(FormPrintTest, AFullDeviceKeepsNoPartFileAndLogsOnlyWholeFiles) {
    // Pages of noise, so that each job's PDF is tens of KB.
    const Lines context = control::readListFile(root / "C1" / "D1000001" / "Context.dat");
    for (std::size_t i = 0; i < context.size(); ++i) {
        imaging::TTiffGraphic t;
        t.Assign(noisePage(imaging::PixelFormat::Bw1, 400, 560, static_cast<unsigned>(i + 1), 100, 100));
        t.SaveToFile(root / "C1" / "D1000001" / context[i]);
    }
    ASSERT_EQ(form->print().PrtLbClick(), 5);
    const auto firstJob = static_cast<long>(fs::file_size(pdf));
    ASSERT_GT(firstJob, 8192);

    struct Way {
        const char* name;
        bool tmpfs;
        int printed;  // pages in whole files
    };
    for (const Way& way : {Way{"tmpfs", true, 2}, Way{"file size limit", false, 0}}) {
        SCOPED_TRACE(way.name);
        const fs::path dir = tmp.path() / (way.tmpfs ? "tmpfs" : "limited");
        fs::create_directories(dir);
        // Room for the first job's file and a page more: the second job's cannot fit.
        const std::string options = "size=" + std::to_string((firstJob + 4095) / 4096 * 4096 + 4096);
        if (way.tmpfs && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            std::cout << "[  NOTE    ] no tmpfs of our own here (" << std::strerror(errno)
                      << "); the full device is tried through the file size limit only\n";
            continue;
        }
        pdf = dir / "out.pdf";
        const int logsBefore = logsPosted();
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // The limit holds from the print list on, once the upload folder is built.
        form->print().ExecPrintDialog = [&](workspace::TPrintForm&) {
            rlimit limited = saved;
            limited.rlim_cur = static_cast<rlim_t>(firstJob - 1);
            if (!way.tmpfs) setrlimit(RLIMIT_FSIZE, &limited);
            return true;
        };
        prompts->messages.clear();
        const int printed = form->print().PrtLbClick();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(printed, way.printed);
        const fs::path failed = way.printed == 0 ? pdf : dir / "out-2.pdf";
        EXPECT_EQ(prompts->messages, (Lines{"無法寫入PDF檔" + failed.string() + ",列印已停止,已列印" +
                                            std::to_string(way.printed) + "頁"}));
        Lines left;
        for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, way.printed == 0 ? Lines{} : Lines{"out.pdf"}) << "no file that is not whole is left";
        if (way.printed > 0) {
            EXPECT_EQ(pdfPages(pdf), 2);
        }
        EXPECT_EQ(logsPosted(), logsBefore + (way.printed > 0 ? 1 : 0)) << "only what printed whole is logged";
        if (way.tmpfs) ::umount2(dir.c_str(), MNT_DETACH);
    }
}

TEST_F(FormPrintTest, NoCaseSelectedIsSaidInTheOperatorsLanguage) {
    form->state().curCaseNo.clear();
    prompts->messages.clear();
    EXPECT_EQ(form->print().PrtLbClick(), 0);
    EXPECT_EQ(prompts->messages, (Lines{"尚未選擇案件,無法列印"}));
    EXPECT_EQ(shownRows, 0);
    EXPECT_FALSE(form->ui().Panel22->isVisible());
}

}  // namespace
}  // namespace dokarscan::test
