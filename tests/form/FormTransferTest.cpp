// The transfer button of a started control, against the loopback back office:
// the case arrives, leaves the local store, and the operator sees the summary.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "FormTestSupport.h"
#include "control/store/ListFile.h"
#include "control/transfer/UploadFolder.h"
#include "form/FormTree.h"
#include "services/UploadServices.h"
#include "support/FtpTransfer.h"
#include "support/TextCodec.h"
#include "testsupport/VsftpdServer.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeWorkspace.h"

using namespace dokarscan;
using form::TLN_DOKARScanX;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The same number the fixture's makeForm gives the form as its case property, so a case filed
// under it is the page's own case.
const std::string kCase = "A123456789012345";  // the page's case
// The form id that the mode-3 table reply lists; fileCase names each page file "NNN_" plus this
// id.
const std::string kForm = "A0000001011112A";

// Records the dispid of every event the form fires; count tells how often one fired, for example
// OnClosePage.
class Sink : public form::FormEventSink {
public:
    void fireEvent(int32_t dispid, int16_t*) override { events.push_back(dispid); }
    int count(int32_t dispid) const { return static_cast<int>(std::count(events.begin(), events.end(), dispid)); }
    std::vector<int32_t> events;
};

// A started control whose server also takes cases.
class FormTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        // tableReplies, keyed by the request's mode parameter, replace the fixture's empty default
        // replies; these rows give the start-up document A0000001 and form kForm.
        fx.tableReplies[1] =
            fakeserver::Reply::text("0\r\nMTG01!@!A0000001!@!申請書!@!1!@!1112A!@!1!@!!@!!@!N!@!N\r\n");
        fx.tableReplies[3] = fakeserver::Reply::text("0\r\nMTG01!@!" + kForm +
                                                     "!@!A0000001!@!1112A!@!FA!@!申請書首頁!@!NSCAN,DSCAN!@!!@!1!@!!@!"
                                                     "!@!Y!@!1\r\n");
    }

    // Makes the form in `mode`, runs its start-up and opens the back office's
    // intake (after the start-up, whose case fetch finds nothing).
    void start(const std::string& mode) {
        form = fx.makeForm(mode);
        form->setEventSink(&sink);
        ASSERT_NO_FATAL_FAILURE(fx.showAndStart(*form));
        ASSERT_TRUE(form->state().infoLoaded);
        // The handlers hold a pointer to office, so the back office must outlive the form's
        // requests; both are fixture members.
        auto* o = &office;
        // They are registered only after the start-up, so the start-up's own ftps request still
        // gets the fixture's nodata reply.
        fx.server.handle("GET", "/service/dokarc/DOKARC05/isnew", [o](auto& r) { return o->isNew(r); });
        fx.server.handle("POST", "/service/dokarc/DOKARC02/ftps", [o](auto& r) { return o->ftps(r); });
        fx.server.handle("POST", "/service/dokarc/DOKARC02/caseupload", [o](auto& r) { return o->caseUpload(r); });
        // Clearing here leaves only the transfer's own requests for lastRequest and requestsTo.
        fx.server.clearRequests();
    }

    // Files a case of one document with two pages, as a scan leaves it, and
    // shows it in the tree.
    void fileCase(const std::string& caseNo) {
        const fs::path root = form->state().caseRoot;
        Lines cases = control::readListFile(root / "CaseList.dat");
        // Each case appears in CaseList.dat only once, so filing a case that is already listed (as
        // the DSCAN start-up leaves kCase) adds no duplicate.
        if (std::find(cases.begin(), cases.end(), caseNo) == cases.end()) cases.push_back(caseNo);
        control::writeListFile(root / "CaseList.dat", cases);
        const fs::path doc = root / caseNo / "A0000001";
        fs::create_directories(doc);
        const Lines pages = {"001_" + kForm + ".tif", "002_" + kForm + ".tif"};
        for (const auto& p : pages) dokarscan::test::writeFileBytes(doc / p, "page " + p);
        control::writeListFile(doc / "Context.dat", pages);
        control::writeListFile(root / caseNo / "CaseDocNo.dat", {"A0000001"});
        control::writeListFile(root / caseNo / "CaseDocNo_Copies.dat", {"1"});
        // The store is reread so the tree shows the newly filed case.
        form->RefreshCaseList();
    }

    workspace::DocTreeNode* caseNode(const std::string& c) {
        // Only the direct children of the workspace root are searched, which is the case level;
        // nullptr when the case is not shown.
        for (auto& n : form->tree().ws().tree.root()->children)
            if (n->caseNo == c) return n.get();
        return nullptr;
    }

    QTreeWidgetItem* treeRoot() const { return form->ui().TreeView1->topLevelItem(0); }
    bool listed(const std::string& caseNo) const {
        const Lines cases = control::readListFile(form->state().caseRoot / "CaseList.dat");
        return std::find(cases.begin(), cases.end(), caseNo) != cases.end();
    }
    // Counts recorded requests whose path is exactly that service under /service/dokarc/.
    size_t requestsTo(const std::string& service) const {
        const auto all = fx.server.requests();
        return std::count_if(all.begin(), all.end(),
                             [&](const auto& r) { return r.path == "/service/dokarc/" + service; });
    }
    std::string logText() const {
        // The log is decoded with TextCodec so its Chinese lines can be searched as std::string.
        return support::TextCodec().decode(dokarscan::test::readFileBytes(form->state().logFile));
    }

    dokarscan::test::ShellFixture fx;
    fakeserver::UploadBackOffice office;
    Sink sink;
    std::unique_ptr<TLN_DOKARScanX> form;
};

TEST_F(FormTransferTest, TheButtonSendsTheCaseDeletesItAndShowsTheSummary) {
    start("NSCAN");
    fileCase(kCase);
    ASSERT_EQ(treeRoot()->childCount(), 1);

    QTest::mouseClick(form->ui().TransBtn, Qt::LeftButton);

    // Exactly one message appears: the completion summary, which counts one successful case.
    EXPECT_EQ(fx.prompts->messages, Lines{"傳送完成\r\n成功件【1】件"});
    const auto received = office.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].caseNo, kCase);
    EXPECT_EQ(received[0].via, "http");
    // The page's data and cookies went with the case.
    const auto upload = fx.server.lastRequest();
    ASSERT_TRUE(upload.has_value());
    EXPECT_EQ(upload->path, "/service/dokarc/DOKARC02/caseupload");
    EXPECT_EQ(upload->param("verify"), "verify-secret");
    EXPECT_EQ(upload->param("form_id"), kForm);
    EXPECT_EQ(upload->header("Cookie"), "JSESSIONID=cookie-secret");
    const fs::path got = fx.dir / "received.zip";
    dokarscan::test::writeFileBytes(got, received[0].archive);
    const Lines entries = control::UploadFolder::archiveEntryNames(got);
    // Only the first two entries are compared: the pages come first in the archive, and any
    // entries after them are not checked.
    EXPECT_EQ(Lines(entries.begin(), entries.begin() + 2), (Lines{"001_" + kForm + ".tif", "002_" + kForm + ".tif"}));

    // Gone from the store and from the tree; the form is free again.
    EXPECT_FALSE(fs::exists(form->state().caseRoot / kCase));
    EXPECT_FALSE(listed(kCase));
    ASSERT_NE(treeRoot(), nullptr);
    EXPECT_EQ(treeRoot()->childCount(), 0);
    EXPECT_TRUE(form->ui().Panel22->isHidden());
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
    EXPECT_TRUE(form->ui().Panel2->isEnabled());
    // In NSCAN, sending the page's own case does not close the page; the DSCAN test expects the
    // opposite.
    EXPECT_EQ(sink.count(form::events::OnClosePage), 0);  // only a page's own case closes it
    EXPECT_NE(logText().find("  按下上傳"), std::string::npos);
    EXPECT_EQ(form->ui().Memo1->toPlainText().trimmed().toStdString(), "0");
}

TEST_F(FormTransferTest, ADamagedCaseIsMarkedInTheTreeAndTheOperatorCanDeleteIt) {
    start("NSCAN");
    const fs::path root = form->state().caseRoot;
    struct Damage {
        std::string name;
        std::string remove;   // under the damaged case's folder ("" the folder itself)
        std::string missing;  // what the message names
        bool marked;          // the case's folder is there to hold the record
    };
    const std::vector<Damage> damages = {
        {"a listed case without its folder", "", "的資料夾已不存在", false},
        {"a listed document folder missing", "A0000001", "的文件資料夾", true},
    };
    // Each iteration files three fresh cases, and the office's count keeps growing across
    // iterations, which is why `before` is taken per row.
    for (size_t i = 0; i < damages.size(); ++i) {
        const Damage& d = damages[i];
        SCOPED_TRACE(d.name);
        // The back office takes a case number once.
        const std::string row = std::to_string(i);
        // The row index as a suffix keeps the case numbers distinct between iterations, because
        // the back office accepts a case number only once.
        const std::string first = "B00000000000001" + row, damaged = "B00000000000002" + row,
                          last = "B00000000000003" + row;
        fileCase(first);
        fileCase(damaged);
        fileCase(last);
        // An empty remove deletes the whole case folder; "A0000001" deletes only the document
        // folder and leaves the case folder in place.
        fs::remove_all(root / damaged / d.remove);
        form->RefreshCaseList();
        fx.prompts->messages.clear();
        const size_t before = office.received().size();

        form->ui().TransBtn->click();

        ASSERT_EQ(fx.prompts->messages.size(), 1u);
        const std::string message = fx.prompts->messages[0];
        // rfind with position 0 is a starts-with check: the message opens by naming the damaged
        // case.
        EXPECT_EQ(message.rfind("案件(" + damaged + ")", 0), 0u) << message;
        EXPECT_NE(message.find(d.missing), std::string::npos) << message;
        // The run stops at the damaged case: the first case was sent and delisted, while the
        // damaged case and the one after it stay listed.
        ASSERT_EQ(office.received().size(), before + 1);
        EXPECT_EQ(office.received()[before].caseNo, first);
        EXPECT_FALSE(listed(first));
        EXPECT_TRUE(listed(damaged));
        EXPECT_TRUE(listed(last));
        EXPECT_TRUE(form->ui().Panel22->isHidden());
        EXPECT_TRUE(form->ui().Panel1->isEnabled());

        // The tree shows the case, marked where its folder can hold the reason.
        workspace::DocTreeNode* node = caseNode(damaged);
        ASSERT_NE(node, nullptr);
        // The failed-case image appears only when the case folder still exists to hold the failure
        // record; with the folder gone, the plain case image shows.
        EXPECT_EQ(node->image,
                  d.marked ? workspace::DocTreeBuilder::kCaseFailedImage : workspace::DocTreeBuilder::kCaseImage);
        auto& ws = form->tree().ws();
        ws.tree.select(node);
        // Selecting the node and then running the click handler is what shows or hides the case
        // help button.
        form->TreeView1Click();
        EXPECT_EQ(form->ui().CaseHelpBtn->isVisibleTo(form.get()), d.marked);

        // The tree's delete takes it away, damaged as it is; the rest then goes.
        fx.prompts->confirmAnswers = {platform::ui::PromptService::Answer::Yes};
        ws.menu().PM101Click();
        EXPECT_FALSE(listed(damaged));
        EXPECT_FALSE(fs::exists(root / damaged));
        EXPECT_EQ(caseNode(damaged), nullptr);
        fx.prompts->messages.clear();
        // With the damaged case gone, a second press sends the remaining case and reports one
        // success.
        form->ui().TransBtn->click();
        EXPECT_EQ(fx.prompts->messages, Lines{"傳送完成\r\n成功件【1】件"});
        ASSERT_EQ(office.received().size(), before + 2);
        EXPECT_EQ(office.received()[before + 1].caseNo, last);
        EXPECT_FALSE(listed(last));
    }
}

TEST_F(FormTransferTest, ThePagesOwnCaseSentInModeDscanClosesThePage) {
    start("DSCAN");
    // The DSCAN start-up already listed the page's case; fileCase adds its files without listing
    // it a second time.
    ASSERT_TRUE(listed(kCase));  // the start-up made the page's case
    fileCase(kCase);

    form->ui().TransBtn->click();

    EXPECT_EQ(fx.prompts->messages, Lines{kCase + "影像上傳完成。此案已進入下一流程"});
    ASSERT_EQ(office.received().size(), 1u);
    EXPECT_FALSE(listed(kCase));
    // In DSCAN, sending the page's own case fires OnClosePage exactly once and shows a
    // case-specific message instead of the summary.
    EXPECT_EQ(sink.count(form::events::OnClosePage), 1);
}

TEST_F(FormTransferTest, ACaseTheServerRefusesStaysWithTheReason) {
    start("NSCAN");
    fileCase(kCase);
    // Replaces the caseupload handler with a status-1 reply carrying a reason; the control shows
    // that reason followed by a full stop and keeps the case's files, listing and tree node.
    fx.server.handle("POST", "/service/dokarc/DOKARC02/caseupload",
                     [](auto&) { return fakeserver::Reply::text("1\r\n案件已鎖定\r\n"); });

    form->ui().TransBtn->click();

    EXPECT_EQ(fx.prompts->messages, Lines{"案件已鎖定。"});
    EXPECT_TRUE(fs::exists(form->state().caseRoot / kCase / "A0000001" / ("001_" + kForm + ".tif")));
    EXPECT_TRUE(listed(kCase));
    ASSERT_NE(treeRoot(), nullptr);
    EXPECT_EQ(treeRoot()->childCount(), 1);
    EXPECT_TRUE(form->ui().Panel22->isHidden());
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
}

TEST_F(FormTransferTest, OverFtpDisplay1ShowsTheSessionWithoutThePassword) {
    // The test is skipped, with the reason given, where no vsftpd can run.
    if (const std::string why = dokarscan::test::VsftpdServer::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
    dokarscan::test::VsftpdServer ftp({});
    ftp.start();
    const std::string password = "pw-SECRET-9";
    // The back office is set to have this case delivered over FTP to the local vsftpd, under the
    // folder "upload/img".
    office.sendOverFtp(fakeserver::UploadBackOffice::FtpTarget{
        "ftp", "127.0.0.1", ftp.port(), dokarscan::test::VsftpdServer::user(), password, "upload/img", ftp.root()});
    start("NSCAN");
    fileCase(kCase);

    form->ui().TransBtn->click();

    EXPECT_EQ(fx.prompts->messages, Lines{"傳送完成\r\n成功件【1】件"});
    ASSERT_EQ(office.received().size(), 1u);
    EXPECT_EQ(office.received()[0].via, "ftp");
    // The archive lands under the unit's folder (MTG01, the fixture's unit property) and is named
    // after the case.
    EXPECT_TRUE(fs::exists(ftp.root() / "upload/img/MTG01" / (kCase + ".zip")));
    EXPECT_FALSE(listed(kCase));
    const std::string shown = form->ui().Display1->toPlainText().toStdString();
    EXPECT_NE(shown.find("STOR"), std::string::npos) << shown;
    // Display1 shows the FTP session's commands, such as STOR, but never the password.
    EXPECT_EQ(shown.find(password), std::string::npos) << shown;
    // The FTP unit lets go of the run's log.
    EXPECT_EQ(support::FtpLogMemo, nullptr);
}

TEST_F(FormTransferTest, InModeFscanResultsOfAnEarlierRunDecideNothing) {
    start("FSCAN");
    const std::string forced = "B123456789012345";
    fileCase(kCase);
    fileCase(forced);
    // What earlier runs left where the check keeps its results: a failure and
    // a failure the operator ignored in the dialog without sending.
    fs::create_directories(form->state().caseRoot / kCase / "Upload");
    fs::create_directories(form->state().caseRoot / forced / "Upload");
    // A failure record from an earlier run, in the folder where the check keeps its results.
    dokarscan::test::writeFileBytes(form->state().caseRoot / kCase / "Upload" / "Checkerr.ini",
                                    "[OMRCount]\r\nCount=1\r\n[1]\r\nReason=old\r\n");
    // A marker from an earlier run; together with the failure record above, neither may decide
    // whether the cases go.
    dokarscan::test::writeFileBytes(form->state().caseRoot / forced / "Upload" / "OMRCheckOk.dat", "Y\r\n");
    form->RefreshCaseList();

    form->ui().TransBtn->click();

    // Both were checked anew, passed and went.
    EXPECT_EQ(fx.prompts->messages, Lines{"傳送完成\r\n成功件【2】件"});
    EXPECT_EQ(office.received().size(), 2u);
    EXPECT_FALSE(listed(kCase));
    EXPECT_FALSE(listed(forced));
    const std::string log = logText();
    // A "MainFormID=" log line for each case shows that the check ran again in this run.
    for (const std::string& c : {kCase, forced}) EXPECT_NE(log.find(c + " MainFormID="), std::string::npos) << c;
}

TEST_F(FormTransferTest, BeforeTheStartUpHasFinishedTheButtonRefuses) {
    // The start-up tick is never run, so the form's information stays unloaded.
    form = fx.makeForm("NSCAN");
    form->setEventSink(&sink);
    fx.server.clearRequests();

    form->ui().TransBtn->click();

    EXPECT_EQ(fx.prompts->messages, Lines{"資訊尚未下載完成,請稍候或重新進入"});
    // The refusal happens before any request, so none is recorded after the clear.
    EXPECT_EQ(fx.server.requestCount(), 0u);
    EXPECT_TRUE(form->ui().Panel22->isHidden());
}

TEST_F(FormTransferTest, AnUnclassifiedPageKeepsEveryCaseHome) {
    start("NSCAN");
    const fs::path attach = form->state().caseRoot / kCase / form->state().attachDir;
    fs::create_directories(attach);
    // A page in the case's attachment folder, listed in that folder's Context.dat, counts as
    // unclassified.
    dokarscan::test::writeFileBytes(attach / "001.tif", "page");
    control::writeListFile(attach / "Context.dat", {"001.tif"});
    fileCase(kCase);

    form->ui().TransBtn->click();

    EXPECT_EQ(fx.prompts->messages, Lines{"尚有未歸類文件,無法上傳"});
    // The refusal comes before the back office is asked anything: no isnew request is made and the
    // case stays listed.
    EXPECT_EQ(requestsTo("DOKARC05/isnew"), 0u);
    EXPECT_TRUE(listed(kCase));
}

}  // namespace
