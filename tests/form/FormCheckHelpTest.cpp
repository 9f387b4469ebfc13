// A form-setting rule fails a case in an "FSCAN" transfer against the
// loopback back office, whose settings archive carries the form's setting
// file; the operator opens the result dialog, ignores the failure and sends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "FormTestSupport.h"
#include "ServiceRegistry.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/ListFile.h"
#include "form/FormTree.h"
#include "imaging/TTiffGraphic.h"
#include "services/DownloadServices.h"
#include "services/UploadServices.h"
#include "support/IniFile.h"
#include "ui_ErrlistForm.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TErrlistForm.h"

using namespace dokarscan;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kCase = "A123456789012345";
const std::string kApply1 = "10000001011112A";  // anchor marks, 21.0 x 29.7 cm
const std::string kApply2 = "10000001021112A";
const std::string kId = "10000002011112A";  // no marks: regions from the page's corner
const std::string kIncome = "10000003011112A";

// A blank 200-dpi page; forms with anchor marks get three dots.
void writePage(const fs::path& file, bool dots) {
    imaging::Page page(1800, 2500, imaging::PixelFormat::Bw1, 200, 200);
    if (dots)
        for (auto [cx, cy] : {std::pair{100, 100}, std::pair{1700, 100}, std::pair{100, 2400}})
            for (int y = cy - 12; y <= cy + 12; ++y)
                for (int x = cx - 12; x <= cx + 12; ++x)
                    if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 144) page.setBlack(x, y, true);
    imaging::TTiffGraphic tiff;
    tiff.Assign(page);
    tiff.SaveToFile(file);
}

class FormCheckHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeserver::ServiceRegistry::installAll(fx.server, DOKARSCAN_FAKESERVER_DATA);
        // The identity copy must have its box ticked: a required item.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form><settype1><item coldesc=\"身分證正反面123456\">"
            "<opt pixel=\"100\" colxy=\"1,1,2,2\"/></item></settype1></form>\n";
        fakeserver::DownloadBackOffice::of(fx.server).putSettings(
            "3", fakeserver::DownloadBackOffice::zip({{"MTG01/" + kId + ".xml", xml}}), "20240101000000");
        fx.workParams.clear();
        form = fx.makeForm("FSCAN");
        ASSERT_NO_FATAL_FAILURE(fx.showAndStart(*form));
    }

    void fileCase(const std::vector<std::pair<std::string, Lines>>& docs) {
        const fs::path root = form->state().caseRoot;
        control::writeListFile(root / "CaseList.dat", {kCase});
        Lines docNos, copies;
        for (const auto& [doc, forms] : docs) {
            fs::create_directories(root / kCase / doc);
            Lines pages;
            for (const auto& f : forms) {
                pages.push_back(control::zeroPad(static_cast<long long>(pages.size()) + 1, 3) + "_" + f + ".tif");
                writePage(root / kCase / doc / pages.back(), f.rfind("10000001", 0) == 0);
            }
            control::writeListFile(root / kCase / doc / "Context.dat", pages);
            docNos.push_back(doc);
            copies.push_back("1");
        }
        control::writeListFile(root / kCase / "CaseDocNo.dat", docNos);
        control::writeListFile(root / kCase / "CaseDocNo_Copies.dat", copies);
    }

    // The operator selects the case and presses the question mark; `act` works the
    // modal dialog once it is up (it is closed afterwards if still open).
    void onCheckHelpDialog(const std::function<void(workspace::TErrlistForm&)>& act) {
        auto& ws = form->tree().ws();
        ws.tree.select(ws.tree.root()->children.front().get());
        form->TreeView1Click();
        ASSERT_TRUE(form->ui().CaseHelpBtn->isVisibleTo(form.get()));
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* errlist = dynamic_cast<workspace::TErrlistForm*>(QApplication::activeModalWidget());
            if (!errlist || !errlist->isVisible()) return;
            poll.stop();
            act(*errlist);
            if (errlist->isVisible()) errlist->reject();
        });
        poll.start();
        form->ui().CaseHelpBtn->click();
    }

    dokarscan::test::ShellFixture fx;
    std::unique_ptr<form::TLN_DOKARScanX> form;
};

TEST_F(FormCheckHelpTest, AnUntickedBoxFailsTheCaseAndTheOperatorIgnoresItAndSends) {
    fileCase({{"10000001", {kApply1, kApply2}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    form->RefreshCaseList();
    // The window lives while the case is checked: the busy panel names the
    // case being checked, and timers run.
    std::vector<std::string> busyTexts;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::string text = form->ui().Panel22->text().toStdString();
        if (form->ui().Panel22->isVisible() && (busyTexts.empty() || busyTexts.back() != text))
            busyTexts.push_back(text);
    });
    watch.start();
    form->ui().TransBtn->click();
    watch.stop();
    EXPECT_TRUE(std::any_of(busyTexts.begin(), busyTexts.end(), [&](const std::string& t) {
        return t.starts_with(kCase + " ") && t.find("檢核中") != std::string::npos;
    })) << ::testing::PrintToString(busyTexts);

    auto& office = fakeserver::UploadBackOffice::of(fx.server);
    EXPECT_TRUE(office.received().empty());
    const fs::path upload = form->state().caseRoot / kCase / "Upload";
    support::IniFile ini(upload / "Checkerr.ini");
    ASSERT_EQ(ini.readInteger("OMRCount", "Count", 0), 1);
    EXPECT_EQ(ini.readString("1", "Reason", ""), "身分證正反面 未勾選");
    EXPECT_EQ(ini.readString("1", "Site", ""), "1,1,2,2");
    EXPECT_EQ(ini.readString("1", "FileName", ""), (upload / ("003_" + kId + ".tif")).string());

    // The summary sends the operator to the question mark; its caption is the hint.
    // The operator opens the dialog, ignores and sends.
    Lines shownRows;
    onCheckHelpDialog([&](workspace::TErrlistForm& errlist) {
        EXPECT_EQ(form->ui().CaseHelpBtn->text().toStdString(), "?");
        EXPECT_FALSE(form->ui().CaseHelpBtn->toolTip().isEmpty());
        // The button sits right below the document tree.
        const QWidget* tree = form->ui().TreeView1;
        const QWidget* help = form->ui().CaseHelpBtn;
        EXPECT_EQ(help->parentWidget(), tree->parentWidget());
        EXPECT_GE(help->geometry().top(), tree->geometry().bottom());
        EXPECT_LT(help->geometry().top() - tree->geometry().bottom(), 20);
        auto& u = errlist.ui();
        // The demo's language file names no title for the dialog.
        EXPECT_EQ(errlist.windowTitle().toStdString(), "檢核失敗原因畫面");
        EXPECT_EQ(u.ErrListLV->headerItem()->text(1).toStdString(), "序號");
        for (int i = 0; i < u.ErrListLV->topLevelItemCount(); ++i)
            shownRows.push_back(u.ErrListLV->topLevelItem(i)->text(0).toStdString());
        errlist.Timer1Timer();
        EXPECT_EQ(u.DeleteBt->text().toStdString(), "忽略(&D)");
        u.DeleteBt->click();
        u.ImmediateBt->click();
    });

    EXPECT_EQ(shownRows, Lines{"身分證正反面 未勾選"});
    const auto received = office.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].caseNo, kCase);
    EXPECT_FALSE(fs::exists(form->state().caseRoot / kCase));
    EXPECT_FALSE(form->ui().CaseHelpBtn->isVisibleTo(form.get()));
    const Lines log = control::readListFile(form->state().logFile);  // in the code page
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.size() > 14 && l.substr(l.size() - 14) == "  立即送件";
    }));
}

TEST_F(FormCheckHelpTest, ACaseForcedInTheDialogButNotSentIsCheckedAgainByTheNextTransfer) {
    fileCase({{"10000001", {kApply1, kApply2}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    form->RefreshCaseList();
    form->ui().TransBtn->click();
    auto& office = fakeserver::UploadBackOffice::of(fx.server);
    ASSERT_TRUE(office.received().empty());
    const fs::path upload = form->state().caseRoot / kCase / "Upload";

    // The operator forces the case in the dialog and leaves without sending.
    onCheckHelpDialog([](workspace::TErrlistForm& errlist) {
        errlist.ui().EnforceBt->click();
        EXPECT_TRUE(errlist.ui().ImmediateBt->isEnabled());
        errlist.ui().ExitBt->click();
    });
    ASSERT_TRUE(fs::exists(upload / "OMRCheckOk.dat"));

    // A later transfer, after the tree was read again, checks the case anew.
    form->RefreshCaseList();
    fx.prompts->messages.clear();
    form->ui().TransBtn->click();

    EXPECT_EQ(
        fx.prompts->messages,
        Lines{"傳送完成\r\n成功件【0】件\r\n檢核失敗件【1】件，請先點選「案件編號」，再點選「問號」查看錯誤原因"});
    EXPECT_TRUE(office.received().empty());
    EXPECT_TRUE(fs::exists(form->state().caseRoot / kCase));
    EXPECT_FALSE(fs::exists(upload / "OMRCheckOk.dat"));
    support::IniFile ini(upload / "Checkerr.ini");
    EXPECT_EQ(ini.readInteger("OMRCount", "Count", 0), 1);
    EXPECT_EQ(ini.readString("1", "Del", ""), "0");
}

}  // namespace
