#pragma once

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <string>

#include "FakeServer.h"
#include "control/store/ListFile.h"
#include "form/TLN_DOKARScanX.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "testsupport/QtApplication.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {

// A small white JPEG page that the viewers and the thumbnail strip can show.
inline std::string jpegPageBytes() {
    static const std::string bytes = [] {
        QImage img(40, 60, QImage::Format_RGB32);
        img.fill(Qt::white);
        QByteArray b;
        QBuffer buffer(&b);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "JPEG");
        return b.toStdString();
    }();
    return bytes;
}

// The page `fileOnePage` files: a JPEG whose trailer tells it from the others.
inline std::string ownPageBytes() { return jpegPageBytes() + "own page"; }

// A control environment: private data and config folders, quick timers and a
// loopback server answering the start-up's reads with a small working set.
class ShellFixture {
public:
    ShellFixture() {
        ensureApplication();
        setenv("XDG_DATA_HOME", (dir / "share").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        support::LocalSettings ls;
        ls.dataRoot = dir / "data";
        support::LocalSettings::setCurrent(ls);
        form::TLN_DOKARScanX::setTiming({0, 1});
        std::filesystem::create_directories(ls.dataRoot);
        workParams = {"LOCAL_PATH!@!D:\\DokarScan\\", "SCAN_HINT!@!請於%s前送件", "CASE_IN_TIME!@!16:30:00"};
        server.handle("GET", "/Language.Lng", [this](const fakeserver::RecordedRequest&) { return languageReply; });
        server.handle("GET", "/service/dokarc/DOKARC01/servertimeforocx", [](const fakeserver::RecordedRequest&) {
            return fakeserver::Reply::text("0\r\n20240102030405\r\n");
        });
        server.handle("GET", "/service/dokarc/DOKARC01/serversampleforocx", [](const fakeserver::RecordedRequest&) {
            return fakeserver::Reply::text("0\r\n10000001011112A,10000005011112A\r\n");
        });
        server.handle("GET", "/service/dokarc/DOKARC01/tables", [this](const fakeserver::RecordedRequest& r) {
            const int mode = std::stoi(r.param("mode").value_or("0"));
            if (auto it = tableReplies.find(mode); it != tableReplies.end()) return it->second;
            std::string body = "0\r\n";
            if (mode == 6)
                for (const auto& row : workParams) body += "MTG01!@!" + row + "\r\n";
            return fakeserver::Reply::text(body);
        });
        // No case to fetch and no newer settings archives.
        server.handle("POST", "/service/dokarc/DOKARC02/ftps",
                      [](const fakeserver::RecordedRequest&) { return fakeserver::Reply::text("1\r\nnodata\r\n"); });
        server.handle("GET", "/service/dokarc/DOKARC01/settings",
                      [](const fakeserver::RecordedRequest&) { return fakeserver::Reply::text("nodata\r\n"); });
        server.start();
    }

    std::string url() const { return server.baseUrl() + "/"; }

    // A form with the usual properties of a page, before the start-up runs.
    std::unique_ptr<form::TLN_DOKARScanX> makeForm(const std::string& mode = "NSCAN") {
        auto form = std::make_unique<form::TLN_DOKARScanX>(prompts);
        form->Initialize();
        form->Timer1->stop();  // the tests run the start-up's tick themselves
        form->resize(1024, 700);
        put(*form, 0xE4, url());
        put(*form, 0xE5, "A123456789012345");
        put(*form, 0xE6, mode);
        put(*form, 0xE7, "MTG01");
        put(*form, 0xE9, "王小明");
        put(*form, 0xEA, "U01");
        put(*form, 0xEB, "data-secret");
        put(*form, 0xEC, "verify-secret");
        put(*form, 0xED, "JSESSIONID=cookie-secret");
        put(*form, 0xEE, "新案掃描");
        put(*form, 0xFE, "16");
        return form;
    }
    static void put(form::TLN_DOKARScanX& f, int32_t dispid, const std::string& v) { f.putProperty(dispid, v); }

    // Runs the start-up now (the timer's tick) and returns the messages shown.
    std::vector<std::string> runStartup(form::TLN_DOKARScanX& form) {
        prompts->messages.clear();
        form.Timer1Timer();
        return prompts->messages;
    }

    // Shows the form and runs its start-up, which must show no message.
    void showAndStart(form::TLN_DOKARScanX& form) {
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, dokarscan::test::kPatienceMs));
        const auto messages = runStartup(form);
        ASSERT_TRUE(messages.empty()) << messages.front();
    }

    // Files one page of form `formId` as the only document D1000001 of case
    // `caseNo`; returns the case's folder.
    static std::filesystem::path fileOnePage(form::TLN_DOKARScanX& form, const std::string& caseNo,
                                             const std::string& formId) {
        const std::filesystem::path caseDir = form.state().caseRoot / caseNo;
        std::filesystem::create_directories(caseDir / "D1000001");
        writeFileBytes(caseDir / "D1000001" / ("001_" + formId + ".jpg"), ownPageBytes());
        control::writeListFile(caseDir / "D1000001" / "Context.dat", {"001_" + formId + ".jpg"});
        control::writeListFile(caseDir / "CaseDocNo.dat", {"D1000001"});
        control::writeListFile(caseDir / "CaseDocNo_Copies.dat", {"1"});
        return caseDir;
    }

    TempDir dir;
    std::shared_ptr<platform::ui::ScriptedPromptService> prompts =
        std::make_shared<platform::ui::ScriptedPromptService>();
    fakeserver::FakeServer server;
    fakeserver::Reply languageReply = fakeserver::Reply::text(
        "\xEF\xBB\xBF[zh_tw]\r\nLN_DOKARScanX.Button3=設定值\r\nLN_DOKARScanX.ScanDuplexCB=雙面\r\n"
        "LN_DOKARScanX.AttFileGB=附件\r\nLN_DOKARScanX.AddCredit1RG=授信\r\nLN_DOKARScanX.AddCredit1RG_0=要\r\n"
        "LN_DOKARScanX.AddCredit1RG_1=不要\r\nLN_DOKARScanX.PageLV_0=序\r\nLN_DOKARScanX.PageLV_1=頁\r\n"
        "LN_DOKARScanX.PageLV_2=表單\r\nLN_DOKARScanX.PM101=移除\r\nLN_DOKARScanX.TransBtn=送出案件\r\n"
        "LN_DOKARScanX.ViewModeBtn=版面配置\r\nMessage.資料載入中,請稍候=Loading\r\n"
        "[en]\r\nLN_DOKARScanX.ScanDuplexCB=Duplex\r\n");
    std::map<int, fakeserver::Reply> tableReplies;
    std::vector<std::string> workParams;
};

}  // namespace dokarscan::test
