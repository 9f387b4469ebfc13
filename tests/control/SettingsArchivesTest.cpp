/*
 * Tests SettingsArchives, which asks the back office for a settings archive of one settype,
 * unpacks it into a folder and stamps LastDateTime.dat with the server clock's current time. Each
 * fetch sends as lastupdate the stamp of the previous fetch, or fourteen zeros when there is none,
 * and an archive comes down only when the office's change time is later. The tests pin the server
 * clock through an injected steady time and cover the short replies that mean nothing newer or a
 * failure. They also check that bad archives leave the previous files and stamp as they were. The
 * last test covers PostPrintLog's form-encoded POST and how its reply is read.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "control/server/PrintLog.h"
#include "control/startup/SettingsArchives.h"
#include "control/store/ListFile.h"
#include "support/TimeHelpers.h"

using namespace dokarscan;
using namespace dokarscan::control;
namespace fs = std::filesystem;
using fakeserver::Reply;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// A reply containing this login-page tag is reported as an expired session.
const std::string kLoginTag = "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>";

class SettingsArchivesTest : public test::DownloadServerTest {
protected:
    // The OMR and keyin target folders exist before any download.
    void SetUp() override {
        DownloadServerTest::SetUp();
        omr = dir_ / "data/DokarScan/OMRSITE/";
        keyin = dir_ / "data/DokarScan/Site/";
        fs::create_directories(omr);
        fs::create_directories(keyin);
    }

    // The server's clock was read at 10:01:30 and has not moved since.
    SettingsArchives archives() {
        // The clock takes its steady time from steadyNow, so a test moves server time by advancing
        // steadyNow after set() has fixed the server time at serverRead.
        session_.clock = ServerClock(support::Clock::system(), [this] { return steadyNow; });
        EXPECT_TRUE(session_.clock.set(serverRead));
        return SettingsArchives(session_);
    }

    // Holds one top-level file and one nested file, each carrying the version, so a replaced set
    // can be seen.
    static std::string omrArchive(const std::string& version) {
        return fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "<form v='" + version + "'/>"},
                                                    {"forms/10000002011112A.xml", "<f2 " + version + "/>"}});
    }
    // Lists the lastupdate values sent for one settype, in request order, with "?" for a request
    // that sent none.
    std::vector<std::string> lastUpdatesAsked(const std::string& settype) const {
        std::vector<std::string> out;
        for (const auto& r : requestsTo("/service/dokarc/DOKARC01/settings"))
            if (r.param("settype") == settype) out.push_back(r.param("lastupdate").value_or("?"));
        return out;
    }

    std::string serverRead = "20240102100130";
    std::chrono::steady_clock::time_point steadyNow{};
    fs::path omr, keyin;
};

// The first fetch asks with zeros; the second finds nothing newer but still removes the archive
// left by the first and keeps the stamp; the third asks with that same stamp and gets the change
// made at 11:00.
TEST_F(SettingsArchivesTest, FetchedOnceThenOnlyWhenTheServerHasSomethingNewer) {
    office().putSettings("3", omrArchive("1"), "20240101120000");
    ASSERT_TRUE(archives().DownloadOmrSettings(omr)) << session_.lastError;
    EXPECT_EQ(test::readFileBytes(omr / "10000001011112A.xml"), "<form v='1'/>");
    EXPECT_EQ(test::readFileBytes(omr / "forms/10000002011112A.xml"), "<f2 1/>");
    EXPECT_TRUE(fs::exists(omr / "OMRSet.zip"));
    EXPECT_EQ(test::readFileBytes(omr / "LastDateTime.dat"), "20240102100130\r\n");

    // Nothing newer: nothing changes.
    ASSERT_TRUE(archives().DownloadOmrSettings(omr)) << session_.lastError;
    EXPECT_EQ(test::readFileBytes(omr / "LastDateTime.dat"), "20240102100130\r\n");
    EXPECT_FALSE(fs::exists(omr / "OMRSet.zip"));

    // A change after the last fetch comes down and replaces the files.
    office().putSettings("3", omrArchive("2"), "20240102110000");
    ASSERT_TRUE(archives().DownloadOmrSettings(omr)) << session_.lastError;
    EXPECT_EQ(test::readFileBytes(omr / "forms/10000002011112A.xml"), "<f2 2/>");
    EXPECT_EQ(lastUpdatesAsked("3"), (std::vector<std::string>{"00000000000000", "20240102100130", "20240102100130"}));
    // The staging folder is gone.
    for (const auto& e : fs::directory_iterator(omr.parent_path().parent_path()))
        EXPECT_EQ(e.path().filename().string().find(".unpack"), std::string::npos) << e.path();
}

// A server time read at 23:59:50 plus 25 seconds of steady time gives 00:00:15 on the next day, so
// the stamp becomes 20240103000015.
TEST_F(SettingsArchivesTest, AFetchAcrossTheServersMidnightIsStampedWithTheNextDay) {
    office().putSettings("3", omrArchive("1"), "20240101120000");
    serverRead = "20240102235950";
    SettingsArchives a = archives();
    steadyNow += std::chrono::seconds(25);
    ASSERT_TRUE(a.DownloadOmrSettings(omr)) << session_.lastError;
    EXPECT_EQ(test::readFileBytes(omr / "LastDateTime.dat"), "20240103000015\r\n");
}

// Settype "2" unpacks into the keyin folder as KeyinSet.zip and writes no OMR stamp.
TEST_F(SettingsArchivesTest, KeyinSettingsHaveTheirOwnKindArchiveAndFolder) {
    office().putSettings("2", fakeserver::DownloadBackOffice::zip({{"keyin.xml", "<k/>"}}), "20240101000000");
    ASSERT_TRUE(archives().DownloadKeyinSettings(keyin)) << session_.lastError;
    EXPECT_EQ(test::readFileBytes(keyin / "keyin.xml"), "<k/>");
    EXPECT_TRUE(fs::exists(keyin / "KeyinSet.zip"));
    EXPECT_FALSE(fs::exists(omr / "LastDateTime.dat"));
    EXPECT_EQ(lastUpdatesAsked("2"), std::vector<std::string>{"00000000000000"});
    EXPECT_EQ(requestsTo("/service/dokarc/DOKARC01/settings")[0].header("Cookie"), "JSESSIONID=abc");
}

// Four spellings of "nothing newer" return true with no error. A status-1 reason, a login page
// (even one padded with 3000 blanks) and HTTP 503 return false. No stamp or archive is written in
// any case.
TEST_F(SettingsArchivesTest, ShortRepliesSayNothingNewerOrFail) {
    struct Case {
        Reply reply;
        bool ok;
        std::string error;
    };
    const std::vector<Case> cases = {
        {Reply::text("nodata\r\n"), true, ""},
        {Reply::text("NO_FILE\r\n"), true, ""},
        {Reply::text("NO_DATA\r\n"), true, ""},
        {Reply::text("NO FILE\r\n"), true, ""},
        {Reply::text("1\r\n設定檔不存在\r\n"), false, "錯誤原因:設定檔不存在"},
        {Reply::text("<html>" + kLoginTag + "</html>\r\n"), false, "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("<html>" + kLoginTag + std::string(3000, ' ') + "</html>\r\n"), false,
         "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("down", 503), false, "錯誤代碼:503,Service Unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body.substr(0, 40));
        session_.lastError.clear();
        office().putSettingsReply("3", c.reply);
        EXPECT_EQ(archives().DownloadOmrSettings(omr), c.ok);
        EXPECT_EQ(session_.lastError, c.error);
        EXPECT_FALSE(fs::exists(omr / "LastDateTime.dat"));
        EXPECT_FALSE(fs::exists(omr / "OMRSet.zip"));
    }
}

// A failed fetch leaves the settings of the last fetch whole.
TEST_F(SettingsArchivesTest, BadArchivesLeaveTheOldSettingsWhole) {
    office().putSettings("3", omrArchive("1"), "20240101120000");
    ASSERT_TRUE(archives().DownloadOmrSettings(omr)) << session_.lastError;
    using Entry = fakeserver::DownloadBackOffice::Entry;
    // The bad archives hold entries that would land outside the folder (through a parent, an
    // absolute or a backslash path), a symbolic link, a file where a nested folder must go, and
    // bytes that are not an archive at all.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"parent", fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "bad"}, {"../../evil.xml", "x"}})},
        {"absolute", fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "bad"}, {"/tmp/evil.xml", "x"}})},
        {"backslash", fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "bad"}, {"..\\evil.xml", "x"}})},
        {"link", fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "bad"}, Entry{"l.xml", "/etc", true}})},
        {"folder in the way",
         fakeserver::DownloadBackOffice::zip({{"10000001011112A.xml", "bad"}, {"forms", "a file where a folder is"}})},
        {"not an archive", std::string(2000, 'z')},
    };
    for (const auto& [name, archive] : bad) {
        SCOPED_TRACE(name);
        office().putSettingsReply("3", std::nullopt);
        // The change time lies far after the stamp, so each case attempts a download.
        office().putSettings("3", archive, "20990101000000");
        // The whole temporary tree is snapshotted first; afterwards it must equal that snapshot
        // minus OMRSet.zip, so nothing was written elsewhere and no staging folder is left.
        const auto outsideBefore = test::treeOf(dir_.path());
        EXPECT_FALSE(archives().DownloadOmrSettings(omr));
        EXPECT_THAT(session_.lastError, StartsWith("錯誤原因:"));
        EXPECT_EQ(test::readFileBytes(omr / "10000001011112A.xml"), "<form v='1'/>");
        EXPECT_EQ(test::readFileBytes(omr / "LastDateTime.dat"), "20240102100130\r\n");
        auto after = test::treeOf(dir_.path());
        auto before = outsideBefore;
        // Only the old archive file is gone.
        before.erase(std::remove(before.begin(), before.end(), "data/DokarScan/OMRSITE/OMRSet.zip"), before.end());
        EXPECT_EQ(after, before);
    }
}

// The body is form-encoded: the UTF-8 bytes are percent-encoded, the space becomes "+", and "&" in
// verify becomes %26. After that, only an "OK" reply counts as success.
TEST_F(SettingsArchivesTest, PrintLogReportsTheCaseAndReadsTheReply) {
    EXPECT_TRUE(PostPrintLog(session_, "資料 x", "v&1", "A0001")) << session_.lastError;
    const auto sent = requestsTo("/service/dokarc/DOKARC06/printlog");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "data=%E8%B3%87%E6%96%99+x&verify=v%261&case_no=A0001");
    EXPECT_EQ(sent[0].header("Cookie"), "JSESSIONID=abc");

    struct Case {
        Reply reply;
        bool ok;
        std::string error;
    };
    const std::vector<Case> cases = {
        {Reply::text("OK\r\n"), true, ""},
        {Reply::text("1\r\n無此案件\r\n"), false, "錯誤原因:無此案件"},
        {Reply::text("<html>" + kLoginTag + "</html>"), false, "錯誤原因:閒置過久或被登出,請重新登入"},
        {Reply::text("boom", 500), false, "錯誤代碼:500,Internal Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.body);
        session_.lastError.clear();
        office().setPrintLogReply(c.reply);
        EXPECT_EQ(PostPrintLog(session_, "d", "v", "A0001"), c.ok);
        EXPECT_EQ(session_.lastError, c.error);
    }
}

}  // namespace
