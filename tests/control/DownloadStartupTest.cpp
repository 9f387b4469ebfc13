/*
 * Runs the control's whole start-up against the loopback back office and checks what lands in the
 * store: a server case fetched over HTTP or FTP(S) and restored into the per-mode case folder,
 * settings archives fetched once and then skipped, failed downloads stopping with one message, a
 * second control on the same data folder staying out, and damaged or hostile case lists refused
 * before any copy. Each test calls run(), which builds a ControlState, resets the recording window
 * and runs StartupSequence with ServerStartupServices. The assertions read back list files, the
 * recorded UI and the requests the fake server saw. A state still alive holds dataRootLock, so a
 * later run() in the same test is refused until that lock is reset.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "DownloadTestSupport.h"
#include "control/startup/ServerStartupServices.h"
#include "control/startup/StartupSequence.h"
#include "control/store/ListFile.h"
#include "control/store/ServerFileNames.h"
#include "support/FtpTransfer.h"

using namespace dokarscan;
using namespace dokarscan::control;
namespace fs = std::filesystem;
using fakeserver::Reply;
using Lines = std::vector<std::string>;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Sixteen characters long, matching the caseNoLen of 16 that run() sets.
const std::string kCase = "A123456789012345";

// The form's window as the start-up sees it: it remembers the messages, the
// busy state with each busy text shown, and the transfer log.
class RecordingUi : public StartupUi {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    std::string fileVersionText() const override { return "1.0.0"; }
    // A busy text is recorded only when busy turns on and a state is attached. It reads whatever
    // the sequence put into state->busyText just before, so busyTexts lists the stages in the
    // order they were shown.
    void setBusy(bool on) override {
        busy = on;
        if (on && state) busyTexts.push_back(state->busyText);
    }
    void layoutToolbarForMode(ScanMode) override {}
    void layoutOneViewer() override {}
    void setStatusPanel(int index, const std::string& text) override { panels[index] = text; }
    // An index that was never set reads as an empty string instead of adding an entry to the map.
    std::string statusPanel(int index) const override {
        auto it = panels.find(index);
        return it == panels.end() ? std::string() : it->second;
    }
    void showPrintLabel() override {}
    void applyScanDefaultsAndResetViewers() override {}
    void applyLanguage() override {}
    void disableWorkPanels() override {}
    void setDuplexCheck(bool) override {}
    void showScanHint(const std::string&) override {}
    void rebuildTree() override {}
    void selectFirstCase() override {}
    // Appends, so the log holds every batch the start-up sent, in order.
    void appendTransferLog(const std::vector<std::string>& lines) override {
        transferLog.insert(transferLog.end(), lines.begin(), lines.end());
    }

    // Not owned. It must be set before the sequence runs, or no busy texts are recorded.
    const ControlState* state = nullptr;
    std::vector<std::string> messages;
    bool busy = false;
    std::vector<std::string> busyTexts;
    std::vector<std::string> transferLog;
    std::map<int, std::string> panels;
};

class DownloadStartupTest : public test::DownloadServerTest {
protected:
    // The base fixture starts the server first. XDG_DATA_HOME is then redirected into this test's
    // own folder, with overwrite on. Settings types "3" and "2" get archives so that every
    // start-up's settings step has something to fetch. The failure test's messages tie "3" to the
    // check-position (OMR) settings and "2" to key-in.
    void SetUp() override {
        DownloadServerTest::SetUp();
        setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
        office().putSettings("3", fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "<omr/>"}}),
                             "20200101000000");
        office().putSettings("2", fakeserver::DownloadBackOffice::zip({{"keyin.xml", "<keyin/>"}}), "20200101000000");
    }

    // Runs a whole start-up of a control in `mode` for the page's case.
    ControlState run(const std::string& mode) {
        // These properties stand in for what the page hands the control. workNo and userUnit
        // decide the store path that caseRoot() rebuilds.
        ControlState s;
        auto& p = s.props;
        p.url = server_->baseUrl();
        p.caseId = kCase;
        p.mode = mode;
        p.workNo = "MTG01";
        p.userUnit = "U01";
        p.userName = "王小明";
        p.data = "page-data";
        p.verify = "page-verify";
        p.rewrite = "JSESSIONID=abc";
        p.isInWh = "Y";
        p.caseNoLen = 16;
        // A fresh window per run, so messages and busy texts from an earlier run in the same test
        // do not leak into the next check.
        ui = RecordingUi();
        ui.state = &s;
        StartupSequence(s, ui, services).run();
        return s;
    }
    // Store layout data/DokarScan/Scantemp/<workNo>/<userUnit>/<mode>, using the MTG01 and U01
    // that run() sets.
    fs::path caseRoot(const std::string& mode) const { return dir_ / "data/DokarScan/Scantemp/MTG01/U01" / mode; }
    Lines list(const fs::path& f) const { return readListFile(f); }

    // The busy texts from the case download on: the start-up's, then the road's.
    Lines busyTextsFromCaseDownload() const {
        // If the case download's first text never appeared, find returns end and the result is
        // empty, so the comparison fails visibly.
        const auto at = std::find(ui.busyTexts.begin(), ui.busyTexts.end(), "案件下載中,請稍候");
        return Lines(at, ui.busyTexts.end());
    }

    // The server's lists spread pages 001 to 004 over DocDir 10000001, 10000001, Attach, 10000003.
    // The restored store renumbers pages inside each folder: 10000001 gets 001_ and 002_, Attach
    // gets 001_10000002011112A, and 10000003 gets 001_. CaseDocNo {10000001, Attach, 10000003}
    // with copies {1, 1, 2} comes back as {10000001, 10000003} with {1, 2}.
    void expectFixtureCaseRestored(const ControlState& s, const std::string& mode) {
        // The streamed message is built only when the check fails, which here means messages is
        // not empty, so front() has an element.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_TRUE(s.infoLoaded);
        EXPECT_FALSE(ui.busy);
        const fs::path c = caseRoot(mode) / kCase;
        EXPECT_EQ(list(c / "CaseDocNo.dat"), (Lines{"10000001", "10000003"}));
        EXPECT_EQ(list(c / "CaseDocNo_Copies.dat"), (Lines{"1", "2"}));
        EXPECT_EQ(list(c / "10000001/Context.dat"), (Lines{"001_10000001011112A.tif", "002_10000001021112A.tif"}));
        EXPECT_EQ(list(c / "Attach/Context.dat"), Lines{"001_10000002011112A.tif"});
        EXPECT_EQ(test::readFileBytes(c / "10000003/001_10000003011112A.tif"), test::pageBytes("p4"));
        EXPECT_EQ(list(c / "AttContext.dat"), Lines{"%E5%90%88%E7%B4%84.pdf"});
        EXPECT_EQ(list(caseRoot(mode) / "CaseList.dat"), Lines{kCase});
        // Only ESCAN records an MD5 per page (four pages) and the form ids in page order, and
        // writes them to its log. The other modes leave both empty.
        if (mode == "ESCAN") {
            EXPECT_EQ(s.existImgList.size(), 4u);
            EXPECT_EQ(s.lastInitFormIdList,
                      (Lines{"10000001011112A", "10000001021112A", "10000002011112A", "10000003011112A"}));
            const std::string log = test::readFileBytes(s.logFile);
            EXPECT_THAT(log, HasSubstr("001_10000001011112A.tif,MD5=" + s.existImgList[0]));
            EXPECT_THAT(log, HasSubstr("  caseNo=  ExistImgList.text" + s.existImgList[0] + ","));
        } else {
            EXPECT_TRUE(s.existImgList.empty());
            EXPECT_TRUE(s.lastInitFormIdList.empty());
        }
    }

    RecordingUi ui;
    ServerStartupServices services;
};

// The archive carries the fixture pages plus one attachment. Both modes run against the same
// server case.
TEST_F(DownloadStartupTest, DscanAndEscanRestoreTheServersCaseOverHttp) {
    office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(test::fixtureCaseFiles(),
                                                                        {{"%E5%90%88%E7%B4%84.pdf", "%PDF"}}));
    for (const char* mode : {"DSCAN", "ESCAN"}) {
        SCOPED_TRACE(mode);
        const ControlState s = run(mode);
        expectFixtureCaseRestored(s, mode);
        const fs::path down = caseRoot(mode) / kCase / "Download";
        // Over HTTP the downloaded zip and the attachment stay in the case's Download folder.
        EXPECT_TRUE(fs::exists(down / (kCase + ".zip")));
        EXPECT_TRUE(fs::exists(down / "AttFile/%E5%90%88%E7%B4%84.pdf"));
        // The generic stage text comes first, then the HTTP-specific one. The HTTP path writes
        // nothing to the transfer log, unlike the FTP test below.
        EXPECT_EQ(busyTextsFromCaseDownload(), (Lines{"案件下載中,請稍候", "案件下載中(Http),請稍候"}));
        EXPECT_TRUE(ui.transferLog.empty());
    }
    const auto fetches = requestsTo("/service/dokarc/DOKARC04/case");
    // One case fetch per mode. It carries the page's data and verify values unchanged.
    ASSERT_EQ(fetches.size(), 2u);
    EXPECT_EQ(fetches[0].param("data"), "page-data");
    EXPECT_EQ(fetches[0].param("verify"), "page-verify");
}

// No putCase here, so the server has no file for the case. The start-up still loads without a
// message, records lastError, and leaves exactly these three entries in the case folder.
TEST_F(DownloadStartupTest, ACaseTheServerHasNoFileForStartsWithoutPages) {
    for (const char* mode : {"DSCAN", "ESCAN"}) {
        SCOPED_TRACE(mode);
        const ControlState s = run(mode);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
        EXPECT_TRUE(s.infoLoaded);
        EXPECT_EQ(s.lastError, "找不到影像");
        const fs::path c = caseRoot(mode) / kCase;
        EXPECT_EQ(test::treeOf(c), (Lines{"CaseDocNo_Copies.dat", "Context.dat", "Download"}));
        EXPECT_TRUE(s.existImgList.empty());
        EXPECT_TRUE(s.lastInitFormIdList.empty());
    }
}

TEST_F(DownloadStartupTest, SettingsArchivesAreFetchedOnceThenNotAgain) {
    ControlState first = run("NSCAN");
    ASSERT_TRUE(first.infoLoaded) << ui.messages.front();
    EXPECT_EQ(test::readFileBytes(first.omrSiteDir / "10000001011112A.xml"), "<omr/>");
    EXPECT_EQ(test::readFileBytes(first.keyinSiteDir / "keyin.xml"), "<keyin/>");
    // The first line of the OMR stamp file: 14 characters, whose first 8 equal the session clock's
    // server date.
    const std::string stamp = list(first.omrSiteDir / "LastDateTime.dat").at(0);
    EXPECT_EQ(stamp.size(), 14u);
    EXPECT_EQ(stamp.substr(0, 8), first.session.clock.serverDate());
    EXPECT_EQ(list(first.keyinSiteDir / "LastDateTime.dat").at(0).size(), 14u);

    // Cleared so that only the second start-up's requests are counted below.
    server_->clearRequests();
    first.dataRootLock.reset();  // the first control has closed
    const ControlState second = run("NSCAN");
    ASSERT_TRUE(second.infoLoaded) << ui.messages.front();
    const auto asked = requestsTo("/service/dokarc/DOKARC01/settings");
    // Both settings types are asked again, type 3 first. Its lastupdate is the stamp saved by the
    // first run, which lets the server answer that nothing changed.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].param("settype"), "3");
    EXPECT_EQ(asked[0].param("lastupdate"), stamp);
    EXPECT_EQ(asked[1].param("settype"), "2");
    // "nodata": the archives were not fetched again.
    EXPECT_FALSE(fs::exists(second.omrSiteDir / "OMRSet.zip"));
    EXPECT_FALSE(fs::exists(second.keyinSiteDir / "KeyinSet.zip"));
    // The stamp is unchanged and the file extracted by the first run is still there.
    EXPECT_EQ(list(second.omrSiteDir / "LastDateTime.dat").at(0), stamp);
    EXPECT_EQ(test::readFileBytes(second.omrSiteDir / "10000001011112A.xml"), "<omr/>");
}

// Each case breaks one reply while the others are arranged to succeed. Each failure must leave the
// control unloaded, not busy, and showing exactly its one message.
TEST_F(DownloadStartupTest, FailedDownloadsStopTheStartUp) {
    struct Case {
        const char* name;
        std::function<void(fakeserver::FakeServer&)> arrange;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"case refused",
         [](auto& t) { fakeserver::DownloadBackOffice::of(t).putCaseReply(kCase, Reply::text("1\r\n案件鎖定中\r\n")); },
         kCase + "載入異動影像時,網路發生錯誤錯誤原因:案件鎖定中。"},
        {"case server error",
         [](auto& t) { fakeserver::DownloadBackOffice::of(t).putCaseReply(kCase, Reply::text("x", 502)); },
         kCase + "載入異動影像時,網路發生錯誤錯誤代碼:502 Bad Gateway"},
        {"transfer information refused",
         [](auto& t) { t.script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("1\r\n權限不足\r\n")}); },
         kCase + "載入異動影像時,網路發生錯誤取案件下載資訊失敗,錯誤原因:權限不足"},
        {"OMR settings refused",
         [](auto& t) { fakeserver::DownloadBackOffice::of(t).putSettingsReply("3", Reply::text("1\r\n停用\r\n")); },
         "下載檢核定位檔案時,網路發生錯誤!!錯誤原因:停用"},
        {"key-in settings fail",
         [](auto& t) { fakeserver::DownloadBackOffice::of(t).putSettingsReply("2", Reply::text("x", 500)); },
         "下載登打定位檔案時,網路發生錯誤!!錯誤代碼:500,Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the baseline every iteration, because the previous case's arrange changed one
        // of these replies. Only c.arrange's change then differs between cases.
        office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(test::fixtureCaseFiles()));
        office().putSettingsReply("3", std::nullopt);
        office().putSettingsReply("2", std::nullopt);
        server_->script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("0\r\n\r\nN\r\n")});
        c.arrange(*server_);
        const ControlState s = run("DSCAN");
        EXPECT_FALSE(s.infoLoaded);
        EXPECT_EQ(ui.messages, std::vector<std::string>{c.message});
        EXPECT_FALSE(ui.busy);
    }
}

// Two controls on one data folder: the second says so and changes nothing in
// the store, not even the start-up's mending; once the first ends it starts.
TEST_F(DownloadStartupTest, ASecondControlOnTheSameDataFolderSaysSoAndStaysOut) {
    // The first control keeps its state, and so its data-folder lock, alive while the second one
    // starts.
    office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(test::fixtureCaseFiles()));
    ControlState first = run("DSCAN");
    ASSERT_TRUE(first.infoLoaded) << ui.messages.front();
    ASSERT_TRUE(first.dataRootLock);
    // A leftover temporary file is planted. The third run removes it, which shows that the
    // start-up's mending is exactly what the refused second run must not do.
    const fs::path leftover = caseRoot("DSCAN") / kCase / "CaseDocNo.dat.tmp-abcdef";
    test::writeFileBytes(leftover, "x");
    // Snapshot taken so the refused run can be shown to leave the case list byte for byte the
    // same.
    const std::string listed = test::readFileBytes(caseRoot("DSCAN") / "CaseList.dat");
    const ControlState second = run("DSCAN");
    EXPECT_FALSE(second.infoLoaded);
    EXPECT_FALSE(second.dataRootLock);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_THAT(ui.messages.front(), HasSubstr("Another control is using the data folder"));
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(fs::exists(leftover));
    EXPECT_EQ(test::readFileBytes(caseRoot("DSCAN") / "CaseList.dat"), listed);
    // Releasing the lock is what lets the third run proceed.
    first.dataRootLock.reset();
    const ControlState third = run("DSCAN");
    EXPECT_TRUE(third.infoLoaded) << ui.messages.front();
    EXPECT_FALSE(fs::exists(leftover));
}

// The third DocDir entry climbs out of the case folder. The refusal escapes run() as a
// DownloadRefused exception rather than a window message, and names the list and the 1-based line.
TEST_F(DownloadStartupTest, ACaseWithHostileListsIsRefusedAndNothingLeavesItsFolder) {
    auto files = test::fixtureCaseFiles();
    for (auto& f : files)
        if (f.name == "DocDir.dat")
            f.bytes = test::listBytes({"10000001", "10000001", "../../../../../evil", "10000003"});
    office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(files));
    try {
        run("ESCAN");
        ADD_FAILURE() << "not refused";
    } catch (const DownloadRefused& e) {
        EXPECT_THAT(e.what(), HasSubstr("DocDir.dat"));
        EXPECT_THAT(e.what(), HasSubstr("line 3"));
    }
    const fs::path c = caseRoot("ESCAN") / kCase;
    EXPECT_FALSE(fs::exists(c / "10000001"));
    EXPECT_FALSE(fs::exists(c / "CaseDocNo.dat"));
    // Scans the whole data tree, so no entry containing "evil" was created anywhere, not only
    // inside the case folder.
    for (const auto& p : test::treeOf(dir_ / "data")) EXPECT_EQ(p.find("evil"), std::string::npos) << p;
}

// Damaged or hostile lists in the server's case are refused before any page is
// copied, with a message naming the list.
TEST_F(DownloadStartupTest, OversizedRepeatedOrOutOfRangeListsAreRefusedBeforeAnyCopy) {
    // One byte over kMaxNameBytes.
    const std::string longName(kMaxNameBytes + 1, 'd');
    std::string bigList = test::listBytes({"001_10000001011112A.tif"});
    // One valid line plus kMaxListFileBytes newlines, so the file exceeds the limit by the first
    // line's bytes.
    bigList.append(kMaxListFileBytes, '\n');
    struct Case {
        const char* file;
        std::string bytes;
        const char* text;
    };
    // In order: a repeated page that differs only in the case of its extension, a copy count at
    // the int maximum, a negative copy count, an over-long folder name, and an oversized list.
    const Case cases[] = {
        {"Context.dat",
         test::listBytes({"001_10000001011112A.tif", "002_10000001021112A.tif", "001_10000001011112A.TIF"}),
         "line 3 names the page of line 1"},
        {"CaseDocNo_Copies.dat", test::listBytes({"1", "2147483647", "2"}), "2147483647"},
        {"CaseDocNo_Copies.dat", test::listBytes({"1", "-2", "2"}), "-2"},
        {"DocDir.dat", test::listBytes({"10000001", longName, "Attach", "10000003"}), "longer than 255"},
        {"Context.dat", bigList, "Context.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.text);
        // Each case starts without the ESCAN folder left by the previous one, so the absence
        // checks below test this case alone.
        fs::remove_all(caseRoot("ESCAN"));
        auto files = test::fixtureCaseFiles();
        for (auto& f : files)
            if (f.name == c.file) f.bytes = c.bytes;
        office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(files));
        try {
            run("ESCAN");
            ADD_FAILURE() << "not refused; messages: " << ::testing::PrintToString(ui.messages);
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.file));
            EXPECT_THAT(e.what(), HasSubstr(c.text));
        }
        const fs::path caseFolder = caseRoot("ESCAN") / kCase;
        EXPECT_FALSE(fs::exists(caseFolder / "10000001"));
        EXPECT_FALSE(fs::exists(caseFolder / "CaseDocNo.dat"));
    }
}

// Runs the FTP test once per vsftpd mode: plain, and implicit TLS.
class DownloadStartupFtpTest : public DownloadStartupTest,
                               public ::testing::WithParamInterface<test::VsftpdServer::Mode> {};

TEST_P(DownloadStartupFtpTest, DscanAndEscanRestoreTheServersCaseOverFtp) {
    // The test is skipped, not failed, on machines where vsftpd cannot run.
    if (!startFtp(GetParam())) GTEST_SKIP() << test::VsftpdServer::unavailableReason();
    // The archive sits only on the FTP server, so no HTTP case fetch is expected at the end.
    putFtpCase(kCase, fakeserver::DownloadBackOffice::zip(test::fixtureCaseFiles()));
    for (const char* mode : {"DSCAN", "ESCAN"}) {
        SCOPED_TRACE(mode);
        const ControlState s = run(mode);
        expectFixtureCaseRestored(s, mode);
        // Unlike the HTTP path, no downloaded zip is left in the Download folder.
        EXPECT_FALSE(fs::exists(caseRoot(mode) / kCase / "Download" / (kCase + ".zip")));
        EXPECT_EQ(busyTextsFromCaseDownload(), (Lines{"案件下載中,請稍候", "案件下載中(Ftp),請稍候"}));
        // The session reaches the operator's transfer log, and the FTP unit lets go of it.
        EXPECT_THAT(ui.transferLog, Contains(HasSubstr("RETR " + kCase + ".zip")));
        EXPECT_EQ(support::FtpLogMemo, nullptr);
    }
    EXPECT_TRUE(requestsTo("/service/dokarc/DOKARC04/case").empty());
}

INSTANTIATE_TEST_SUITE_P(Ftp, DownloadStartupFtpTest,
                         ::testing::Values(test::VsftpdServer::Mode::Plain, test::VsftpdServer::Mode::ImplicitTls),
                         [](const auto& info) {
                             // Gives each instance a readable name suffix in place of the
                             // parameter's index.
                             return info.param == test::VsftpdServer::Mode::Plain ? "Plain" : "ImplicitTls";
                         });

}  // namespace
