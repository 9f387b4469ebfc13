// Every mode that sends, from the real start-up against the demo back office
// over HTTP to the transfer button: the case the operator filed arrives with
// every page, the pages the server handed out (the case downloaded, the old
// case taken over) among them, and the store lets the case go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "DemoScanFixture.h"
#include "control/store/ListFile.h"
#include "services/UploadServices.h"
#include "support/ZipArchive.h"
#include "testsupport/QtApplication.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Answer = platform::ui::PromptService::Answer;

const std::string kScannedCase = "2026121200000001";     // the demo batch's case number
const std::string kDownloadedCase = "2026121200000002";  // the case make-demo-cases serves
const std::string kOldCase = "2025010100000009";
const char* const kOldCaseInfo =
    "2025010100000009@#,2025@#,MTG@#,N@#,old-data@#,old-verify@#,10000001[1]@#,10000007[1]";

struct Mode {
    std::string mode, name, caseId;
    std::string sentCase;     // the number the case goes under
    bool serverCase = false;  // the start-up downloads the page's case
    bool oldCase = false;     // an old case is taken over before the transfer
    std::string finalMessage;
};

std::ostream& operator<<(std::ostream& os, const Mode& m) { return os << m.mode; }

// The bytes of the pages a case's lists name: every document of
// "CaseDocNo.dat", then the unclassified folders.
Lines listedPageBytes(const fs::path& caseDir) {
    Lines folders = control::readListFile(caseDir / "CaseDocNo.dat");
    folders.insert(folders.end(), {"Attach", "S_Attach"});
    Lines bytes;
    for (const std::string& folder : folders)
        for (const std::string& page : control::readListFile(caseDir / folder / "Context.dat"))
            bytes.push_back(readFileBytes(caseDir / folder / page));
    return bytes;
}

// The bytes of the page files in a folder of the server's data.
Lines serverPageBytes(const fs::path& folder) {
    Lines bytes;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".tif") bytes.push_back(readFileBytes(e.path()));
    return bytes;
}

Lines sorted(Lines l) {
    std::sort(l.begin(), l.end());
    return l;
}

bool holdsAll(Lines pages, const Lines& wanted) {
    for (const std::string& w : wanted) {
        const auto it = std::find(pages.begin(), pages.end(), w);
        if (it == pages.end()) return false;
        pages.erase(it);
    }
    return true;
}

class RoundTrip : public ::testing::TestWithParam<Mode> {
protected:
    // The server data of the demo, with the case and the old case of make-demo-cases.
    fs::path makeServerData() {
        const fs::path data = made.path() / "server";
        const std::string script =
            std::string("bash '") + DOKARSCAN_SOURCE_DIR + "/tools/fakeserver/make-demo-cases' '" + data.string() + "'";
        EXPECT_EQ(std::system(script.c_str()), 0);
        return data;
    }

    // The pages of the case archive as the back office received it, in its order.
    Lines receivedPageBytes(const std::string& archive) {
        const fs::path zip = made.path() / "received.zip", out = made.path() / "received";
        writeFileBytes(zip, archive);
        support::UnzipFile(zip, out, false);
        Lines bytes;
        for (const std::string& page : control::readListFile(out / "Context.dat"))
            bytes.push_back(readFileBytes(out / page));
        return bytes;
    }

    TempDir made;
};

TEST_P(RoundTrip, TheFiledCaseArrivesWholeAndLeavesTheStore) {
    ensureApplication();
    const Mode& m = GetParam();
    const fs::path data = makeServerData();
    DemoScanFixture demo({}, data);
    demo.form->putProperty(0xE6, m.mode);
    demo.form->putProperty(0xEE, m.name);
    demo.form->putProperty(0xE5, m.caseId);
    if (m.oldCase) demo.form->putProperty(0xF7, kOldCaseInfo);
    ASSERT_EQ(demo.start(), Lines{});
    ASSERT_TRUE(demo.form->state().infoLoaded);
    const fs::path root = demo.form->state().caseRoot;
    if (m.serverCase) {
        ASSERT_EQ(control::readListFile(root / m.sentCase / "CaseDocNo.dat"), Lines{"10000002"})
            << "the page's case was downloaded";
    }

    demo.form->show();
    demo.form->ui().NewScanBtn->click();
    ASSERT_EQ(demo.prompts->messages, Lines{});
    if (m.oldCase) {
        ASSERT_EQ(demo.takeOverFirstOldCase().size(), 2u);
        ASSERT_EQ(demo.prompts->messages, Lines{});
    }
    const fs::path caseDir = root / m.sentCase;
    ASSERT_EQ(control::readListFile(root / "CaseList.dat"), Lines{m.sentCase});
    const Lines filed = listedPageBytes(caseDir);
    ASSERT_GE(filed.size(), 5u) << "the batch's pages were filed";

    // Yes to the cut-off question, whenever the server's clock asks it.
    demo.prompts->confirmAnswers.assign(2, Answer::Yes);
    demo.form->ui().TransBtn->click();

    ASSERT_FALSE(demo.prompts->messages.empty());
    EXPECT_EQ(demo.prompts->messages.back(), m.finalMessage);
    const auto received = fakeserver::UploadBackOffice::of(*demo.server).received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].caseNo, m.sentCase);
    const Lines sent = receivedPageBytes(received[0].archive);
    EXPECT_EQ(sorted(sent), sorted(filed)) << "every listed page once, nothing else";
    if (m.serverCase) {
        EXPECT_TRUE(holdsAll(sent, serverPageBytes(data / "cases" / kDownloadedCase)))
            << "the downloaded pages go back with the case";
    }
    if (m.oldCase) {
        EXPECT_TRUE(holdsAll(sent, serverPageBytes(data / "oldcases" / kOldCase)))
            << "the old case's pages go with the case";
        const auto reports = fakeserver::UploadBackOffice::of(*demo.server).useOtherReports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].param("other_case_no"), kOldCase);
    }
    // The case left the store; nothing of it stays listed.
    EXPECT_FALSE(fs::exists(caseDir));
    EXPECT_EQ(control::readListFile(root / "CaseList.dat"), Lines{});
}

const std::string kSummary = "傳送完成\r\n成功件【1】件";

INSTANTIATE_TEST_SUITE_P(
    EveryModeThatSends, RoundTrip,
    ::testing::Values(Mode{"NSCAN", "新案掃描", "", kScannedCase, false, false, kSummary},
                      Mode{"ASCAN", "追加掃描", "", kScannedCase, false, false, kSummary},
                      Mode{"RSCAN", "重新掃描", kScannedCase, kScannedCase, false, false, kSummary},
                      Mode{"FSCAN", "影像檢核掃描", kScannedCase, kScannedCase, false, false, kSummary},
                      Mode{"DSCAN", "異動掃描", kDownloadedCase, kDownloadedCase, true, false,
                           kDownloadedCase + "影像上傳完成。此案已進入下一流程"},
                      Mode{"ESCAN", "補件掃描", kDownloadedCase, kDownloadedCase, true, true,
                           kDownloadedCase + "影像已補件完成"}),
    [](const ::testing::TestParamInfo<Mode>& info) { return info.param.mode; });

}  // namespace
}  // namespace dokarscan::test
