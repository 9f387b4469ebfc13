/*
 * Runs the case upload against two kinds of FTP server on loopback and checks where archives land,
 * how the back office is told, and that failures keep cases. One is a real FTP server, plain or
 * with implicit TLS, started by startVsftpd; the other is a DroppingFtpServer that records
 * commands. The PKI is created once per suite, and SetUp puts its CA certificate into the current
 * local settings before each test, so every connection the uploader opens is set against that CA.
 * After each scenario, expectNoSecretsShown checks that the password never appears in the FTP log,
 * the session memo or any prompt.
 */
#include "DroppingFtpServer.h"
#include "TestPki.h"
#include "UploaderFixture.h"
#include "testsupport/VsftpdServer.h"

namespace dokarscan::control::test {
namespace {

using dokarscan::test::readFileBytes;
using dokarscan::test::VsftpdServer;
using fakeserver::Reply;
using fakeserver::UploadBackOffice;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// The password given to every FTP target. expectNoSecretsShown searches for exactly this text, so
// it has to be distinctive enough never to occur in ordinary messages.
constexpr const char* kPassword = "pw-SECRET-1";

class CaseUploaderFtpTest : public UploaderFixture {
protected:
    // The PKI lives for the whole suite behind raw static pointers. TearDownTestSuite deletes them
    // in reverse order of creation because the PKI's files sit inside pkiDir.
    static void SetUpTestSuite() {
        pkiDir = new dokarscan::test::TempDir;
        pki = new fakeserver::TestPki(fakeserver::TestPki::create(pkiDir->path()));
    }
    static void TearDownTestSuite() {
        delete pki;
        delete pkiDir;
    }

    // Each test copies the current settings and changes only the CA file. Everything else the
    // uploader reads stays as the fixture left it.
    void SetUp() override {
        support::LocalSettings s = support::LocalSettings::current();
        s.caFile = pki->caCert.string();
        support::LocalSettings::setCurrent(s);
    }

    // vsftpd on loopback, named by the transfer information.
    bool startVsftpd(VsftpdServer::Mode mode) {
        // A non-empty reason means the server cannot run on this machine. Returning false lets the
        // caller skip with that reason instead of failing.
        if (!VsftpdServer::unavailableReason().empty()) return false;
        // The PKI's server certificate and key are passed in every mode, even though only the
        // implicit TLS mode uses them.
        ftp = std::make_unique<VsftpdServer>(VsftpdServer::Options{mode, pki->serverCert, pki->serverKey});
        ftp->start();
        // The scheme follows the mode: "ftps" for implicit TLS and "ftp" otherwise. The image root
        // upload/img and the server's root directory are what the tests later read back from disk.
        office().sendOverFtp(UploadBackOffice::FtpTarget{mode == VsftpdServer::Mode::ImplicitTls ? "ftps" : "ftp",
                                                         "127.0.0.1", ftp->port(), VsftpdServer::user(), kPassword,
                                                         "upload/img", ftp->root()});
        return true;
    }

    void expectNoSecretsShown() {
        EXPECT_THAT(ftpLog.text(), Not(HasSubstr(kPassword)));
        EXPECT_THAT(session.memo.text(), Not(HasSubstr(kPassword)));
        for (const auto& m : prompts.messages) EXPECT_THAT(m, Not(HasSubstr(kPassword)));
    }

    static dokarscan::test::TempDir* pkiDir;
    static fakeserver::TestPki* pki;
    std::unique_ptr<VsftpdServer> ftp;
};
dokarscan::test::TempDir* CaseUploaderFtpTest::pkiDir = nullptr;
fakeserver::TestPki* CaseUploaderFtpTest::pki = nullptr;

// Runs the same scenario once per server mode, which comes from GetParam.
class CaseUploaderFtpModeTest : public CaseUploaderFtpTest, public ::testing::WithParamInterface<VsftpdServer::Mode> {};

TEST_P(CaseUploaderFtpModeTest, CasesAreStoredInNewFoldersAndTheServerIsToldOfEach) {
    if (!startVsftpd(GetParam())) GTEST_SKIP() << VsftpdServer::unavailableReason();
    makeCase("C1");
    makeCase("C2");

    const auto result = run();

    // Both cases are reported in one summary prompt, and both local case folders are deleted.
    EXPECT_EQ(result.sent, 2);
    EXPECT_THAT(prompts.messages, ElementsAre("傳送完成\r\n成功件【2】件"));
    EXPECT_TRUE(caseGone("C1"));
    EXPECT_TRUE(caseGone("C2"));
    const auto received = office().received();
    ASSERT_EQ(received.size(), 2u);
    for (size_t i = 0; i < received.size(); ++i) {
        const std::string caseNo = i == 0 ? "C1" : "C2";
        EXPECT_EQ(received[i].caseNo, caseNo);
        EXPECT_EQ(received[i].via, "ftp");
        // The notification is the form without the file.
        EXPECT_EQ(received[i].parts.size(), 16u);
        const auto path = std::find_if(received[i].parts.begin(), received[i].parts.end(),
                                       [](const auto& p) { return p.name == "ftp_image_path"; });
        ASSERT_NE(path, received[i].parts.end());
        // The server is told the stored folder: the image root followed by W1.
        EXPECT_EQ(path->content, "upload/img/W1");
        // The zip on the server's disk must match byte for byte the archive the back office
        // recorded for that notification.
        const std::string stored = readFileBytes(ftp->root() / "upload" / "img" / "W1" / (caseNo + ".zip"));
        EXPECT_EQ(stored, received[i].archive);
        EXPECT_THAT(entriesOf(stored), ::testing::Contains("004_B0000001011112A.tif"));
    }
    EXPECT_THAT(ui.busyTexts, ::testing::Contains("C1資料上傳中(Ftp),請稍候"));
    expectNoSecretsShown();
}

INSTANTIATE_TEST_SUITE_P(PlainAndImplicitTls, CaseUploaderFtpModeTest,
                         ::testing::Values(VsftpdServer::Mode::Plain, VsftpdServer::Mode::ImplicitTls),
                         [](const auto& info) {
                             return info.param == VsftpdServer::Mode::Plain ? std::string("Plain")
                                                                            : std::string("ImplicitTls");
                         });

// A fake HTTPS server built with the PKI's certificate serves every service, and the session URL
// is pointed at it. The archive therefore goes over HTTPS, and the last request is checked to have
// used TLS.
TEST_F(CaseUploaderFtpTest, TheArchiveTravelsOverHttpsToo) {
    fakeserver::FakeServer::Options o;
    o.certFile = pki->serverCert;
    o.keyFile = pki->serverKey;
    fakeserver::FakeServer https(o);
    fakeserver::ServiceRegistry::installAll(https, {});
    https.start();
    session.url = https.baseUrl() + "/";
    makeCase("C1");

    const auto result = run();

    EXPECT_EQ(result.sent, 1);
    EXPECT_TRUE(caseGone("C1"));
    const auto received = UploadBackOffice::of(https).received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(https.lastRequest()->tls);
    EXPECT_EQ(entriesOf(received[0].archive).front(), "001_V0000001010001A.tif");
}

TEST_F(CaseUploaderFtpTest, AFailedNotificationKeepsTheCase) {
    if (!startVsftpd(VsftpdServer::Mode::Plain)) GTEST_SKIP() << VsftpdServer::unavailableReason();
    makeCase("C1");
    // The FTP transfer succeeds, but the scripted notification reply refuses. The case is kept
    // locally while its zip remains on the server.
    server.script("POST", "/service/dokarc/DOKARC02/caseupload", {Reply::text("1\r\n通知格式錯誤\r\n")});

    const auto result = run();

    EXPECT_FALSE(result.finished);
    EXPECT_THAT(prompts.messages, ElementsAre("通知案件(C1)Ftp上傳完成時,發生錯誤!!錯誤原因:通知格式錯誤"));
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_TRUE(fs::exists(ftp->root() / "upload" / "img" / "W1" / "C1.zip"));
}

// The server drops the connection during STOR. One STOR attempt shows the run stopped at C1
// without trying C2. C1's page tag is unchanged, C2 was never packed into an Upload folder, and no
// notification went out.
TEST_F(CaseUploaderFtpTest, AServerThatDropsTheConnectionDuringStorLosesNoCase) {
    DroppingFtpServer dropping;
    office().sendOverFtp(
        UploadBackOffice::FtpTarget{"ftp", "127.0.0.1", dropping.port(), "scan", kPassword, "img", tmp.path()});
    makeCase("C1");
    makeCase("C2");

    const auto result = run();

    EXPECT_FALSE(result.finished);
    EXPECT_EQ(dropping.storAttempts(), 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_THAT(prompts.messages[0], StartsWith("上傳案件(C1)時,發生錯誤,錯誤原因:"));
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_TRUE(caseKept("C2"));
    EXPECT_EQ(pageTag(caseDir("C1") / "B0000001" / "001_B0000001011112A.tif"), "B0000001/001_B0000001011112A.tif");
    EXPECT_FALSE(fs::exists(caseDir("C2") / "Upload"));
    EXPECT_THAT(requestsTo("DOKARC02/caseupload"), IsEmpty());
    // The recorded commands contain only the literal line "PASS ***", never the password itself.
    EXPECT_THAT(dropping.commands(), ::testing::Contains("PASS ***"));
    EXPECT_EQ(ui.events, (Lines{"prepare", "refresh"}));
    expectNoSecretsShown();
}

// Connection data that would smuggle commands into the FTP session: nothing of
// them reaches the server, and the case stays with a message naming the field.
TEST_F(CaseUploaderFtpTest, ControlCharactersInTheConnectionDataAreRefused) {
    struct Case {
        std::string user, password, imageRoot, field;
    };
    // Each row puts CR, LF, byte 0x01 or byte 0x7F into the user name, the password or the image
    // root. The expected field name is the one the refusal message must end with.
    const std::vector<Case> cases = {
        {"scan\r\nDELE /x", kPassword, "img", "使用者"},
        {"scan", std::string(kPassword) + "\r\nDELE /x", "img", "密碼"},
        {"scan\nDELE /x", kPassword, "img", "使用者"},
        {"scan", kPassword, "img\x01x", "路徑"},
        {"scan", kPassword, "img\x7Fx", "路徑"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + " " + c.imageRoot);
        // A fresh recorder per row, so its command list holds only that row's session.
        DroppingFtpServer recorder;
        office().sendOverFtp(
            UploadBackOffice::FtpTarget{"ftp", "127.0.0.1", recorder.port(), c.user, c.password, c.imageRoot, {}});
        makeCase("C1");
        // Cleared every row because exactly one message is expected per run.
        prompts.messages.clear();

        const auto result = run();

        EXPECT_FALSE(result.finished);
        EXPECT_TRUE(caseKept("C1"));
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_THAT(prompts.messages[0], HasSubstr("Ftp連線資料或路徑含有控制字元,拒絕傳送:" + c.field));
        // A row may reach the server before it is refused. Even then, no recorded command may
        // start a deletion, carry a user name cut at CR, or contain byte 0x01.
        for (const std::string& command : recorder.commands()) {
            EXPECT_THAT(command, Not(StartsWith("DELE"))) << command;
            EXPECT_THAT(command, Not(StartsWith("USER scan\r"))) << command;
            EXPECT_THAT(command, Not(HasSubstr("\x01"))) << command;
        }
        // A bad user name or password is refused before any connection, so nothing at all is
        // recorded. A bad image root may be refused only after the login.
        if (c.field != "路徑") {
            EXPECT_THAT(recorder.commands(), IsEmpty());
        }
        EXPECT_EQ(recorder.storAttempts(), 0);
        EXPECT_THAT(requestsTo("DOKARC02/caseupload"), IsEmpty());
        expectNoSecretsShown();
    }
}

TEST_F(CaseUploaderFtpTest, WithoutConnectionDataOrAServerTheCaseStays) {
    makeCase("C1");
    // A scripted transfer-information reply that the uploader treats as giving no connection data.
    // The case stays and the message gives that reason.
    server.script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("0\r\n\r\nY\r\nimg\r\n")});
    run();
    EXPECT_THAT(prompts.messages, ElementsAre("無法連上Ftp主機,錯誤原因:伺服器未提供Ftp連線資料"));
    EXPECT_TRUE(caseKept("C1"));

    // Nobody listens on the port the server names.
    int closedPort = 0;
    {
        // Ending the block destroys the server, so the port it held is closed before the run tries
        // to connect.
        DroppingFtpServer gone;
        closedPort = gone.port();
    }
    // Replaces the first stage's scripted reply with an empty script before the office is given
    // the closed port.
    server.script("POST", "/service/dokarc/DOKARC02/ftps", {});
    office().sendOverFtp(UploadBackOffice::FtpTarget{"ftp", "127.0.0.1", closedPort, "scan", kPassword, "img", {}});
    prompts.messages.clear();
    run();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_THAT(prompts.messages[0], StartsWith("無法連上Ftp主機,錯誤原因:"));
    EXPECT_TRUE(caseKept("C1"));
    expectNoSecretsShown();
}

}  // namespace
}  // namespace dokarscan::control::test
