// The case check of a started "FSCAN" control against the loopback back office
// with its own tables: a case missing a part stays with its reasons, a whole
// case goes with its fitted page, and a page change clears the results.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "CheckFormFixture.h"
#include "control/transfer/UploadFolder.h"
#include "imaging/GraphicFormats.h"
#include "services/UploadServices.h"
#include "support/IniFile.h"
#include "support/TextCodec.h"
#include "support/ZipArchive.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"

using namespace dokarscan;

namespace {

using namespace dokarscan::test;

class FormCheckTest : public CheckFormFixture {};

TEST_F(FormCheckTest, ACaseMissingAPartStaysWithItsReasonsAndAWholeCaseGoesFitted) {
    fileCase(kWhole, {{"10000001", {kApply1, kApply2}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    fileCase(kShort, {{"10000001", {kApply1}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    form->RefreshCaseList();

    form->ui().TransBtn->click();

    EXPECT_EQ(
        fx.prompts->messages,
        Lines{"傳送完成\r\n成功件【1】件\r\n檢核失敗件【1】件，請先點選「案件編號」，再點選「問號」查看錯誤原因"});
    auto& office = fakeserver::UploadBackOffice::of(fx.server);
    const auto received = office.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].caseNo, kWhole);

    // The whole case went with its fitted first page and the fitting's record.
    const fs::path got = fx.dir / "received.zip";
    dokarscan::test::writeFileBytes(got, received[0].archive);
    const Lines entries = control::UploadFolder::archiveEntryNames(got);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "ReSize.dat"), entries.end());
    const fs::path out = fx.dir / "unpacked";
    ASSERT_TRUE(support::UnzipFile(got, out, false));
    const auto fitted = imaging::LoadGraphicFile(out / ("001_" + kApply1 + ".tif"));
    EXPECT_NE(fitted->width(), 1800);
    EXPECT_NE(fitted->height(), 2500);
    const Lines resize = control::readListFile(out / "ReSize.dat");
    ASSERT_EQ(resize.size(), 2u);  // both pages of the anchored document
    EXPECT_EQ(resize[0].rfind("001_" + kApply1 + ".tif,原長2500,原寬1800,", 0), 0u) << resize[0];

    // The short case stays, with its reason where the tree and the button look.
    const fs::path results = caseDir(kShort) / "Upload" / "Checkerr.ini";
    support::IniFile ini(results);
    EXPECT_EQ(ini.readInteger("OMRCount", "Count", 0), 1);
    EXPECT_EQ(ini.readString("1", "Reason", ""), "10000001應有 2 頁,實有 1 頁");
    EXPECT_EQ(ini.readString("1", "Ingnore", ""), "0");
    ASSERT_NE(caseNode(kShort), nullptr);
    EXPECT_EQ(caseNode(kShort)->image, workspace::DocTreeBuilder::kCaseFailedImage);
    form->tree().ws().tree.select(caseNode(kShort));
    form->TreeView1Click();
    EXPECT_TRUE(form->ui().CaseHelpBtn->isVisibleTo(form.get()));
    // The log names the reasons each on a line of its own.
    const std::string log = support::TextCodec().decode(dokarscan::test::readFileBytes(form->state().logFile));
    EXPECT_NE(log.find("  檢核失敗原因:10000001應有 2 頁,實有 1 頁\r\n\r\n"), std::string::npos) << log;

    // A second transfer checks the case again: still short, it stays with the
    // reason of this run only.
    fx.prompts->messages.clear();
    form->ui().TransBtn->click();
    EXPECT_EQ(
        fx.prompts->messages,
        Lines{"傳送完成\r\n成功件【0】件\r\n檢核失敗件【1】件，請先點選「案件編號」，再點選「問號」查看錯誤原因"});
    EXPECT_EQ(office.received().size(), 1u);
    EXPECT_EQ(checkRuns(kShort), 2);
    EXPECT_EQ(support::IniFile(results).readInteger("OMRCount", "Count", 0), 1);

    // Deleting a page of the case removes the result and hides the button.
    auto& ws = form->tree().ws();
    for (auto& d : caseNode(kShort)->children)
        if (d->docDir == "10000003") ws.tree.select(d.get());
    form->TreeView1Click();
    fx.prompts->confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    ws.menu().PM101Click();
    EXPECT_FALSE(fs::exists(results));
    EXPECT_FALSE(form->ui().CaseHelpBtn->isVisibleTo(form.get()));
}

TEST_F(FormCheckTest, ACaseMendedAfterAFailedRunIsCheckedAgainAndSent) {
    fileCase(kShort, {{"10000001", {kApply1}}, {"10000002", {kId}}, {"10000003", {kIncome}}});
    form->RefreshCaseList();
    form->ui().TransBtn->click();
    auto& office = fakeserver::UploadBackOffice::of(fx.server);
    auto sent = [&office](const std::string& c) {
        const auto received = office.received();
        return std::any_of(received.begin(), received.end(), [&c](const auto& r) { return r.caseNo == c; });
    };
    ASSERT_FALSE(sent(kShort));
    ASSERT_EQ(caseNode(kShort)->image, workspace::DocTreeBuilder::kCaseFailedImage);

    // The missing part arrives behind the control's back (a restored folder),
    // so nothing clears the failed run's results; the tree is read again.
    const fs::path doc = caseDir(kShort) / "10000001";
    writeAnchoredPage(doc / ("002_" + kApply2 + ".tif"));
    control::writeListFile(doc / "Context.dat", {"001_" + kApply1 + ".tif", "002_" + kApply2 + ".tif"});
    form->RefreshCaseList();
    ASSERT_EQ(caseNode(kShort)->image, workspace::DocTreeBuilder::kCaseFailedImage);

    fx.prompts->messages.clear();
    form->ui().TransBtn->click();

    // The page's own case, made by the start-up, has no page yet: it stays.
    EXPECT_EQ(fx.prompts->messages,
              Lines{"傳送完成\r\n成功件【1】件\r\n案件(" + kWhole + ")沒有任何影像,未上傳,案件保留於本機"});
    EXPECT_TRUE(sent(kShort));
    EXPECT_FALSE(sent(kWhole));
    EXPECT_FALSE(fs::exists(caseDir(kShort)));
}

}  // namespace
