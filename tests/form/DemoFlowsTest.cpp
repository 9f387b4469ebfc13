/*
 * Covers the two demo flows a newcomer can try. The old-case test runs make-demo-cases into a
 * temporary server folder and starts an ESCAN control on a case. It then expects that case
 * downloaded and takes over the one old case, whose two documents join it. The FSCAN test deletes
 * a page from the demo batch, scans and transfers. It expects the case to stay, with a
 * Checkerr.ini naming form 10000001.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "DemoScanFixture.h"
#include "control/store/ListFile.h"
#include "form/FormTree.h"
#include "support/IniFile.h"
#include "testsupport/QtApplication.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/TreeWorkspace.h"

// What `scripts/demo --oldcase` and `scripts/demo --fscan` let a newcomer try,
// against the demo server's data as the script makes it.
namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Its fields are joined by @#, and its first field is the case id that UseCase.ini must later show
// as FROM_CASEID.
const char* const kOldCaseInfo =
    "2025010100000009@#,2025@#,MTG@#,N@#,old-data@#,old-verify@#,10000001[1]@#,10000007[1]";

void setMode(DemoScanFixture& demo, const std::string& mode, const std::string& name, const std::string& caseId) {
    // Sets mode, name and case id through three fixed property ids before start reads them.
    demo.form->putProperty(0xE6, mode);
    demo.form->putProperty(0xEE, name);
    demo.form->putProperty(0xE5, caseId);
}

TEST(DemoFlows, OldCaseDemoServesTheCaseAndAnOldCaseToTakeOver) {
    ensureApplication();
    TempDir made;
    const fs::path server = made.path() / "server";
    const std::string script =
        std::string("bash '") + DOKARSCAN_SOURCE_DIR + "/tools/fakeserver/make-demo-cases' '" + server.string() + "'";
    // A nonzero exit means the demo data was not made, so nothing after it can hold.
    ASSERT_EQ(std::system(script.c_str()), 0);
    DemoScanFixture demo({}, server);
    setMode(demo, "ESCAN", "補件掃描", "2026121200000002");
    demo.form->putProperty(0xF7, kOldCaseInfo);
    // start must report no lines for the setup to count as clean.
    ASSERT_EQ(demo.start(), Lines{});
    const fs::path c = demo.form->state().caseRoot / "2026121200000002";
    EXPECT_EQ(control::readListFile(c / "CaseDocNo.dat"), Lines{"10000002"}) << "the page's case was downloaded";

    const Lines offered = demo.takeOverFirstOldCase();
    EXPECT_EQ(demo.oldCasesListed, 1);
    EXPECT_TRUE(demo.oldCasePreselected) << "the lone old case is chosen already";
    EXPECT_EQ(demo.prompts->messages, Lines{});
    // The old case's two documents, by name.
    EXPECT_EQ(offered, (Lines{"10000001{借款申請書}-2", "10000007{個資授權書}-1"}));
    const Lines docs = control::readListFile(c / "CaseDocNo.dat");
    // One downloaded document plus the two taken over make three.
    EXPECT_EQ(docs.size(), 3u);
    EXPECT_EQ(control::readListFile(c / "10000001" / "Context.dat").size(), 2u);
    EXPECT_EQ(support::IniFile(c / "UseCase.ini").readString("10000001", "FROM_CASEID", ""), "2025010100000009");
}

TEST(DemoFlows, FscanDemoCaseFailsItsCheckOnTransfer) {
    ensureApplication();
    DemoScanFixture demo;
    fs::remove(demo.batch / "d03.tif");  // the loan application's second page
    setMode(demo, "FSCAN", "影像檢核掃描", "2026121200000001");
    ASSERT_EQ(demo.start(), Lines{});
    demo.form->show();
    demo.form->ui().NewScanBtn->click();
    ASSERT_EQ(demo.prompts->messages, Lines{});
    // Four queued Yes answers cover the confirmations the transfer asks, so no prompt blocks the
    // click.
    demo.prompts->confirmAnswers.assign(4, platform::ui::PromptService::Answer::Yes);
    demo.form->ui().TransBtn->click();
    const fs::path c = demo.form->state().caseRoot / "2026121200000001";
    ASSERT_TRUE(fs::exists(c)) << "a case failing its check stays";
    const fs::path checkerr = workspace::CheckResultFiles::folderOf(c) / "Checkerr.ini";
    ASSERT_TRUE(fs::exists(checkerr));
    std::ifstream in(checkerr, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("10000001"), std::string::npos) << text;
    // Selecting the case is what should show the check-result button.
    demo.form->tree().selectFirstCase();
    EXPECT_TRUE(demo.form->ui().CaseHelpBtn->isVisible()) << "the check-result dialog is one click away";
}

}  // namespace
}  // namespace dokarscan::test
