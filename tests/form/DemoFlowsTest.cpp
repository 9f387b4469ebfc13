#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

#include "DemoScanFixture.h"
#include "control/store/ListFile.h"
#include "form/FormOldCase.h"
#include "form/FormTree.h"
#include "support/IniFile.h"
#include "testsupport/QtApplication.h"
#include "ui_LN_DOKARScanX.h"
#include "ui_OldCaseInfoForm.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TOldCaseInfoForm.h"

// What `scripts/demo --oldcase` and `scripts/demo --fscan` let a newcomer try,
// against the demo server's data as the script makes it.
namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const char* const kOldCaseInfo =
    "2025010100000009@#,2025@#,MTG@#,N@#,old-data@#,old-verify@#,10000001[1]@#,10000007[1]";

void setMode(DemoScanFixture& demo, const std::string& mode, const std::string& name, const std::string& caseId) {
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
    ASSERT_EQ(std::system(script.c_str()), 0);
    DemoScanFixture demo({}, server);
    setMode(demo, "ESCAN", "補件掃描", "2026121200000002");
    demo.form->putProperty(0xF7, kOldCaseInfo);
    ASSERT_EQ(demo.start(), Lines{});
    const fs::path c = demo.form->state().caseRoot / "2026121200000002";
    EXPECT_EQ(control::readListFile(c / "CaseDocNo.dat"), Lines{"10000002"}) << "the page's case was downloaded";

    demo.form->show();
    auto& ws = demo.form->tree().ws();
    ASSERT_FALSE(ws.tree.root()->children.empty());
    ws.tree.select(ws.tree.root()->children.front().get());
    demo.form->TreeView1Click();
    ASSERT_TRUE(demo.form->ui().UseOldCaseLb->isVisible());
    auto* oldCase = demo.form->findChild<form::FormOldCase*>("FormOldCase");
    ASSERT_NE(oldCase, nullptr);
    Lines offered;
    oldCase->runDialog = [&](workspace::TOldCaseInfoForm& d) {
        d.show();
        auto* lv = d.ui().OldCaseLV;
        EXPECT_EQ(lv->topLevelItemCount(), 1);
        d.ui().LoadBt->click();  // the lone old case is chosen already
        for (int i = 0; i < d.ui().CheckListBox1->count(); ++i) {
            offered.push_back(d.ui().CheckListBox1->item(i)->text().toStdString());
            d.ui().CheckListBox1->item(i)->setCheckState(Qt::Checked);
        }
        d.ui().ImportBt->click();
        return d.result();
    };
    QTest::mouseClick(demo.form->ui().UseOldCaseLb, Qt::LeftButton);
    EXPECT_EQ(demo.prompts->messages, Lines{});
    // The old case's two documents, by name.
    EXPECT_EQ(offered, (Lines{"10000001{借款申請書}-2", "10000007{個資授權書}-1"}));
    const Lines docs = control::readListFile(c / "CaseDocNo.dat");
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
    demo.prompts->confirmAnswers.assign(4, platform::ui::PromptService::Answer::Yes);
    demo.form->ui().TransBtn->click();
    const fs::path c = demo.form->state().caseRoot / "2026121200000001";
    ASSERT_TRUE(fs::exists(c)) << "a case failing its check stays";
    const fs::path checkerr = workspace::CheckResultFiles::folderOf(c) / "Checkerr.ini";
    ASSERT_TRUE(fs::exists(checkerr));
    std::ifstream in(checkerr, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("10000001"), std::string::npos) << text;
    demo.form->tree().selectFirstCase();
    EXPECT_TRUE(demo.form->ui().CaseHelpBtn->isVisible()) << "the check-result dialog is one click away";
}

}  // namespace
}  // namespace dokarscan::test
