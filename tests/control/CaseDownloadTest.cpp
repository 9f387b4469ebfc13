/*
 * Runs CaseDownload::DownloadCase against the fake back office. It first sends a
 * transfer-information request to DOKARC02/ftps. It then either fetches the case archive by HTTP
 * GET from DOKARC04/case, or by FTP from a vsftpd server in plain or implicit TLS mode. The tests
 * check what lands in the Download folder, the requests and their encoding, the busy text shown,
 * and downloadError for each failure. Archives with entries that would end up outside the folder
 * must be refused with nothing written elsewhere.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "control/store/ListFile.h"
#include "control/transfer/CaseDownload.h"

using namespace dokarscan;
using namespace dokarscan::control;
namespace fs = std::filesystem;
using fakeserver::Reply;
using test::Entries;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const std::string kCase = "A123456789012345";
const std::string kLoginPage =
    "<html><head><script type=\"text/javascript\" src=\"scripts/DOKAR00/login.js\"></script></head></html>\r\n";

class CaseDownloadTest : public test::DownloadServerTest {
protected:
    void SetUp() override {
        DownloadServerTest::SetUp();
        // The product MTG01 and department U01 in this path are the ones the information request
        // must carry.
        caseDir = dir_ / "data/Scantemp/MTG01/U01/DSCAN" / kCase;
        down = caseDir / "Download";
        fs::create_directories(down);
    }

    bool download() {
        // The data value holds a non-ASCII word, a space, "&" and "=", and the verify value holds
        // a "+", so the query must encode each of them; busy texts are collected in order.
        CaseDownload d({session_, "資料 data&=1", "verify+1", "U01", ftpLog,
                        [this](const std::string& t) { busyTexts.push_back(t); }});
        const bool ok = d.DownloadCase(down, kCase);
        // The error is read before the downloader goes out of scope.
        error = d.downloadError();
        return ok;
    }

    support::ReplyMemo ftpLog;
    fs::path caseDir, down;
    std::string error;
    std::vector<std::string> busyTexts;
};

TEST_F(CaseDownloadTest, HttpFetchesTheCaseArchiveAndUnpacksItsInnerArchives) {
    office().putCase(kCase, fakeserver::DownloadBackOffice::caseArchive(
                                test::fixtureCaseFiles(), {{"合約.pdf", "%PDF att"}, {"sub/other.pdf", "%PDF 2"}}));
    ASSERT_TRUE(download()) << error;

    // The archive stays; its inner archives are unpacked flat.
    EXPECT_TRUE(fs::exists(down / (kCase + ".zip")));
    EXPECT_EQ(readListFile(down / "Context.dat").size(), 4u);
    EXPECT_EQ(test::readFileBytes(down / "004_10000003011112A.tif"), test::pageBytes("p4"));
    EXPECT_EQ(test::readFileBytes(down / "AttFile/合約.pdf"), "%PDF att");
    // sub/other.pdf comes out as AttFile/other.pdf: inner folders are dropped.
    EXPECT_EQ(test::readFileBytes(down / "AttFile/other.pdf"), "%PDF 2");
    EXPECT_EQ(busyTexts, std::vector<std::string>{"案件下載中(Http),請稍候"});

    const auto info = requestsTo("/service/dokarc/DOKARC02/ftps");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].param("product"), "MTG01");
    EXPECT_EQ(info[0].param("case_no"), kCase);
    EXPECT_EQ(info[0].param("department"), "U01");
    EXPECT_EQ(info[0].param("action"), "download");
    // The information request carries no data parameter; data and verify go only to the GET below.
    EXPECT_FALSE(info[0].param("data").has_value());
    const auto fetch = requestsTo("/service/dokarc/DOKARC04/case");
    ASSERT_EQ(fetch.size(), 1u);
    EXPECT_EQ(fetch[0].method, "GET");
    // The parameter order is fixed. The space becomes "+", while "&", "=" and "+" become %26, %3D
    // and %2B. The text is sent as percent-encoded UTF-8, and file is present but empty.
    EXPECT_EQ(fetch[0].query, "data=%E8%B3%87%E6%96%99+data%26%3D1&verify=verify%2B1&case_no=" + kCase + "&file=");
    EXPECT_EQ(fetch[0].param("data"), "資料 data&=1");
    // The session's cookie travels with the fetch.
    EXPECT_EQ(fetch[0].header("Cookie"), "JSESSIONID=abc");
}

TEST_F(CaseDownloadTest, ServerWithoutAFileOrWithNothingToSendIsNoFailure) {
    // No case: the back office answers "NO_FILE".
    ASSERT_TRUE(download()) << error;
    // A missing file is no failure: download() returns true, the session keeps the server's
    // message and nothing is written.
    EXPECT_EQ(session_.lastError, "找不到影像");
    EXPECT_TRUE(fs::is_empty(down));

    intake().markNothingToSend(kCase);
    server_->clearRequests();
    ASSERT_TRUE(download()) << error;
    // After markNothingToSend the case archive is not requested at all.
    EXPECT_TRUE(requestsTo("/service/dokarc/DOKARC04/case").empty());
    EXPECT_TRUE(fs::is_empty(down));
}

// Every failure of the fetch stops: the reason goes to the start-up.
TEST_F(CaseDownloadTest, FailuresOfTheFetchAreReportedAndLeaveNoArchive) {
    struct Case {
        const char* name;
        Reply reply;
        std::string error;  // "*" prefix: the error starts with the rest
    };
    // Padded past 2000 bytes, so the login page must still be recognised in a long reply.
    std::string bigLogin = kLoginPage + std::string(2000, ' ') + "\r\n";
    const std::vector<Case> cases = {
        {"refused", Reply::text("1\r\n案件不存在\r\n"), "錯誤原因:案件不存在。"},
        {"server error", Reply::text("boom", 500), "錯誤代碼:500 Internal Server Error"},
        {"login page", Reply::text(kLoginPage), "錯誤原因:閒置過久或被登出,請重新登入"},
        {"large login page", Reply::text(bigLogin), "錯誤原因:閒置過久或被登出,請重新登入"},
        {"no archive", Reply::text(std::string(1000, 'x')), "*錯誤原因:not a ZIP archive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        office().putCaseReply(kCase, c.reply);
        EXPECT_FALSE(download());
        // For the "*" cases only the start of the error is fixed.
        if (c.error[0] == '*')
            EXPECT_THAT(error, StartsWith(c.error.substr(1)));
        else
            EXPECT_EQ(error, c.error);
        // No case zip remains after any of these failures.
        EXPECT_FALSE(fs::exists(down / (kCase + ".zip")));
    }
}

TEST_F(CaseDownloadTest, AFailedTransferInformationRequestStops) {
    server_->script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("1\r\n無此案件\r\n")});
    EXPECT_FALSE(download());
    EXPECT_EQ(error, "取案件下載資訊失敗,錯誤原因:無此案件");
    // Status 0 with a field that is not hex: the reply is taken but fails when deciphered, and the
    // error keeps the same prefix.
    server_->script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("0\r\n\r\nY\r\n/cases\r\nnot-hex!\r\n")});
    EXPECT_FALSE(download());
    EXPECT_THAT(error, StartsWith("取案件下載資訊失敗,錯誤原因:"));
    EXPECT_THAT(error, HasSubstr("cannot be deciphered"));
}

// Archives whose entries try to leave the download folder.
TEST_F(CaseDownloadTest, HostileArchivesAreRefusedWithNothingWrittenOutsideTheCase) {
    using Entry = fakeserver::DownloadBackOffice::Entry;
    const std::vector<std::pair<const char*, std::vector<Entry>>> hostile = {
        {"parent", {{"../../../evil.tif", "x"}}},          {"absolute", {{"/tmp/dokarscan-evil.tif", "x"}}},
        {"backslash parent", {{"..\\..\\evil.tif", "x"}}}, {"drive", {{"C:\\evil.tif", "x"}}},
        {"link", {{"link.tif", "/etc/passwd", true}}},
    };
    for (const auto& [name, entries] : hostile) {
        for (bool inner : {false, true}) {
            SCOPED_TRACE(std::string(name) + (inner ? " in img.zip" : " in the outer archive"));
            // The folder is emptied each round, so an earlier round's files cannot hide what this
            // one wrote.
            fs::remove_all(down);
            fs::create_directories(down);
            std::vector<Entry> outer = {{"Context.dat", test::listBytes({})}};
            // Each bad entry is tried once in the outer archive and once inside img.zip, so both
            // unpacking levels are checked.
            if (inner)
                outer.push_back({"img.zip", fakeserver::DownloadBackOffice::zip(entries)});
            else
                outer.insert(outer.end(), entries.begin(), entries.end());
            office().putCase(kCase, fakeserver::DownloadBackOffice::zip(outer));
            const auto before = test::treeOf(dir_.path());
            EXPECT_FALSE(download());
            EXPECT_THAT(error, HasSubstr("refused"));
            for (const auto& p : test::treeOf(dir_.path())) {
                if (std::find(before.begin(), before.end(), p) == before.end()) {
                    // Any path new after the download must lie inside this case's Download folder.
                    EXPECT_EQ(p.rfind("data/Scantemp/MTG01/U01/DSCAN/" + kCase + "/Download/", 0), 0u) << p;
                }
            }
            EXPECT_FALSE(fs::exists("/tmp/dokarscan-evil.tif"));
        }
    }
}

class CaseDownloadFtpTest : public CaseDownloadTest, public ::testing::WithParamInterface<test::VsftpdServer::Mode> {};

TEST_P(CaseDownloadFtpTest, FetchesTheFlatArchiveAndDeletesIt) {
    // Without vsftpd the test is skipped, not failed.
    if (!startFtp(GetParam())) GTEST_SKIP() << test::VsftpdServer::unavailableReason();
    putFtpCase(kCase, fakeserver::DownloadBackOffice::zip(test::fixtureCaseFiles()));
    ASSERT_TRUE(download()) << error;
    // The flat archive is unpacked straight into the Download folder and then deleted.
    EXPECT_FALSE(fs::exists(down / (kCase + ".zip")));
    EXPECT_EQ(readListFile(down / "DocDir.dat"),
              (std::vector<std::string>{"10000001", "10000001", "Attach", "10000003"}));
    EXPECT_EQ(test::readFileBytes(down / "001_10000001011112A.tif"), test::pageBytes("p1"));
    EXPECT_EQ(busyTexts, std::vector<std::string>{"案件下載中(Ftp),請稍候"});
    EXPECT_TRUE(requestsTo("/service/dokarc/DOKARC04/case").empty());
    // The steps went to the given log, which is let go afterwards; the
    // connection data never show in it.
    EXPECT_GT(ftpLog.lineCount(), 0u);
    // The global log pointer is cleared once the download ends, and the server address never
    // reaches the log.
    EXPECT_EQ(support::FtpLogMemo, nullptr);
    EXPECT_THAT(ftpLog.text(), ::testing::Not(HasSubstr("127.0.0.1")));
}

TEST_P(CaseDownloadFtpTest, AMissingArchiveAndAnUnreachableServerStop) {
    if (!startFtp(GetParam())) GTEST_SKIP() << test::VsftpdServer::unavailableReason();
    // The archive is stored under another case number, so the requested kCase zip is missing on
    // the server.
    putFtpCase("B000000000000001", fakeserver::DownloadBackOffice::zip(test::fixtureCaseFiles()));
    EXPECT_FALSE(download());
    EXPECT_THAT(error, StartsWith("錯誤原因:Ftp無法下載檔案:"));
    EXPECT_THAT(error, HasSubstr(kCase + ".zip"));
    EXPECT_FALSE(fs::exists(down / (kCase + ".zip")));

    // With the server stopped, the failure moves from the file to the connection.
    vsftpd_->stop();
    EXPECT_FALSE(download());
    EXPECT_THAT(error, StartsWith("無法連上Ftp主機,錯誤原因:"));
}

TEST_P(CaseDownloadFtpTest, ARefusedLoginNamesTheServersReplyOnALineOfItsOwn) {
    // The server takes only anonymous logins.
    if (!startFtp(GetParam(), "somebody")) GTEST_SKIP() << test::VsftpdServer::unavailableReason();
    putFtpCase(kCase, fakeserver::DownloadBackOffice::zip(test::fixtureCaseFiles()));
    EXPECT_FALSE(download());
    EXPECT_THAT(error, StartsWith("無法連上Ftp主機,錯誤原因:"));
    // The server's own reply follows the first carriage return and starts with its 530 code.
    const size_t cr = error.find('\r');
    ASSERT_NE(cr, std::string::npos) << error;
    EXPECT_THAT(error.substr(cr + 1), StartsWith("530"));
    // No file of the case is written after the refused login.
    EXPECT_FALSE(fs::exists(down / "Context.dat"));
}

TEST_P(CaseDownloadFtpTest, AHostileFlatArchiveIsRefused) {
    if (!startFtp(GetParam())) GTEST_SKIP() << test::VsftpdServer::unavailableReason();
    putFtpCase(kCase, fakeserver::DownloadBackOffice::zip({{"Context.dat", "x"}, {"..\\..\\..\\evil.tif", "x"}}));
    EXPECT_FALSE(download());
    EXPECT_THAT(error, HasSubstr("refused"));
    // Context.dat, the entry before the bad one, is not left behind, and neither is the zip.
    EXPECT_FALSE(fs::exists(down / "Context.dat"));
    EXPECT_FALSE(fs::exists(dir_ / "data/Scantemp/evil.tif"));
    EXPECT_FALSE(fs::exists(down / (kCase + ".zip")));
}

INSTANTIATE_TEST_SUITE_P(Ftp, CaseDownloadFtpTest,
                         ::testing::Values(test::VsftpdServer::Mode::Plain, test::VsftpdServer::Mode::ImplicitTls),
                         [](const auto& info) {
                             // Names each instance Plain or ImplicitTls in the test list.
                             return info.param == test::VsftpdServer::Mode::Plain ? "Plain" : "ImplicitTls";
                         });

}  // namespace
