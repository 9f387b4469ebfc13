#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <fstream>
#include <functional>

#include "FormTestSupport.h"
#include "platform/ui/QtPromptService.h"
#include "services/UploadServices.h"
#include "support/HttpProxy.h"
#include "support/MessageLookup.h"
#include "support/TextCodec.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/pages/PageMenuRules.h"
#include "workspace/tree/TreeMenuRules.h"
#include "workspace/widgets/TDocListForm.h"
#include "workspace/widgets/TErrlistForm.h"
#include "workspace/widgets/TPatchDlg.h"
#include "workspace/widgets/TPrintForm.h"

using namespace dokarscan;
using form::TLN_DOKARScanX;

namespace {

// A loopback port that nothing listens on.
int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    ::close(fd);
    return bound ? ntohs(a.sin_port) : 1;
}

std::string readAll(const std::filesystem::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ShellStartup, FullStartUpReachesReady) {
    test::ShellFixture fx;
    auto form = fx.makeForm("NSCAN");
    const auto messages = fx.runStartup(*form);
    EXPECT_TRUE(messages.empty()) << messages.front();
    const auto& s = form->state();
    EXPECT_TRUE(s.infoLoaded);
    EXPECT_EQ(s.props.url, fx.url());
    EXPECT_EQ(s.serverDate, "20240102");
    EXPECT_EQ(s.serverTime, "030405");
    EXPECT_EQ(s.caseRoot, fx.dir / "data/DokarScan/Scantemp/MTG01/U01/NSCAN/");
    EXPECT_TRUE(std::filesystem::is_directory(s.caseRoot));
    EXPECT_TRUE(std::filesystem::is_directory(fx.dir / "data/DokarScan/OMRSITE"));
    EXPECT_TRUE(std::filesystem::is_directory(fx.dir / "data/DokarScan/Sample/MTG01"));
    EXPECT_EQ(s.workDir, fx.dir / "share/QTX/LN_DOKAR/");
    // The template list is read only in template mode.
    for (const auto& r : fx.server.requests()) EXPECT_EQ(r.path.find("serversampleforocx"), std::string::npos);

    auto& ui = form->ui();
    EXPECT_EQ(ui.StatusBar1_0->text().toStdString(), "Ver" + TLN_DOKARScanX::GetFileVersionText() + "(test)");
    EXPECT_EQ(ui.StatusBar1_1->text().toStdString(), "登入人員:王小明");
    EXPECT_TRUE(ui.Panel22->isHidden());
    EXPECT_TRUE(ui.Panel1->isEnabled());
    EXPECT_TRUE(ui.Panel2->isEnabled());
    EXPECT_FALSE(ui.Panel18->isHidden());
    EXPECT_FALSE(ui.AttFileGB->isHidden());
    EXPECT_EQ(ui.DenialTimeLb->text().toStdString(), "請於16:30:00前送件");
    EXPECT_FALSE(ui.DenialTimeLb->isHidden());
    // "Loading" is the language file's word for the busy text.
    EXPECT_EQ(s.busyText, "Loading");

    // The log is in the code page, as the other text files of the control.
    const auto log = support::TextCodec().decode(readAll(s.workDir / "DOKARCheck.log"));
    EXPECT_NE(log.find("OCX取表data結束"), std::string::npos);
    EXPECT_NE(log.find("OCX初始化結束"), std::string::npos);
    EXPECT_NE(log.find("  caseNo=  FUrl=" + fx.url() + ",FCaseID=A123456789012345,FMode=NSCAN,"), std::string::npos);
    for (const char* secret : {"data-secret", "verify-secret", "cookie-secret"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_NE(log.find("FData=<hidden, 11 chars>"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(s.workDir / "DOKARCheck.log").permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
    // The cookie lines went with the requests.
    EXPECT_EQ(fx.server.lastRequest()->header("Cookie"), "JSESSIONID=cookie-secret");
}

TEST(ShellStartup, TemplateModeReadsTheTemplateListAndShowsTheTemplateButton) {
    test::ShellFixture fx;
    auto form = fx.makeForm("samplescan");
    EXPECT_TRUE(fx.runStartup(*form).empty());
    EXPECT_TRUE(form->state().infoLoaded);
    EXPECT_EQ(form->state().sampleFormIdList, (std::vector<std::string>{"10000001011112A", "10000005011112A"}));
    auto& ui = form->ui();
    EXPECT_FALSE(ui.SampleScanBtn->isHidden());
    EXPECT_TRUE(ui.NewScanBtn->isHidden());
    EXPECT_TRUE(ui.TransBtn->isHidden());
    EXPECT_TRUE(ui.ScanDuplexCB->isHidden());
    EXPECT_EQ(ui.TreeView1->topLevelItemCount(), 0);  // no tree in template mode
}

TEST(ShellStartup, PageCaseModesStartFromAFreshCaseRoot) {
    test::ShellFixture fx;
    auto form = fx.makeForm("RSCAN");
    const auto root = fx.dir / "data/DokarScan/Scantemp/MTG01/U01/RSCAN/";
    std::filesystem::create_directories(root / "OLD0001");
    std::ofstream(root / "OLD0001/x.tif") << "x";
    EXPECT_TRUE(fx.runStartup(*form).empty());
    EXPECT_TRUE(form->state().infoLoaded);
    EXPECT_FALSE(std::filesystem::exists(root / "OLD0001"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "A123456789012345/Download"));
    EXPECT_TRUE(std::filesystem::is_empty(root / "A123456789012345/Download"));
    EXPECT_EQ(readAll(root / "CaseList.dat"), "A123456789012345\r\n");
}

TEST(ShellStartup, EachStopShowsOneMessageAndLeavesTheControlUnready) {
    struct Case {
        const char* name;
        std::function<void(test::ShellFixture&, TLN_DOKARScanX&)> arrange;
        std::string message;  // expected text; "*" prefix: the message starts with the rest
        bool panelsDisabled = false;
    };
    const Case cases[] = {
        {"empty url", [](auto&, auto& f) { f.putProperty(0xE4, ""); },
         "URL cannot be empty,please contact system administrator"},
        {"language 500", [](auto& fx, auto&) { fx.languageReply = fakeserver::Reply::text("oops", 500); },
         "*Language File error!!\n錯誤代碼:500,"},
        {"language refused",
         [](auto& fx, auto&) { fx.languageReply = fakeserver::Reply::text("1\r\nno language\r\n"); },
         "Language File error!!\n錯誤原因:no language"},
        {"language login expired",
         [](auto& fx, auto&) {
             fx.languageReply = fakeserver::Reply::text(
                 "<html><script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script></html>");
         },
         "Language File error!!\n錯誤原因:閒置過久或被登出,請重新登入"},
        {"language login page of full length",
         [](auto& fx, auto&) {
             fx.languageReply = fakeserver::Reply::text(
                 "<!DOCTYPE html>\r\n<html><head>" + std::string(2000, ' ') +
                 "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script></head></html>\r\n");
         },
         "Language File error!!\n錯誤原因:閒置過久或被登出,請重新登入"},
        {"language file beyond its bound",
         [](auto& fx, auto&) {
             fx.languageReply = fakeserver::Reply::text(std::string(support::kMaxLanguageFileBytes + 1, 'x'));
         },
         "Language File error!!\n錯誤代碼:-1,the reply is longer than " +
             std::to_string(support::kMaxLanguageFileBytes) + " bytes"},
        {"empty work_no", [](auto&, auto& f) { f.putProperty(0xE7, ""); }, "業務別不能為空白,請洽詢程式人員"},
        {"server time refused",
         [](auto& fx, auto&) {
             fx.server.handle("GET", "/service/dokarc/DOKARC01/servertimeforocx",
                              [](auto&) { return fakeserver::Reply::text("1\r\nclosed\r\n"); });
         },
         "取主機時間時,網路發生錯誤!!錯誤原因:closed"},
        {"form table fails", [](auto& fx, auto&) { fx.tableReplies[3] = fakeserver::Reply::text("Server Error", 503); },
         "*取表單資訊時,網路發生錯誤!!錯誤代碼:503,"},
        {"latest forms refused", [](auto& fx, auto&) { fx.tableReplies[7] = fakeserver::Reply::text("1\r\nbusy\r\n"); },
         "取最新版FORMID參數資訊時,網路發生錯誤!!錯誤原因:busy"},
        {"template list refused",
         [](auto& fx, auto& f) {
             f.putProperty(0xE6, "SAMPLESCAN");
             fx.server.handle("GET", "/service/dokarc/DOKARC01/serversampleforocx",
                              [](auto&) { return fakeserver::Reply::text("1\r\nno templates\r\n"); });
         },
         "取存在範本資訊時,網路發生錯誤!!錯誤原因:no templates"},
        {"documents refused", [](auto& fx, auto&) { fx.tableReplies[1] = fakeserver::Reply::text("1\r\nt1\r\n"); },
         "取文件資訊時,網路發生錯誤!!錯誤原因:t1"},
        {"dependencies refused", [](auto& fx, auto&) { fx.tableReplies[2] = fakeserver::Reply::text("1\r\nt2\r\n"); },
         "取相依互斥資訊時,網路發生錯誤!!錯誤原因:t2"},
        {"check rules refused", [](auto& fx, auto&) { fx.tableReplies[4] = fakeserver::Reply::text("1\r\nt4\r\n"); },
         "取檢核規則資訊時,網路發生錯誤!!錯誤原因:t4"},
        {"memo phrases login expired",
         [](auto& fx, auto&) {
             fx.tableReplies[5] = fakeserver::Reply::text(
                 "<html>\r\n<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>\r\n</html>\r\n");
         },
         "取常用片語資訊時,網路發生錯誤!!錯誤原因:閒置過久或被登出,請重新登入"},
        {"parameters refused", [](auto& fx, auto&) { fx.tableReplies[6] = fakeserver::Reply::text("1\r\nt6\r\n"); },
         "取系統參數資訊時,網路發生錯誤!!錯誤原因:t6"},
        {"parameter not a number", [](auto& fx, auto&) { fx.workParams.push_back("FILE_COMPRESSION!@!abc"); },
         "FILE_COMPRESSION: 'abc' is not a valid integer value"},
        {"no LOCAL_PATH", [](auto& fx, auto&) { fx.workParams = {"SCAN_DPI!@!300"}; }, "本機暫存路徑不得為空白", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellFixture fx;
        auto form = fx.makeForm("NSCAN");
        c.arrange(fx, *form);
        const auto messages = fx.runStartup(*form);
        ASSERT_EQ(messages.size(), 1u);
        if (c.message[0] == '*')
            EXPECT_EQ(messages[0].rfind(c.message.substr(1), 0), 0u) << messages[0];
        else
            EXPECT_EQ(messages[0], c.message);
        EXPECT_FALSE(form->state().infoLoaded);
        EXPECT_TRUE(form->ui().Panel22->isHidden());
        EXPECT_EQ(form->ui().Panel1->isEnabled(), !c.panelsDisabled);
        EXPECT_EQ(form->ui().Panel2->isEnabled(), !c.panelsDisabled);
        // A failed or refused language download never blanks the form's texts,
        // not even when the page writes `language` after the stop.
        EXPECT_EQ(form->ui().AttFileGB->title().isEmpty(), false);
        form->putProperty(0xEF, "zh_tw");
        EXPECT_EQ(form->ui().AttFileGB->title().isEmpty(), false);
    }
}

TEST(ShellStartup, AFailedCaseDownloadStopsWithTheCaseNumberAndReason) {
    struct Case {
        const char* name;
        std::function<void(test::ShellFixture&, fakeserver::UploadBackOffice&)> arrange;
        std::string reason;
        std::string lastBusyText;  // the busy panel's text when the start-up stopped
        std::string transferLog;   // part of Display1; empty when nothing went over FTP(S)
    };
    const std::vector<Case> cases = {
        {"transfer information refused",
         [](auto& fx, auto&) {
             fx.server.handle("POST", "/service/dokarc/DOKARC02/ftps",
                              [](auto&) { return fakeserver::Reply::text("1\r\ncase locked\r\n"); });
         },
         "case locked", "案件下載中,請稍候", ""},
        {"FTP host refuses the connection",
         [](auto& fx, auto& office) {
             office.sendOverFtp(fakeserver::UploadBackOffice::FtpTarget{"ftp", "127.0.0.1", closedLoopbackPort(),
                                                                        "scan", "pw", "cases", fx.dir.path()});
             fx.server.handle("POST", "/service/dokarc/DOKARC02/ftps", [&office](auto& r) { return office.ftps(r); });
         },
         "無法連上Ftp主機", "案件下載中(Ftp),請稍候", "Connecting to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakeserver::UploadBackOffice office;  // outlives the server that calls it
        test::ShellFixture fx;
        c.arrange(fx, office);
        auto form = fx.makeForm("DSCAN");
        const auto messages = fx.runStartup(*form);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("A123456789012345載入異動影像時,網路發生錯誤", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.reason), std::string::npos) << messages[0];
        EXPECT_FALSE(form->state().infoLoaded);
        EXPECT_TRUE(form->ui().Panel22->isHidden());
        const std::string busyText = form->ui().Panel22->text().toStdString();
        EXPECT_EQ(busyText.rfind(c.lastBusyText, 0), 0u) << busyText;
        const std::string display = form->ui().Display1->toPlainText().toStdString();
        if (c.transferLog.empty())
            EXPECT_TRUE(display.empty()) << display;
        else
            EXPECT_NE(display.find(c.transferLog), std::string::npos) << display;
    }
}

TEST(ShellStartup, EmptyUrlStopsBeforeTheWorkFolderExists) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->putProperty(0xE4, "");
    fx.runStartup(*form);
    EXPECT_FALSE(std::filesystem::exists(fx.dir / "share/QTX"));
    EXPECT_EQ(fx.server.requestCount(), 0u);
}

TEST(ShellStartup, AServerThatIsGoneEndsWithATransportMessage) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    fx.server.stop();
    const auto messages = fx.runStartup(*form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Language File error!!\n錯誤代碼:-1,", 0), 0u) << messages[0];
    EXPECT_FALSE(form->state().infoLoaded);
}

TEST(ShellStartup, AServerThatDoesNotAnswerEndsWithTheTimeOutMessage) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->state().session.client.socketTimeout = std::chrono::milliseconds(300);
    fx.server.handle("GET", "/service/dokarc/DOKARC01/servertimeforocx", [](auto&) {
        auto r = fakeserver::Reply::text("0\r\n20240102030405\r\n");
        r.delay = std::chrono::milliseconds(5000);
        return r;
    });
    const auto messages = fx.runStartup(*form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("取主機時間時,網路發生錯誤!!錯誤代碼:-1,", 0), 0u) << messages[0];
    EXPECT_FALSE(form->state().infoLoaded);
    EXPECT_TRUE(form->ui().Panel22->isHidden());
}

TEST(ShellStartup, EmptyCaseNumberLengthWarnsAndGoesOn) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->putProperty(0xFE, "");
    const auto messages = fx.runStartup(*form);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "案件編號長度限制不能為空白,請洽詢程式人員");
    EXPECT_TRUE(form->state().infoLoaded);
}

TEST(ShellStartup, BusyTextGrowsToSixDotsThenStartsAgain) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->state().busyText = "資料載入中,請稍候";
    form->ShowBusy(true, true);
    EXPECT_FALSE(form->ui().Panel1->isEnabled());
    std::vector<QString> seen;
    for (int i = 0; i < 8; ++i) {
        form->Timer2Timer();
        seen.push_back(form->ui().Panel22->text());
    }
    EXPECT_EQ(seen[0], "資料載入中,請稍候.");
    EXPECT_EQ(seen[5], "資料載入中,請稍候......");
    EXPECT_EQ(seen[6], "資料載入中,請稍候");
    EXPECT_EQ(seen[7], "資料載入中,請稍候.");
    form->ShowBusy(false, true);
    EXPECT_TRUE(form->ui().Panel22->isHidden());
    EXPECT_TRUE(form->ui().Panel1->isEnabled());
}

TEST(ShellLanguage, AppliedToTheFormByNameAndKind) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    ASSERT_TRUE(fx.runStartup(*form).empty());
    auto& ui = form->ui();
    EXPECT_EQ(ui.Button3->text(), "設定值");      // plain button: caption
    EXPECT_EQ(ui.ScanDuplexCB->text(), "雙面");   // check box
    EXPECT_EQ(ui.AttFileGB->title(), "附件");     // group box
    EXPECT_EQ(ui.AddCredit1RG->title(), "授信");  // radio group and its items
    EXPECT_EQ(ui.AddCredit1RG_0->text(), "要");
    EXPECT_EQ(ui.AddCredit1RG_1->text(), "不要");
    EXPECT_EQ(ui.PageLV->headerItem()->text(2), "表單");  // list-view columns
    EXPECT_EQ(ui.PM101->text(), "移除");                  // menu item with a key
    EXPECT_EQ(ui.PM102->text(), "修改案件編號");          // menu item without one keeps its text
    EXPECT_EQ(ui.TransBtn->toolTip(), "送出案件");        // bit button: hint only
    EXPECT_EQ(ui.TransBtn->text(), "傳送");
    EXPECT_EQ(ui.ViewModeBtn->toolTip(), "版面配置");  // menu speed button: hint
    EXPECT_EQ(ui.CB1->text(), "");                     // a missing key blanks a caption
    EXPECT_EQ(ui.SpeedButton19->text(), "1:1");        // other kinds stay
    EXPECT_EQ(support::MsgSection, "zh_tw");
    EXPECT_EQ(support::GetMsg("資料載入中,請稍候"), "Loading");
    // The mouse entering a bit button shows its hint at once.
    form->show();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(ui.TransBtn, &enter);
    EXPECT_EQ(QToolTip::text(), "送出案件");

    // Writing `language` switches the texts at once.
    form->putProperty(0xEF, "EN");
    EXPECT_EQ(ui.ScanDuplexCB->text(), "Duplex");
    EXPECT_EQ(ui.AttFileGB->title(), "");
    EXPECT_EQ(support::MsgSection, "en");
}

// Each dialog shows its own caption, whole, unless the language file names
// another: a file without the dialog's title does not blank it.
TEST(ShellLanguage, DialogsShowTheirCaptionWhole) {
    test::ShellFixture fx;
    fx.languageReply = fakeserver::Reply::text(
        "\xEF\xBB\xBF[zh_tw]\r\nPrintForm.FormTitle=列印選擇畫面\r\nDocListForm.FormTitle=\r\n");
    auto form = fx.makeForm();
    ASSERT_TRUE(fx.runStartup(*form).empty());
    platform::ui::ScriptedPromptService prompts;
    struct Case {
        std::unique_ptr<QWidget> dialog;
        std::string title;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<workspace::TDocListForm>(prompts, form.get()), "歸類畫面"});
    cases.push_back({std::make_unique<workspace::TErrlistForm>(prompts, form.get()), "檢核失敗原因畫面"});
    cases.push_back({std::make_unique<workspace::TPrintForm>(form.get()), "列印選擇畫面"});
    cases.push_back({std::make_unique<workspace::TPatchDlg>(
                         prompts, [](const workspace::ScanOptionValues& v) { return v; }, 200, form.get()),
                     "空白頁設定"});
    for (Case& c : cases) {
        form->ApplyLanguage(c.dialog.get());
        EXPECT_EQ(c.dialog->windowTitle().toStdString(), c.title);
        c.dialog->show();
        EXPECT_GE(c.dialog->width(), platform::ui::TitleFittingWidth(*c.dialog)) << c.title;
        c.dialog->hide();
    }
}

TEST(ShellLanguage, NoFileReplyKeepsTheCaptions) {
    test::ShellFixture fx;
    fx.languageReply = fakeserver::Reply::text("NO_FILE\r\n");
    auto form = fx.makeForm();
    EXPECT_TRUE(fx.runStartup(*form).empty());
    EXPECT_TRUE(form->state().infoLoaded);
    EXPECT_EQ(form->ui().AttFileGB->title(), "PDF檔");
    EXPECT_EQ(form->ui().CB1->text(), "掃瞄對話窗");
    EXPECT_FALSE(std::filesystem::exists(form->state().workDir / "Language.Lng"));
}

TEST(ShellLanguage, WritingLanguageBeforeTheStartUpChangesNothing) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->putProperty(0xEF, "zh-TW");
    EXPECT_EQ(form->state().props.language, "zh_tw");
    EXPECT_EQ(form->ui().CB1->text(), "掃瞄對話窗");
}

TEST(ShellProperties, LoanDocumentSwitchActsOnTheForm) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    auto& ui = form->ui();
    form->putProperty(0xF1, "y");
    EXPECT_FALSE(ui.AddCredit1RG->isEnabled());
    form->putProperty(0xF1, "Y");
    EXPECT_TRUE(ui.AddCredit1RG->isEnabled());
    ui.AddCredit1RG_0->setChecked(true);
    form->ResetAddCreditChoice();
    EXPECT_FALSE(ui.AddCredit1RG->isEnabled());
    EXPECT_FALSE(ui.AddCredit1RG_0->isChecked());
    EXPECT_FALSE(ui.AddCredit1RG_1->isChecked());
    form->putProperty(0xF1, "I");
    EXPECT_TRUE(ui.AddCredit1RG->isHidden());
    EXPECT_TRUE(ui.Panel5->isHidden());
}

TEST(ShellProperties, ProxySwitchOnlyTurnsOn) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->putProperty(0xF2, "y");
    EXPECT_TRUE(support::UseProxy);
    form->putProperty(0xF2, "N");
    EXPECT_TRUE(support::UseProxy);
}

TEST(ShellDiagnostics, StatusBarDoubleClickTogglesAndDumpsHideSecrets) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    form->show();
    ASSERT_TRUE(fx.runStartup(*form).empty());
    auto& ui = form->ui();
    QTest::mouseDClick(ui.StatusBar1_2, Qt::LeftButton);
    for (QWidget* w : {static_cast<QWidget*>(ui.Button3), static_cast<QWidget*>(ui.Button4),
                       static_cast<QWidget*>(ui.Memo1), static_cast<QWidget*>(ui.Display1)})
        EXPECT_FALSE(w->isHidden()) << w->objectName().toStdString();
    // The memo shows the last reply of the start-up.
    EXPECT_FALSE(form->state().replyMemo.empty());
    EXPECT_EQ(ui.Memo1->toPlainText(), QString::fromStdString(form->state().replyMemo).replace("\r\n", "\n"));

    fx.prompts->messages.clear();
    form->Button3Click();
    ASSERT_EQ(fx.prompts->messages.size(), 2u);
    const auto& first = fx.prompts->messages[0];
    EXPECT_EQ(first.rfind("FUrl=" + fx.url() + "\n\rFCaseID=A123456789012345\n\rFMode=NSCAN", 0), 0u);
    EXPECT_NE(first.find("FVerify=<hidden, 13 chars>"), std::string::npos);
    EXPECT_EQ(first.find("secret"), std::string::npos);
    EXPECT_EQ(fx.prompts->messages[1].rfind("FImgDPI=300\n\rFScanColor=0", 0), 0u);

    fx.prompts->messages.clear();
    form->Button4Click();
    ASSERT_EQ(fx.prompts->messages.size(), 12u);
    EXPECT_EQ(fx.prompts->messages[6].rfind("WORK_INF_List=WORK_NO,PARA_NO,PARA_CONTENT\nMTG01!@!LOCAL_PATH", 0), 0u);

    QTest::mouseDClick(ui.StatusBar1_2, Qt::LeftButton);
    for (QWidget* w : {static_cast<QWidget*>(ui.Button3), static_cast<QWidget*>(ui.Memo1)}) EXPECT_TRUE(w->isHidden());
}

// The menu items and panels the form reaches by name instead of through ui():
// renaming one in the form description still compiles, and the lookup then
// finds nothing. Each name the code looks up is there, in its own menu.
TEST(ShellForm, NamesTheFormLooksUpAtRunTimeExist) {
    test::ShellFixture fx;
    auto form = fx.makeForm();
    struct Menu {
        QMenu* menu;
        std::vector<const char*> items;  // the items the code finds by name
    };
    const form::FormMenus& m = form->menus();
    const std::vector<Menu> menus = {
        {m.PopupMenu1, {std::begin(workspace::kTreeMenuItems), std::end(workspace::kTreeMenuItems)}},
        {m.PopupMenu2, {}},
        {m.PopupMenu5, {std::begin(workspace::kViewerMenuItems), std::end(workspace::kViewerMenuItems)}},
        {m.PopupMenu6, {std::begin(workspace::kThumbMenuItems), std::end(workspace::kThumbMenuItems)}},
    };
    for (const Menu& entry : menus) {
        QMenu* menu = entry.menu;
        ASSERT_NE(menu, nullptr);
        const std::string menuName = menu->objectName().toStdString();
        EXPECT_FALSE(menu->actions().isEmpty()) << menuName;
        for (const char* name : entry.items) {
            auto* item = form->findChild<QAction*>(name);
            ASSERT_NE(item, nullptr) << name;
            EXPECT_TRUE(menu->actions().contains(item)) << name << " is not in " << menuName;
        }
    }
    // The layouts menu is the one the layout button opens.
    EXPECT_EQ(form->ui().ViewModeBtn->menu(), m.PopupMenu2);
    // A double click on the status bar is told by its panels' names.
    const auto panels = form->findChildren<QLabel*>(QRegularExpression("^StatusBar1_"));
    EXPECT_EQ(panels.size(), 5);
}
