/*
 * Tests the request that asks the server how a case's pages travel. They run against a fake HTTP
 * server that each test scripts with one reply for the POST path. The fixture starts the server
 * and points the session at it with a work number and a text key. ask() then scripts a reply and
 * calls RequestCaseFtpsInfo for case C1, action upload and unit U1, which fills the one
 * TransferInfo kept across calls. A reply is CRLF lines: a status, a message, a Y/N FTP flag, then
 * the image path and the ciphered connection data.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeServer.h"
#include "control/server/ServerReason.h"
#include "control/server/ServerSession.h"
#include "control/transfer/TransferInfo.h"
#include "support/FtpTransfer.h"
#include "support/LocalSettings.h"
#include "support/TextCipher.h"
#include "testsupport/Patience.h"

namespace dokarscan::control {
namespace {

using fakeserver::FakeServer;
using fakeserver::Reply;
using ::testing::HasSubstr;
using ::testing::Not;

// The only server path scripted; a request to any other path gets no scripted reply.
constexpr const char* kPath = "/service/dokarc/DOKARC02/ftps";
// A body holding this script tag counts as the server's login page, whatever the status line says.
constexpr const char* kLogin = "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>";

class TransferInfoTest : public ::testing::Test {
protected:
    // The socket timeout is the tests' patience, so a request the fake server never answers fails
    // within that time instead of hanging the run.
    TransferInfoTest() {
        server.start();
        session.url = server.baseUrl() + "/";
        session.workNo = "W1";
        session.textKey = "abcd";
        session.client.socketTimeout = dokarscan::test::kPatience;
    }

    // Uses the same key as session.textKey, so the code under test can decrypt what the test
    // ciphers.
    std::string cipher(const std::string& plain) { return support::EncryptText("E", plain, "abcd"); }

    // info is not reset between calls, so a test can check what one reply leaves behind for the
    // next.
    bool ask(const std::string& reply) {
        server.script("POST", kPath, {Reply::text(reply)});
        return RequestCaseFtpsInfo(session, info, "C1", "upload", "U1");
    }

    FakeServer server;
    ServerSession session;
    TransferInfo info;
};

// The request carries exactly these four parts in this order, with no data or verify field beside
// them.
TEST_F(TransferInfoTest, TheRequestNamesCaseLineUnitAndActionWithoutDataOrVerify) {
    ASSERT_TRUE(ask("0\r\nx\r\nN\r\n"));
    const auto r = server.lastRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->method, "POST");
    std::vector<std::string> names;
    for (const auto& p : r->parts) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"product", "case_no", "department", "action"}));
    EXPECT_EQ(r->param("product"), "W1");
    EXPECT_EQ(r->param("case_no"), "C1");
    EXPECT_EQ(r->param("department"), "U1");
    EXPECT_EQ(r->param("action"), "upload");
}

// Status 1 means nothing to send. Status 0 with N means HTTP and clears the "old" image path. With
// Y, the image path and the ciphered scheme!@!host!@!port!@!user!@!password follow, and the scheme
// "ftp" turns TLS off.
TEST_F(TransferInfoTest, RepliesSetTheTransferMode) {
    info.ftpImagePath = "old";
    ASSERT_TRUE(ask("1\r\nnodata\r\n"));
    EXPECT_EQ(info.transferMode, TransferInfo::NothingToSend);

    ASSERT_TRUE(ask("0\r\nany\r\nN\r\n"));
    EXPECT_EQ(info.transferMode, TransferInfo::Http);
    EXPECT_EQ(info.ftpImagePath, "");

    ASSERT_TRUE(ask("0\r\nany\r\nY\r\nimg/W1\r\n" + cipher("ftp!@!ftp.example!@!2121!@!scan!@!pw 1") + "\r\n"));
    EXPECT_EQ(info.transferMode, TransferInfo::Ftp);
    EXPECT_EQ(info.ftpImagePath, "img/W1");
    EXPECT_FALSE(info.ftpUseTls);
    EXPECT_EQ(info.ftpHost, "ftp.example");
    EXPECT_EQ(info.ftpPort, 2121);
    EXPECT_EQ(info.ftpUser, "scan");
    EXPECT_EQ(info.ftpPassword, "pw 1");
}

// The second reply has a path but no connection data: user and password are emptied and TLS
// returns to on, so nothing of C1's server is kept.
TEST_F(TransferInfoTest, ConnectionDataOfAnEarlierCaseAreNeverReused) {
    ASSERT_TRUE(ask("0\r\n\r\nY\r\nimg\r\n" + cipher("ftp!@!h1!@!21!@!u1!@!p1") + "\r\n"));
    ASSERT_TRUE(ask("0\r\n\r\nY\r\nimg2\r\n"));
    EXPECT_EQ(info.transferMode, TransferInfo::Ftp);
    EXPECT_EQ(info.ftpImagePath, "img2");
    EXPECT_FALSE(info.hasConnectionData());
    EXPECT_EQ(info.ftpUser, "");
    EXPECT_EQ(info.ftpPassword, "");
    EXPECT_TRUE(info.ftpUseTls);
}

// The scheme is compared case-sensitively: "FTPS" is not "ftp", so TLS stays on.
TEST_F(TransferInfoTest, OnlyTheExactSchemeNamesChooseTheProtocol) {
    ASSERT_TRUE(ask("0\r\n\r\nY\r\nimg\r\n" + cipher("FTPS!@!h!@!990!@!u!@!p") + "\r\n"));
    EXPECT_TRUE(info.ftpUseTls);  // plain FTP only when the server says "ftp"
    ASSERT_TRUE(ask("0\r\n\r\nY\r\nimg\r\n" + cipher("ftps!@!h!@!990!@!u!@!p") + "\r\n"));
    EXPECT_TRUE(info.ftpUseTls);
    EXPECT_EQ(info.ftpPort, 990);
}

// Before each reply the mode is set to Ftp, and a failure must leave it so. The expected reasons
// show that escape and bell bytes are dropped, a long line is cut to kServerReasonMax characters
// plus "...", and an HTTP error gives its code and status text.
TEST_F(TransferInfoTest, FailuresLeaveTheReasonAndTheEarlierMode) {
    struct Case {
        Reply reply;
        std::string lastError;
    };
    const std::vector<Case> cases = {
        {Reply::text("1\r\n案件不存在\r\n"), "錯誤原因:案件不存在"},
        {Reply::text("2\r\n"), "錯誤原因:2"},
        // The server's line as a reason shows it: no control characters, no megabyte.
        {Reply::text("2\x1B[2J\x07 busy\r\n"), "錯誤原因:2[2J busy"},
        {Reply::text(std::string(1 << 20, 'x') + "\r\n"), "錯誤原因:" + std::string(kServerReasonMax, 'x') + "..."},
        {Reply::text("<html>\r\n" + std::string(kLogin) + "\r\n"), "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("0\r\n" + std::string(kLogin) + "\r\n"), "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("busy", 503), "錯誤代碼:503,Service Unavailable"},
    };
    for (const Case& c : cases) {
        info.transferMode = TransferInfo::Ftp;
        server.script("POST", kPath, {c.reply});
        EXPECT_FALSE(RequestCaseFtpsInfo(session, info, "C1", "download", "U1")) << c.lastError;
        EXPECT_EQ(session.lastError, c.lastError);
        EXPECT_EQ(info.transferMode, TransferInfo::Ftp);
    }
}

// The memo keeps the reply's lines but puts the ciphered line's length in place of its text;
// line(3), counted from zero, is the image path.
TEST_F(TransferInfoTest, ConnectionDataNeverStayInTheReplyMemo) {
    const std::string data = cipher("ftps!@!h!@!990!@!user!@!topsecret");
    ASSERT_TRUE(ask("0\r\n\r\nY\r\nimg\r\n" + data + "\r\n"));
    EXPECT_THAT(session.memo.text(), Not(HasSubstr(data)));
    EXPECT_THAT(session.memo.text(), HasSubstr("<hidden, " + std::to_string(data.size()) + " chars>"));
    EXPECT_EQ(session.memo.line(3), "img");
}

// Three kinds of bad data: text that is not hex, four fields instead of five, and a port that is
// no number. Each must throw TransferInfoError; if the call returns, ADD_FAILURE marks the case.
// Neither the message nor the memo may show the data or the user name.
TEST_F(TransferInfoTest, UnreadableConnectionDataFailWithoutShowingThem) {
    for (const std::string& bad :
         {std::string("NOT-HEX-TEXT"), cipher("ftps!@!h!@!990!@!user"), cipher("ftps!@!h!@!port!@!user!@!pw")}) {
        server.script("POST", kPath, {Reply::text("0\r\n\r\nY\r\nimg\r\n" + bad + "\r\n")});
        try {
            RequestCaseFtpsInfo(session, info, "C1", "upload", "U1");
            ADD_FAILURE() << "no error for " << bad;
        } catch (const TransferInfoError& e) {
            EXPECT_THAT(e.what(), Not(HasSubstr(bad)));
            EXPECT_THAT(e.what(), Not(HasSubstr("user")));
        }
        EXPECT_THAT(session.memo.text(), Not(HasSubstr(bad)));
    }
}

// FtpBaseDir is set beforehand to show that setup empties it. Passive mode and data-channel
// encryption come out on even with UseSSL off. The global log pointer is reset at the end so no
// later test writes through a pointer to this dead local.
TEST_F(TransferInfoTest, SetupHandsTheDataToTheFtpUnit) {
    info.ftpHost = "127.0.0.1";
    info.ftpPort = 2121;
    info.ftpUser = "u";
    info.ftpPassword = "p";
    info.ftpUseTls = false;
    support::FtpBaseDir = "/somewhere";
    support::ReplyMemo log;
    SetupFtpsClient(info, log);
    EXPECT_EQ(support::FtpHost, "127.0.0.1");
    EXPECT_EQ(support::FtpPort, 2121);
    EXPECT_EQ(support::FtpUser, "u");
    EXPECT_EQ(support::FtpPassword, "p");
    EXPECT_EQ(support::FtpBaseDir, "");
    EXPECT_FALSE(support::UseSSL);
    EXPECT_TRUE(support::EncryptDataChannel);
    EXPECT_TRUE(support::PassiveMode);
    EXPECT_EQ(support::FtpLogMemo, &log);
    support::FtpLogMemo = nullptr;
}

}  // namespace
}  // namespace dokarscan::control
