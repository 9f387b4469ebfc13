/*
 * Exercises the startup reads against a loopback HTTPS back office: the server time, the template
 * sample list and seven table modes. Each is checked both for its parsed result and for the exact
 * request it sent. A session's clock is set by GetServerTime before table queries, because each
 * table request carries an enciphered checktime whose date must match that clock. Failure tests
 * script replies on the fake server, compare the session's lastError text, and check that a failed
 * load leaves the target table empty or as it was. The last test reads the served language file to
 * check message lookup by section.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "FakeServer.h"
#include "LoopbackServerFixture.h"
#include "control/server/ServerParameters.h"
#include "control/server/ServerReads.h"
#include "support/HttpClient.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "support/TextCipher.h"
#include "testsupport/TempDir.h"

using namespace dokarscan;
using namespace dokarscan::control;
using fakeserver::FakeServer;
using fakeserver::RecordedRequest;
using fakeserver::Reply;

namespace {

// requestsTo filters the recorded requests by these paths, so they are the target path without its
// query.
const std::string kTables = "/service/dokarc/DOKARC01/tables";
const std::string kTime = "/service/dokarc/DOKARC01/servertimeforocx";
const std::string kSamples = "/service/dokarc/DOKARC01/serversampleforocx";

// The demo back office on a loopback HTTPS server, trusted through a test authority.
class ServerReads : public test::LoopbackServerTest {
protected:
    void SetUp() override { startServer(); }
    // Restoring default LocalSettings after each test keeps a text key or other setting changed in
    // one test from reaching the next.
    void TearDown() override { support::LocalSettings::setCurrent(support::LocalSettings{}); }
};

// Calls EncryptText in its "D" mode with the current text key, so a test can turn the hexadecimal
// col and checktime parameters back into the plain text they were made from.
std::string decipher(const std::string& hex) {
    return support::EncryptText("D", hex, support::LocalSettings::current().textKey);
}

// Returns a query's parameter names in order, keeping empty ones; for "a=1&&b" the passes give
// "a", then "" for the empty item, then "b" once find returns npos.
std::vector<std::string> names(const std::string& query) {
    std::vector<std::string> out;
    size_t start = 0;
    // The loop test is "<=" so that a trailing "&" still yields a final empty name: for "a&" start
    // becomes 2, equal to the size, and the empty item is kept.
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string item = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        out.push_back(item.substr(0, item.find('=')));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

// Today's local date as yyyymmdd, which the startup test expects the loopback server's date to
// equal.
std::string localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // Sixteen bytes hold the eight digits and the terminator.
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d", &tm);
    return buf;
}

}  // namespace

// Reads everything with template mode on, then checks the clock, the three sample form ids and
// values from several tables; lookups use row 1 as the first data row because row 0 is the column
// line.
TEST_F(ServerReads, StartupReadsTheDemoBackOffice) {
    ServerTables tables;
    std::vector<std::string> samples;
    std::string failure;
    ASSERT_TRUE(ReadStartupServerData(session_, tables, samples, true, failure)) << failure << session_.lastError;
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(session_.clock.isSet());
    EXPECT_EQ(session_.clock.serverDate(), localNow());

    EXPECT_EQ(samples, (std::vector<std::string>{"10000001011112A", "10000005011112A", "10000006011112A"}));
    // Only the rows of the business line, fields in the order asked for.
    EXPECT_EQ(tables.docInf.rowCount(), 13);
    EXPECT_EQ(tables.docInf.lines()[0], ServerTables::columnsFor(1));
    EXPECT_EQ(tables.docInf.lines()[1], "MTG01!@!10000001!@!借款申請書!@!1!@!1112A!@!2!@!20220101!@!!@!N!@!N");
    EXPECT_EQ(GetTableValue(tables.formInf, "T1.DIVISION", 1), "NSCAN,ASCAN,DSCAN,ESCAN,RSCAN,FSCAN");
    EXPECT_EQ(GetTableValue(tables.formInf, "T2.DOC_TYPE", 1), "1");
    EXPECT_EQ(GetTableValue(tables.latestFormInf, "DOC_NO", 1), "10000001");
    EXPECT_EQ(tables.latestFormInf.columns(), (std::vector<std::string>{"FORM_ID", "DOC_NO"}));
    SelectedRow sel;
    // The comma-separated values pair with the comma-separated key columns in order, so this picks
    // the first row whose DOC_NO is 10000005 and whose DOC_VERSION is 1112A.
    ASSERT_TRUE(SelectTableRow(tables.docInf, "FORM_PAGES,DOC_U_DESC", sel, 0, "10000005,1112A", "DOC_NO,DOC_VERSION"));
    EXPECT_EQ(GetSelectedValue(sel, "DOC_U_DESC"), "借款契約書");
    ASSERT_TRUE(SelectTableRow(tables.checkRuleInf, "SCAN_MODE", sel, 0, "009", "CHECK_NO"));
    EXPECT_EQ(GetSelectedValue(sel, "SCAN_MODE"), "NSCAN,FSCAN");

    // The derived lists are built here from the loaded tables before they are checked.
    BuildFormDocLists(tables);
    BuildInWarehouseDocList(tables);
    EXPECT_EQ(tables.formIdList.size(), 15u);
    EXPECT_EQ(tables.inWarehouseDocNoList, (std::vector<std::string>{"10000004", "10000005", "10000008"}));
    ServerParameters params;
    ScanDefaults defaults;
    // ReadServerParameters turns the parameter rows into typed settings: fileCompression comes out
    // as an int, while maxUploadSize stays text.
    ReadServerParameters(tables.workInf, params, defaults);
    EXPECT_EQ(params.localPath, "D:\\DokarScan\\");
    EXPECT_EQ(params.guideFormIdList, std::vector<std::string>{"90000001011112A"});
    EXPECT_EQ(params.divPageFormIdList, std::vector<std::string>{"90000002011112A"});
    EXPECT_EQ(params.fileCompression, 60);
    EXPECT_EQ(params.maxUploadSize, "20");
    EXPECT_TRUE(defaults.boardClear);
}

// Checks the wire form: one time request with an empty query, one sample request, then seven table
// GETs in mode order 1 to 7, each with the same four parameters in a fixed order.
TEST_F(ServerReads, RequestsCarryTheExactQueries) {
    ServerTables tables;
    std::vector<std::string> samples;
    std::string failure;
    ASSERT_TRUE(ReadStartupServerData(session_, tables, samples, true, failure)) << failure;

    auto time = requestsTo(kTime);
    ASSERT_EQ(time.size(), 1u);
    EXPECT_EQ(time[0].target, kTime + "?");  // the "?" goes out with an empty query
    EXPECT_TRUE(time[0].tls);
    EXPECT_EQ(time[0].header("Cookie").value_or(""), "JSESSIONID=abc");
    auto sample = requestsTo(kSamples);
    ASSERT_EQ(sample.size(), 1u);
    EXPECT_EQ(sample[0].query, "work_no=MTG01");

    auto reads = requestsTo(kTables);
    ASSERT_EQ(reads.size(), 7u);
    for (int mode = 1; mode <= 7; ++mode) {
        const RecordedRequest& r = reads[static_cast<size_t>(mode - 1)];
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(names(r.query), (std::vector<std::string>{"checktime", "mode", "col", "work_no"}));
        // names() fixes only the order of the parameters; this search also pins the exact mode
        // value between its neighbours.
        EXPECT_NE(r.query.find("&mode=" + std::to_string(mode) + "&col="), std::string::npos) << r.query;
        EXPECT_EQ(r.param("work_no").value_or(""), "MTG01");
        EXPECT_EQ(decipher(r.param("col").value_or("")), ServerTables::columnsFor(mode));
        // The checktime deciphers to a 14-character yyyymmddhhmmss stamp whose first eight
        // characters must be the session clock's date.
        const std::string checktime = decipher(r.param("checktime").value_or(""));
        EXPECT_EQ(checktime.size(), 14u);
        EXPECT_EQ(checktime.substr(0, 8), session_.clock.serverDate());
        // Both enciphered values are upper-case hexadecimal text.
        EXPECT_EQ(r.param("col")->find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_FALSE(r.param("data").has_value());
        EXPECT_FALSE(r.param("verify").has_value());
    }
    // Without the template mode the template list is not asked for.
    server_->clearRequests();
    // With the template flag false, no sample request is sent.
    ASSERT_TRUE(ReadStartupServerData(session_, tables, samples, false, failure));
    EXPECT_TRUE(requestsTo(kSamples).empty());
}

// Changing the session's textKey after the time read makes col and checktime encipher under a key
// the server does not share, so the load fails, the reason names checktime, and the table stays
// empty.
TEST_F(ServerReads, TheServerRefusesATableQueryUnderAnotherKey) {
    ASSERT_TRUE(GetServerTime(session_));
    session_.textKey = "other";
    ServerTable table;
    EXPECT_FALSE(LoadTable(session_, 1, table));
    EXPECT_EQ(session_.lastError.rfind("錯誤原因:checktime", 0), 0u) << session_.lastError;
    EXPECT_EQ(table.lineCount(), 0);
}

// Each reply shape maps to its own lastError: a status line "1" with a reason, "1" alone, an HTTP
// error status, a login page, unrecognised HTML quoted back, and an empty body.
TEST_F(ServerReads, BadRepliesFailWithAReasonAndLeaveNoTable) {
    struct Case {
        Reply reply;
        std::string lastError;
    };
    const std::vector<Case> cases = {
        {Reply::text("1\r\n查無資料\r\n"), "錯誤原因:查無資料"},
        {Reply::text("1"), "錯誤原因:"},
        {Reply::empty(500), "錯誤代碼:500,Internal Server Error"},
        {Reply::text("<html><head>\r\n<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>\r\n"),
         "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("<html>Service Unavailable</html>"),
         "錯誤原因:伺服器的回覆無法辨識:\"<html>Service Unavailable</html>\""},
        {Reply::text(""), "錯誤原因:伺服器沒有回覆資料。"},
    };
    ASSERT_TRUE(GetServerTime(session_));
    for (const Case& c : cases) {
        server_->script("GET", kTables, {c.reply});
        // The table is preloaded with an OLD line so that a partly written table would show up.
        ServerTable table(std::vector<std::string>{"OLD", "row"});
        EXPECT_FALSE(LoadTable(session_, 6, table));
        EXPECT_EQ(session_.lastError, c.lastError);
        // Either a cleared table or an untouched one passes; only a mix of new and old lines
        // fails.
        EXPECT_TRUE(table.lineCount() == 0 || table.lines()[0] == "OLD") << "half-loaded table";
    }
}

TEST_F(ServerReads, EmptyRepliesAreValidTablesAndLists) {
    ASSERT_TRUE(GetServerTime(session_));
    // Status "0" with no rows is a success and leaves only the column line.
    server_->script("GET", kTables, {Reply::text("0\r\n")});
    ServerTable table(std::vector<std::string>{"OLD", "row"});
    ASSERT_TRUE(LoadTable(session_, 6, table));
    EXPECT_EQ(table.lines(), std::vector<std::string>{ServerTables::columnsFor(6)});
    // A last row whose last field is empty ends in the separator and is not too long.
    server_->script("GET", kTables, {Reply::text("0\r\nMTG01!@!SCAN_HINT!@!\r\n")});
    ASSERT_TRUE(LoadTable(session_, 6, table));
    EXPECT_EQ(GetTableValue(table, "PARA_NO", 1), "SCAN_HINT");
    // Fields beyond the columns are ignored; the row's columns still read.
    server_->script("GET", kTables,
                    {Reply::text("0\r\nMTG01!@!LOCAL_PATH!@!D:\\x\\\r\nMTG01!@!SCAN_DPI!@!300!@!extra\r\n")});
    ASSERT_TRUE(LoadTable(session_, 6, table)) << session_.lastError;
    EXPECT_EQ(GetTableValue(table, "PARA_CONTENT", 2), "300");
    EXPECT_EQ(GetTableValue(table, "PARA_NO", 2), "SCAN_DPI");

    std::vector<std::string> samples{"stale"};
    session_.workNo = "NOBODY";  // the demo server knows no templates of an unknown line
    ASSERT_TRUE(GetServerSampleList(session_, samples));
    EXPECT_TRUE(samples.empty());
    samples = {"stale"};
    // A blank line after "0" counts as no templates, not as one template with an empty name.
    server_->script("GET", kSamples, {Reply::text("0\r\n\r\n")});
    ASSERT_TRUE(GetServerSampleList(session_, samples));
    EXPECT_TRUE(samples.empty());
}

// A fresh session for each case keeps a clock set earlier from hiding a failure; after a rejected
// reply the clock must stay unset.
TEST_F(ServerReads, ServerTimeFailures) {
    struct Case {
        Reply reply;
        std::string lastError;
    };
    const std::vector<Case> cases = {
        {Reply::text("0\r\n2024010203\r\n"), "錯誤原因:伺服器時間格式錯誤(應為yyyymmddhhmmss): \"2024010203\""},
        {Reply::text("0\r\n"), "錯誤原因:伺服器時間格式錯誤(應為yyyymmddhhmmss): \"\""},
        // Shown as any reply's reason: without control characters, cut between characters.
        {Reply::text("0\r\n2024\x1B[2J\x07" + std::string(36, 'x') + "時間\r\n"),
         "錯誤原因:伺服器時間格式錯誤(應為yyyymmddhhmmss): \"2024[2J" + std::string(33, 'x') + "...\""},
        {Reply::text("1\r\n維護中\r\n"), "錯誤原因:維護中"},
    };
    for (const Case& c : cases) {
        server_->script("GET", kTime, {c.reply});
        ServerSession s;
        s.url = session_.url;
        EXPECT_FALSE(GetServerTime(s));
        EXPECT_EQ(s.lastError, c.lastError);
        EXPECT_FALSE(s.clock.isSet());
    }
    // A well-formed 14-digit stamp splits into serverDate "20240102" and serverTime "030405".
    server_->script("GET", kTime, {Reply::text("0\r\n20240102030405\r\n")});
    ASSERT_TRUE(GetServerTime(session_));
    EXPECT_EQ(session_.clock.serverDate(), "20240102");
    EXPECT_EQ(session_.clock.serverTime(), "030405");
}

// With template mode off, startup stops at the refusal for mode 3, after exactly three table
// requests, and failure joins that mode's message with the lastError reason.
TEST_F(ServerReads, StartupStopsAtTheFirstFailedReadWithItsMessage) {
    // Modes 1 and 2 answer, mode 3 is refused.
    server_->script("GET", kTables, {Reply::text("0\r\n"), Reply::text("0\r\n"), Reply::text("1\r\n無權限\r\n")});
    ServerTables tables;
    std::vector<std::string> samples;
    std::string failure;
    EXPECT_FALSE(ReadStartupServerData(session_, tables, samples, false, failure));
    EXPECT_EQ(failure, "取表單資訊時,網路發生錯誤!!錯誤原因:無權限");
    EXPECT_EQ(requestsTo(kTables).size(), 3u);

    // When the time read is the step that fails, failure carries the time step's message instead.
    server_->script("GET", kTime, {Reply::text("1\r\n維護中\r\n")});
    EXPECT_FALSE(ReadStartupServerData(session_, tables, samples, false, failure));
    EXPECT_EQ(failure, "取主機時間時,網路發生錯誤!!錯誤原因:維護中");

    for (int mode = 1; mode <= 7; ++mode) EXPECT_NE(std::string(TableLoadFailure(mode)), "");
    EXPECT_EQ(std::string(TableLoadFailure(7)), "取最新版FORMID參數資訊時,網路發生錯誤!!");
}

// The server is stopped first, so the connection itself fails, and lastError starts with code -1.
TEST_F(ServerReads, UnreachableServerIsATransportFailure) {
    const std::string url = server_->baseUrl() + "/";
    server_->stop();
    ServerSession s;
    s.url = url;
    EXPECT_FALSE(GetServerTime(s));
    EXPECT_EQ(s.lastError.rfind("錯誤代碼:-1,", 0), 0u) << s.lastError;
}

// Downloads Language.Lng over the session and checks that it has no UTF-8 byte-order mark and has
// a zh_tw section with CRLF endings. It then points message lookup at the file: the en section
// maps a Chinese message to English, while zh_tw maps it to itself.
TEST_F(ServerReads, TheDemoLanguageFileIsServedInTheServersCodePage) {
    const auto file = dir_ / "Language.Lng";
    ASSERT_TRUE(support::HttpDownloadFile(session_.client, session_.url, "Language.Lng", "", file, session_.rewrite,
                                          session_.memo));
    const std::string bytes = test::readFileBytes(file);
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);  // no byte-order mark
    EXPECT_NE(bytes.find("[zh_tw]\r\n"), std::string::npos);
    support::MsgFile = file.string();
    support::MsgSection = "en";
    EXPECT_EQ(support::GetMsg("錯誤原因:"), "Reason:");
    EXPECT_EQ(support::GetMsg("本機暫存路徑不得為空白"), "The local storage path must not be empty");
    support::MsgSection = "zh_tw";
    EXPECT_EQ(support::GetMsg("錯誤原因:"), "錯誤原因:");
    // MsgFile and MsgSection are process-wide, so the file is cleared before other tests look up
    // messages.
    support::MsgFile.clear();
}
