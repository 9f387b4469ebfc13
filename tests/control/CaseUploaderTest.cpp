/*
 * Drives CaseUploader end to end through UploaderFixture. Cases are built on disk, run() uploads
 * them to the fake back office, and each test checks the result counters, the operator prompts,
 * which case folders remain and which requests reached the server. The tests cover the HTTP form
 * and archive layout, preconditions that refuse before any request, the cut-off time read on the
 * server's clock, reply handling that stops the run at the first failing case, damaged and
 * oversized cases, old-case reports and FirstImg.zip packing in ESCAN, and per-case checks in
 * FSCAN. Fixture state persists within a test, so tests that loop over rows reset the folders,
 * prompts or request log themselves.
 */
#include <ctime>
#include <functional>
#include <random>

#include "UploaderFixture.h"
#include "control/store/CaseRemoval.h"
#include "support/HttpEncoding.h"
#include "support/ZipArchive.h"

namespace dokarscan::control::test {
namespace {

using fakeserver::Reply;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The path whose replies tests script to make the upload itself fail. requestsTo matches it by its
// trailing part.
constexpr const char* kUploadPath = "/service/dokarc/DOKARC02/caseupload";

class CaseUploaderTest : public UploaderFixture {};

// C2 is marked not new, so it is counted as unable to upload and kept. C1 and C3 are sent and
// deleted, and the run ends with one summary prompt.
TEST_F(CaseUploaderTest, ThreeCasesOneNotNewOverHttp) {
    makeCase("C1");
    makeCase("C2");
    makeCase("C3");
    office().markNotNew("C2");
    // The form_id part checked below is this id.
    lastInitFormIds = {"A0000001011112A"};

    const auto result = run();

    EXPECT_EQ(result.sent, 2);
    EXPECT_EQ(result.cannotUpload, 1);
    EXPECT_TRUE(result.finished);
    EXPECT_THAT(prompts.messages, ElementsAre("傳送完成\r\n成功件【2】件\r\n無法上傳件【1】件"));
    EXPECT_TRUE(caseGone("C1"));
    EXPECT_TRUE(caseKept("C2"));
    EXPECT_TRUE(caseGone("C3"));
    EXPECT_EQ(ui.events, (Lines{"prepare", "refresh"}));
    EXPECT_THAT(ui.logLines, ElementsAre("按下上傳"));
    EXPECT_FALSE(ui.busy);

    // The new-case test carries data, verify, case and business line.
    const auto isNew = requestsTo("DOKARC05/isnew");
    // The new-case test is asked for each of the three cases, including the one that turns out not
    // new.
    ASSERT_EQ(isNew.size(), 3u);
    EXPECT_EQ(isNew[0].param("data"), props.data);
    EXPECT_EQ(isNew[0].param("verify"), "VERIFY01");
    EXPECT_EQ(isNew[0].param("case_no"), "C1");
    EXPECT_EQ(isNew[0].param("work_no"), "W1");

    const auto received = office().received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].caseNo, "C1");
    EXPECT_EQ(received[1].caseNo, "C3");
    // The parts as the fields text splits: an empty value under its name + "=".
    std::vector<std::pair<std::string, std::string>> parts;
    for (const auto& p : received[0].parts) parts.emplace_back(p.name, p.filename);
    EXPECT_THAT(parts,
                ElementsAre(std::pair{"data", ""}, std::pair{"verify", ""}, std::pair{"form_id", ""},
                            std::pair{"loan_doc=", ""}, std::pair{"case_no", ""}, std::pair{"doc_data", ""},
                            std::pair{"doc_data1=", ""}, std::pair{"attach", ""}, std::pair{"case_page", ""},
                            std::pair{"file_size", ""}, std::pair{"must_formid", ""}, std::pair{"last_add_formid", ""},
                            std::pair{"form_code", ""}, std::pair{"ftp_image_path=", ""}, std::pair{"in_doc1=", ""},
                            std::pair{"in_doc2=", ""}, std::pair{"file", "Img.zip"}));
    std::map<std::string, std::string> v;
    // Keys each part by its name up to '=', so "loan_doc=" becomes "loan_doc". A name without '='
    // gives npos, and substr keeps the whole name.
    for (const auto& p : received[0].parts) v[p.name.substr(0, p.name.find('='))] = p.content;
    EXPECT_EQ(v["data"], support::UrlEncodeUtf8(props.data));
    EXPECT_EQ(v["form_id"], "A0000001011112A");  // the divider page does not count
    EXPECT_EQ(v["case_no"], "C1");
    // One tab-separated row per document, joined by CRLF, then URL-encoded.
    EXPECT_EQ(v["doc_data"], support::UrlEncodeUtf8("V0000001\t1\t1\tY\r\nA0000001\t1\t2\tY\r\nB0000001\t1\t1\tY"));
    EXPECT_EQ(v["attach"], "N");
    // Four pages, matching the four numbered tif entries in the archive.
    EXPECT_EQ(v["case_page"], "4");
    EXPECT_EQ(v["file_size"], "0");
    // must_formid has one entry per page (four, with A0000001011112A twice), and last_add_formid
    // has one per document (three). form_code lists the same four page ids in another order,
    // separated by commas.
    EXPECT_EQ(v["must_formid"], "V0000001010001A@#,A0000001011112A@#,A0000001011112A@#,B0000001011112A");
    EXPECT_EQ(v["last_add_formid"], "V0000001010001A@#,A0000001011112A@#,B0000001011112A");
    EXPECT_EQ(v["form_code"], "B0000001011112A,V0000001010001A,A0000001011112A,A0000001011112A");
    EXPECT_EQ(v["ftp_image_path"], "");

    // The pages come first, numbered 001 to 004, followed by the list files in a fixed order.
    EXPECT_THAT(
        entriesOf(received[0].archive),
        ElementsAre("001_V0000001010001A.tif", "002_A0000001011112A.tif", "003_A0000001011112A.tif",
                    "004_B0000001011112A.tif", "Context.dat", "Context_DocNo.dat", "scanlist.dat", "FormCode_Name.dat",
                    "DocNo_Name.dat", "CaseDocNo.dat", "CaseDocNo_Copies.dat", "DocDir.dat", "In_Wh.dat"));
}

TEST_F(CaseUploaderTest, PreconditionsRefuseBeforeAnythingIsSent) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string message;
    };
    // Each row breaks one precondition on an otherwise sendable case C1: no information loaded, an
    // unnumbered case listed, pages left unclassified, or no case list at all.
    const std::vector<Case> cases = {
        {"not started", [this] { infoLoaded = false; }, "資訊尚未下載完成,請稍候或重新進入"},
        {"unassigned case", [this] { addCase("未配號0001"); }, "尚有「無案件編號」之案件，無法上傳"},
        {"unclassified pages", [this] { makeDoc("C1", "S_Attach", {"001.tif"}); }, "尚有未歸類文件,無法上傳"},
        {"no case", [this] { fs::remove(root / "CaseList.dat"); }, "無影像需傳送"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty root so one row's damage does not carry into the next.
        fs::remove_all(root);
        fs::create_directories(root);
        infoLoaded = true;
        prompts.messages.clear();
        makeCase("C1");
        c.arrange();
        const auto result = run();
        EXPECT_FALSE(result.finished);
        EXPECT_THAT(prompts.messages, ElementsAre(c.message));
        // No Upload folder means packing never started.
        EXPECT_FALSE(fs::exists(caseDir("C1") / "Upload"));
    }
    // The request log is never cleared in the loop, so zero here proves that no row sent anything.
    EXPECT_EQ(server.requestCount(), 0u);
}

// Today's local time at the given hour.
std::chrono::system_clock::time_point todayAt(int hour, int minute) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

TEST_F(CaseUploaderTest, AfterTheCutOffTheOperatorIsAskedAndCancelSendsNothing) {
    makeCase("C1");
    params.caseInTime = "16:30:00";
    // 17:00 local is after the 16:30:00 cut-off, and the server's time has not been read.
    support::FixedClock late(todayAt(17, 0));
    session.clock = ServerClock(late);  // not read from the server: the local time

    auto result = run();
    // No confirm answer is scripted, so the question is not answered Yes. Nothing is packed and no
    // request is made.
    EXPECT_THAT(prompts.messages, ElementsAre("己超過收件時間(16:30:00),預定作業日為下個營業日,是否繼續上傳??"));
    EXPECT_FALSE(result.finished);
    EXPECT_FALSE(fs::exists(caseDir("C1") / "Upload"));
    EXPECT_EQ(server.requestCount(), 0u);

    prompts.messages.clear();
    // Answering Yes on the second run lets the same case go.
    prompts.confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    result = run();
    EXPECT_EQ(result.sent, 1);
    EXPECT_TRUE(caseGone("C1"));
}

TEST_F(CaseUploaderTest, TheCutOffIsReadOnTheServersClock) {
    params.caseInTime = "16:30:00";
    support::FixedClock clockAt(todayAt(16, 0));
    session.clock = ServerClock(clockAt);
    auto before = [this] { return CaseUploader(env(), ui, prompts, checks).IsBeforeCaseInTime(); };
    // Through the trace: 16:00 is before 16:30. A server time of exactly 16:30:00 is not before,
    // so the cut-off itself counts as late. 00:30 of the next day is before again. An empty
    // cut-off never blocks, and text that is not a time throws.
    EXPECT_TRUE(before());                             // before the server's time is read: the local 16:00
    ASSERT_TRUE(session.clock.set("20261212163000"));  // the server is half an hour ahead
    EXPECT_FALSE(before());
    clockAt.set(todayAt(23, 30));
    ASSERT_TRUE(session.clock.set("20261213003000"));  // 00:30 of the next day
    EXPECT_TRUE(before());
    params.caseInTime = "";
    EXPECT_TRUE(before());
    params.caseInTime = "late";
    EXPECT_THROW(before(), std::runtime_error);

    // Once the start-up has read the server's time, that clock decides, whatever the local one says.
    params.caseInTime = "16:30:00";
    auto steadyNow = std::chrono::steady_clock::now();
    // The injected steady clock shows the server's time advancing by the steady time elapsed since
    // set().
    session.clock = ServerClock(clockAt, [&steadyNow] { return steadyNow; });
    ASSERT_TRUE(session.clock.set("20261212162959"));
    EXPECT_TRUE(before());
    // 16:29:59 plus one second reaches 16:30:00, so the cut-off has passed.
    steadyNow += std::chrono::seconds(1);  // the server reaches the cut-off
    EXPECT_FALSE(before());
    // 16:30:00 plus eight hours is 00:30 of the next day, which is before the cut-off again.
    steadyNow += std::chrono::hours(8);  // past the server's midnight: the next day's 00:30
    EXPECT_TRUE(before());
}

TEST_F(CaseUploaderTest, NothingToSendDeletesTheCaseAndCountsItAsSent) {
    makeCase("C1");
    // The back office reports nothing to send for C1. It is deleted, counted as sent, and no
    // caseupload request is made.
    office().markNothingToSend("C1");
    const auto result = run();
    EXPECT_EQ(result.sent, 1);
    EXPECT_TRUE(caseGone("C1"));
    EXPECT_THAT(requestsTo("DOKARC02/caseupload"), IsEmpty());
    EXPECT_THAT(prompts.messages, ElementsAre("傳送完成\r\n成功件【1】件"));
}

TEST_F(CaseUploaderTest, AFailedUploadKeepsTheCaseAndEndsTheRunWithoutSummary) {
    struct Case {
        std::string name;
        Reply reply;
        std::string message;
    };
    // Expected messages: a refusal's reason gets a full stop added, and either login-script page
    // gives the same re-login message. Other HTML is shown by its first non-blank line, and an
    // HTTP error shows its status and reason.
    const std::vector<Case> cases = {
        {"refusal", Reply::text("1\r\n文件不齊\r\n"), "文件不齊。"},
        {"expired login",
         Reply::text("<html>\r\n<script type=\"text/javascript\" src=\"scripts/DOKAR00/login.js\"></script>\r\n"),
         "閒置過久或被登出,請重新登入"},
        {"login page of the services",
         Reply::text("<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>\r\n"),
         "閒置過久或被登出,請重新登入"},
        {"front end's page with status 200", Reply::text("<html>Service Temporarily Unavailable</html>\r\n"),
         "<html>Service Temporarily Unavailable</html>"},
        {"web page after blank lines", Reply::text("\r\n<!DOCTYPE html>\r\n<html><body>0</body></html>\r\n"),
         "<!DOCTYPE html>"},
        {"empty reply", Reply::text(""), "上傳案件(C1)時,伺服器沒有回覆,案件保留於本機"},
        {"server error", Reply::text("oops", 500), "500 Internal Server Error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh root per row so each run sees C1 and C2 untouched.
        fs::remove_all(root);
        fs::create_directories(root);
        makeCase("C1");
        makeCase("C2");
        prompts.messages.clear();
        ui.events.clear();
        server.clearRequests();
        server.script("POST", kUploadPath, {c.reply});

        const auto result = run();

        EXPECT_FALSE(result.finished);
        EXPECT_EQ(result.sent, 0);
        EXPECT_THAT(prompts.messages, ElementsAre(c.message));
        EXPECT_TRUE(caseKept("C1"));
        EXPECT_TRUE(caseKept("C2"));
        // C1's page keeps the tag of its document folder and file name, as before the run.
        EXPECT_EQ(pageTag(caseDir("C1") / "A0000001" / "002_A0000001011112A.tif"), "A0000001/002_A0000001011112A.tif");
        EXPECT_FALSE(fs::exists(caseDir("C2") / "Upload"));  // the run stopped at C1
        // Exactly one upload request: the run stopped at C1 without trying C2.
        EXPECT_EQ(requestsTo("DOKARC02/caseupload").size(), 1u);
        EXPECT_EQ(ui.events, (Lines{"prepare", "refresh"}));
        EXPECT_FALSE(ui.busy);
    }
}

TEST_F(CaseUploaderTest, ATransportFailureInTheMiddleOfABatchKeepsTheRestOfTheCases) {
    makeCase("C1");
    makeCase("C2");
    makeCase("C3");
    Reply dropped = Reply::text("0\r\n");
    // The second upload's reply is cut after zero bytes, so C2 gets no answer at all. C1, already
    // confirmed, is deleted, while C2 and C3 stay.
    dropped.truncateAfter = 0;
    server.script("POST", kUploadPath, {Reply::text("0\r\n"), dropped});

    const auto result = run();

    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(caseGone("C1"));
    EXPECT_TRUE(caseKept("C2"));
    EXPECT_TRUE(caseKept("C3"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    // A transport failure is reported with a message beginning "-1 ".
    EXPECT_THAT(prompts.messages[0], StartsWith("-1 "));
    EXPECT_EQ(requestsTo("DOKARC02/caseupload").size(), 2u);
}

TEST_F(CaseUploaderTest, ANewCaseTestThatFailsStopsTheRun) {
    makeCase("C1");
    server.script("GET", "/service/dokarc/DOKARC05/isnew", {Reply::text("1\r\n查無案件\r\n")});
    auto result = run();
    // A failing new-case test shows its reason with punctuation added and stops before any
    // transfer-information request.
    EXPECT_THAT(prompts.messages, ElementsAre("查無案件。."));
    EXPECT_FALSE(result.finished);
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_THAT(requestsTo("DOKARC02/ftps"), IsEmpty());

    prompts.messages.clear();
    server.script("GET", "/service/dokarc/DOKARC05/isnew", {Reply::text("0\r\n")});
    run();
    // A success reply with no further line gives the index-count message. One with the second line
    // "2" gives the value message.
    EXPECT_THAT(prompts.messages, ElementsAre("OCX:Index Count error."));
    prompts.messages.clear();
    server.script("GET", "/service/dokarc/DOKARC05/isnew", {Reply::text("0\r\n2\r\n")});
    run();
    EXPECT_THAT(prompts.messages, ElementsAre("OCX:Value error."));
}

// The missing page is found before transfer information is requested, and the message names it by
// its document folder and file.
TEST_F(CaseUploaderTest, ACaseWithAMissingPageIsKeptAndNotSent) {
    makeCase("C1");
    fs::remove(caseDir("C1") / "A0000001" / "002_A0000001011112A.tif");
    const auto result = run();
    EXPECT_FALSE(result.finished);
    EXPECT_THAT(
        prompts.messages,
        ElementsAre(
            "案件(C1)缺少影像檔(A0000001/002_A0000001011112A.tif),無法上傳,請重新進入本作業,仍缺少時請洽系統管理員"));
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_THAT(requestsTo("DOKARC02/ftps"), IsEmpty());
    EXPECT_THAT(requestsTo("DOKARC02/caseupload"), IsEmpty());
}

TEST_F(CaseUploaderTest, ADamagedCaseStaysWithWhatIsMissingAfterTheCasesBeforeItAreSent) {
    struct Damage {
        std::string name;
        std::function<void(const fs::path& caseFolder)> apply;
        std::string missing;  // what the message names
    };
    // Each row damages C2 differently. The expected text is the part of the message that names
    // what is missing.
    const std::vector<Damage> damages = {
        {"a listed case without its folder", [](const fs::path& c) { fs::remove_all(c); }, "的資料夾已不存在"},
        {"no copies list", [](const fs::path& c) { fs::remove(c / "CaseDocNo_Copies.dat"); }, "缺少文件份數檔「"},
        {"a listed document folder missing", [](const fs::path& c) { fs::remove_all(c / "A0000001"); },
         "A0000001」已不存在"},
        {"listed pages in a folder the document list does not name",
         [this](const fs::path& c) {
             // The rewritten lists drop B0000001 while its folder and page stay on disk.
             store.writeList(c / "CaseDocNo.dat", {"V0000001", "A0000001"});
             store.writeList(c / "CaseDocNo_Copies.dat", {"1", "1"});
         },
         "B0000001」內有文件清單未列出的影像"},
    };
    for (size_t i = 0; i < damages.size(); ++i) {
        const Damage& d = damages[i];
        SCOPED_TRACE(d.name);
        // The back office takes a case number once.
        const std::string row = std::to_string(i);
        const std::string c1 = "C1_" + row, c2 = "C2_" + row, c3 = "C3_" + row;
        fs::remove_all(root);
        fs::create_directories(root);
        makeCase(c1);
        makeCase(c2);
        makeCase(c3);
        // Only the middle case is damaged, so C1 goes first and C3 is never reached.
        d.apply(caseDir(c2));
        prompts.messages.clear();
        ui.logLines.clear();
        ui.events.clear();
        checks.refusals.clear();
        const size_t before = office().received().size();

        const auto result = run();

        // The first case went as the run orders; the run ended at the damaged one with its own message.
        EXPECT_FALSE(result.finished);
        EXPECT_EQ(result.sent, 1);
        ASSERT_EQ(prompts.messages.size(), 1u);
        const std::string message = prompts.messages[0];
        // In the operator's words: the case, what is wrong, what to do.
        EXPECT_THAT(message, StartsWith("案件(" + c2 + ")"));
        EXPECT_THAT(message, HasSubstr(d.missing));
        EXPECT_THAT(message, HasSubstr(",無法上傳,請"));
        EXPECT_THAT(ui.logLines, ::testing::Contains(message));
        // The refusal is also handed to the check service, with the case number and the same
        // message.
        EXPECT_EQ(checks.refusals, (std::vector<std::pair<std::string, std::string>>{{c2, message}}));
        ASSERT_EQ(office().received().size(), before + 1);
        EXPECT_EQ(office().received()[before].caseNo, c1);
        EXPECT_TRUE(caseGone(c1));
        // After C1 is removed, the case list still holds C2 and C3 in their original order.
        EXPECT_THAT(lines(root / "CaseList.dat"), ElementsAre(c2, c3));
        EXPECT_TRUE(caseKept(c3));
        EXPECT_EQ(ui.events, (Lines{"prepare", "refresh"}));
        EXPECT_FALSE(ui.busy);

        // The same message every time, and nothing of it goes.
        prompts.messages.clear();
        // A second run stops at the same case with the same message, so C3 still does not go.
        run();
        EXPECT_THAT(prompts.messages, ElementsAre(message));
        EXPECT_EQ(office().received().size(), before + 1);

        // Once the operator deletes it, the rest goes.
        CaseRemoval(store).remove(c2);
        EXPECT_TRUE(caseGone(c2));
        prompts.messages.clear();
        EXPECT_TRUE(run().finished);
        ASSERT_EQ(office().received().size(), before + 2);
        EXPECT_EQ(office().received()[before + 1].caseNo, c3);
        EXPECT_TRUE(caseGone(c3));
    }
}

TEST_F(CaseUploaderTest, TransferInformationFailureNamesTheReason) {
    makeCase("C1");
    // A refusal of the transfer information is shown with its reason wrapped in the failure
    // message, and the case stays.
    server.script("POST", "/service/dokarc/DOKARC02/ftps", {Reply::text("1\r\n未開放上傳\r\n")});
    run();
    EXPECT_THAT(prompts.messages, ElementsAre("取案件上傳資訊失敗!!錯誤原因:未開放上傳"));
    EXPECT_TRUE(caseKept("C1"));
}

// Random bytes of the given length (the same prefix for every length).
std::string noise(size_t size) {
    // The fixed seed 7 gives every length the same prefix. Only the low byte of each draw is used,
    // so the bytes barely compress and the archive size follows the page size closely.
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
    return bytes;
}

TEST_F(CaseUploaderTest, AnArchiveOfExactlyTheLimitIsSentAndOneByteMoreIsRefused) {
    // maxUploadSize "1" is read as 1 MB, which is 1048576 bytes.
    constexpr long long kLimit = 1048576;
    params.maxUploadSize = "1";
    addCase("C1");
    makeDoc("C1", "A0000001", {"001_A0000001011112A.tif"});
    const fs::path page = caseDir("C1") / "A0000001" / "001_A0000001011112A.tif";
    UploadFolder folder(store, lookup, tables);

    // Finds the page size that gives an archive of `target` bytes, packing the
    // case as the upload does (a limit of 0 stops every upload after packing).
    auto fitArchive = [&](long long target) {
        // A copy of the environment that differs only in its parameters. Its limit of 0 makes each
        // probe upload stop right after packing.
        ServerParameters probe = params;
        probe.maxUploadSize = "0";
        UploadEnvironment e = env();
        UploadEnvironment probing{e.session,    e.props,   probe,  e.tables,          e.store,  e.lookup,
                                  e.customDocs, e.useCase, e.docs, e.lastInitFormIds, e.ftpLog, e.infoLoaded};
        // The probe's refusals go to this silent prompt service instead of the one the test
        // checks.
        platform::ui::ScriptedPromptService quiet;
        CaseUploader uploader(probing, ui, quiet, checks);
        // Starts 4096 bytes below the limit and corrects the page by the size error each round.
        // For example, if the archive is 1044700 bytes and the target is 1048577, the page grows
        // by 3877 bytes. Thirty rounds are allowed before failing.
        long long size = kLimit - 4096;
        for (int i = 0; i < 30; ++i) {
            dokarscan::test::writeFileBytes(page, noise(static_cast<size_t>(size)));
            const fs::path up = folder.buildUploadFolder("C1");
            uploader.UploadCase(up, "C1");
            const auto archive = static_cast<long long>(fs::file_size(up / "Img.zip"));
            if (archive == target) return;
            size += target - archive;
        }
        FAIL() << "no page size gives an archive of " << target << " bytes";
    };

    fitArchive(kLimit + 1);
    run();
    // One byte over still shows as 1.000MB, because 1048577 divided by 1048576 rounds to 1.000 at
    // three decimals.
    EXPECT_THAT(prompts.messages, ElementsAre("C1目前上傳檔案大小為1.000MB，已超過1MB，無法上傳"));
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_THAT(requestsTo("DOKARC02/ftps"), IsEmpty());

    prompts.messages.clear();
    fitArchive(kLimit);
    const auto result = run();
    EXPECT_EQ(result.sent, 1);
    ASSERT_EQ(office().received().size(), 1u);
    // An archive of exactly the limit is accepted and arrives whole.
    EXPECT_EQ(office().received()[0].archive.size(), static_cast<size_t>(kLimit));
}

TEST_F(CaseUploaderTest, ALimitThatIsNoNumberEndsTheRunWithItsName) {
    makeCase("C1");
    // A limit that is not a number stops the run. The message names the parameter, and the busy
    // state is cleared.
    params.maxUploadSize = "ten";
    run();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_THAT(prompts.messages[0], HasSubstr("MAX_UPLOAD_SIZE"));
    EXPECT_TRUE(caseKept("C1"));
    EXPECT_FALSE(ui.busy);
}

TEST_F(CaseUploaderTest, OneCaseSentInDscanClosesThePage) {
    // In DSCAN a single sent case gets its own message and the page is closed after the refresh.
    props.mode = "DSCAN";
    makeCase("C1");
    const auto result = run();
    EXPECT_EQ(result.sent, 1);
    EXPECT_THAT(prompts.messages, ElementsAre("C1影像上傳完成。此案已進入下一流程"));
    EXPECT_EQ(ui.events, (Lines{"prepare", "refresh", "closePage"}));
}

TEST_F(CaseUploaderTest, EscanReportsTheOldCasesBeforeTheCaseIsDeleted) {
    props.mode = "ESCAN";
    props.modeName = "補件掃描";
    props.isExternal = "Y";
    // Entries are separated by a tab and fields by "@#,". The fifth field is sent as data,
    // URL-encoded, and the sixth as verify. Only OLD1 has a folder in the case, so only it is
    // reported.
    props.oldCaseInfo = "OLD1@#,2020@#,W1@#,Y@#,舊 資料@#,OV1@#,A0000001[1]\tOLD2@#,2021@#,W1@#,Y@#,D2@#,OV2";
    makeCase("C1");
    fs::create_directories(caseDir("C1") / "OLD1");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.dat", "Y\r\n");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.ini", "[A0000001]\r\nTO_CASEID=C1\r\n");
    fs::create_directories(caseDir("C1") / "Download");
    // The downloaded C1.zip is packed into the sent archive as its last entry, FirstImg.zip.
    dokarscan::test::writeFileBytes(caseDir("C1") / "Download" / "C1.zip", "first archive");

    const auto result = run();

    EXPECT_EQ(result.sent, 1);
    EXPECT_THAT(prompts.messages, ElementsAre("C1影像已補件完成"));
    EXPECT_EQ(ui.events, (Lines{"prepare", "refresh", "closePage"}));
    // ESCAN skips the new-case test.
    EXPECT_THAT(requestsTo("DOKARC05/isnew"), IsEmpty());
    const auto reports = office().useOtherReports();
    ASSERT_EQ(reports.size(), 1u);  // OLD2 has no folder of its own
    EXPECT_EQ(reports[0].part("data")->content, support::UrlEncodeUtf8("舊 資料"));
    EXPECT_EQ(reports[0].part("verify")->content, "OV1");
    EXPECT_EQ(reports[0].part("other_case_no")->content, "OLD1");
    EXPECT_EQ(reports[0].part("file")->filename, "UseCase.ini");
    EXPECT_EQ(reports[0].part("file")->content, "[A0000001]\r\nTO_CASEID=C1\r\n");
    EXPECT_TRUE(caseGone("C1"));
    const Lines entries = entriesOf(office().received().at(0).archive);
    EXPECT_EQ(entries.back(), "FirstImg.zip");
}

TEST_F(CaseUploaderTest, AFailedOldCaseReportKeepsTheCase) {
    props.mode = "ESCAN";
    props.oldCaseInfo = "OLD1@#,2020@#,W1@#,Y@#,D1@#,OV1";
    makeCase("C1");
    fs::create_directories(caseDir("C1") / "OLD1");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.dat", "Y\r\n");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.ini", "[A]\r\n");
    struct Case {
        Reply reply;
        std::string reason;
    };
    // Each reply is shown after the same prefix: a refusal by its reason, the login page as
    // re-login, an empty body as no data, and an HTTP error by its status code.
    for (const Case& c :
         std::vector<Case>{{Reply::text("1\r\n舊件已結案\r\n"), "錯誤原因:舊件已結案"},
                           {Reply::text("<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>\r\n"),
                            "錯誤原因:閒置過久或被登出,請重新登入"},
                           {Reply::text(""), "錯誤原因:伺服器沒有回覆資料。"},
                           {Reply::text("x", 502), "錯誤代碼:502 Bad Gateway"}}) {
        prompts.messages.clear();
        server.script("POST", "/service/dokarc/DOKARC02/useOther", {c.reply});
        const auto result = run();
        EXPECT_FALSE(result.finished);
        EXPECT_THAT(prompts.messages, ElementsAre("傳送舊件編號(OLD1)檔案時,網路發生錯誤!!" + c.reason));
        EXPECT_TRUE(caseKept("C1"));
    }
}

TEST_F(CaseUploaderTest, AnOldCaseEntryTooShortToReportFromKeepsTheCaseThatUsedIt) {
    props.mode = "ESCAN";
    // The entry stops after five fields, so there is no verify. The case stays, nothing is
    // reported, and the fifth field's text must not appear in the message.
    props.oldCaseInfo = "OLD1@#,2020@#,W1@#,Y@#,SECRET";  // no verify
    makeCase("C1");
    fs::create_directories(caseDir("C1") / "OLD1");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.dat", "Y\r\n");
    dokarscan::test::writeFileBytes(caseDir("C1") / "OLD1" / "UseCase.ini", "[A]\r\n");

    const auto result = run();

    EXPECT_FALSE(result.finished);
    EXPECT_THAT(prompts.messages, ElementsAre(StartsWith("傳送舊件編號(OLD1)檔案時,網路發生錯誤!!錯誤原因:")));
    EXPECT_THAT(prompts.messages[0], ::testing::Not(HasSubstr("SECRET")));
    EXPECT_THAT(office().useOtherReports(), IsEmpty());
    EXPECT_TRUE(caseKept("C1"));
}

// Whichever downloaded zip is chosen is always packed as FirstImg.zip.
TEST_F(CaseUploaderTest, TheFirstArchiveIsFoundWhateverTheCaseOfItsName) {
    props.mode = "ESCAN";
    props.isExternal = "Y";
    struct Row {
        std::vector<std::pair<std::string, std::string>> downloaded;
        std::string packed;
    };
    // With only C1.zip it is used. A FirstImg.zip takes precedence over it, and the name match
    // ignores letter case, as firstimg.ZIP shows.
    for (const Row& row : std::vector<Row>{{{{"C1.zip", "as downloaded"}}, "as downloaded"},
                                           {{{"C1.zip", "as downloaded"}, {"FirstImg.zip", "first"}}, "first"},
                                           {{{"C1.zip", "as downloaded"}, {"firstimg.ZIP", "first"}}, "first"}}) {
        makeCase("C1");
        fs::create_directories(caseDir("C1") / "Download");
        for (const auto& [name, bytes] : row.downloaded)
            dokarscan::test::writeFileBytes(caseDir("C1") / "Download" / name, bytes);
        const size_t before = office().received().size();

        ASSERT_EQ(run().sent, 1);

        ASSERT_EQ(office().received().size(), before + 1);
        const fs::path archive = tmp.path() / "sent.zip";
        const fs::path unpacked = tmp.path() / "sent";
        // The unpack folder is emptied each row so the compared file comes from this row's
        // archive.
        fs::remove_all(unpacked);
        fs::create_directories(unpacked);
        dokarscan::test::writeFileBytes(archive, office().received().back().archive);
        support::UnzipFile(archive, unpacked, false);
        EXPECT_EQ(dokarscan::test::readFileBytes(unpacked / "FirstImg.zip"), row.packed);
    }
}

TEST_F(CaseUploaderTest, FscanChecksEveryCaseAnewCountsFailuresAndSendsTheRest) {
    // In FSCAN every case is anchored and checked again before sending. C2 fails its check, so it
    // is kept and counted separately while the other three go.
    props.mode = "FSCAN";
    for (const char* c : {"C1", "C2", "C3", "C4"}) makeCase(c);
    checks.failing = {"C2"};

    const auto result = run();

    EXPECT_EQ(result.sent, 3);
    EXPECT_EQ(result.checkFailed, 1);
    EXPECT_THAT(prompts.messages,
                ElementsAre("傳送完成\r\n成功件【3】件\r\n檢核失敗件【1】件，請先點選「案件編號」，再點選「問號」"
                            "查看錯誤原因"));
    EXPECT_EQ(checks.anchors, (Lines{"C1", "C2", "C3", "C4"}));
    EXPECT_EQ(checks.checked, (Lines{"C1", "C2", "C3", "C4"}));
    // The failure reason is logged with the case number, after the line recording the button
    // press.
    EXPECT_THAT(ui.logLines, ElementsAre("按下上傳", "檢核失敗原因:C2: 缺少文件\r\n"));
    EXPECT_TRUE(caseGone("C1"));
    EXPECT_TRUE(caseKept("C2"));
    EXPECT_TRUE(caseGone("C3"));
    EXPECT_TRUE(caseGone("C4"));
    ASSERT_EQ(office().received().size(), 3u);
    for (const auto& c : office().received()) {
        // Every case sent in FSCAN carries an empty form_id= part.
        const auto form = std::find_if(c.parts.begin(), c.parts.end(), [](auto& p) { return p.name == "form_id="; });
        ASSERT_NE(form, c.parts.end());
        EXPECT_EQ(form->content, "");
    }
}

}  // namespace
}  // namespace dokarscan::control::test
