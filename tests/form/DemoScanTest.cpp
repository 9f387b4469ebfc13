/*
 * Runs the demo end to end through DemoScanFixture. It starts the control against the fakeserver
 * and presses the scan button, so the virtual scanner plays the demo batch. It then checks the
 * case files written under the case root and the tree row that names the new case.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "DemoScanFixture.h"
#include "form/FormTree.h"
#include "testsupport/QtApplication.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The demo's scan button against the demo server files the sample batch as
// one numbered case whose pages all sit in documents of the server's forms.
TEST(DemoScan, TheSampleBatchFilesANumberedCaseWithClassifiedDocuments) {
    // The fixture builds widgets in its constructor, so the application object has to exist before
    // it is declared.
    ensureApplication();
    DemoScanFixture demo;
    // start() calls the timer handler directly because the fixture stopped Timer1; an empty list
    // means the start-up showed no prompt at all.
    ASSERT_EQ(demo.start(), Lines{});
    ASSERT_TRUE(demo.form->state().infoLoaded);
    // The server's hint is filled with its receiving cut-off.
    EXPECT_EQ(demo.form->ui().DenialTimeLb->text().toStdString(), "今日收件截止時間15:30:00,逾時送件於次一營業日收件");
    demo.form->ui().NewScanBtn->click();
    // The streamed text is only evaluated when the expectation fails, and then the list is
    // non-empty, so front() is valid.
    EXPECT_TRUE(demo.prompts->messages.empty()) << demo.prompts->messages.front();

    auto& store = demo.form->tree().ws().store;
    const fs::path root = demo.form->state().caseRoot;
    EXPECT_EQ(store.readList(root / "CaseList.dat"), Lines{"2026121200000001"});
    const fs::path c = root / "2026121200000001";
    EXPECT_EQ(store.readList(c / "CaseDocNo.dat"), (Lines{"10000001", "10000002", "10000003(1)", "10000007"}));
    EXPECT_EQ(store.readList(c / "10000001" / "Context.dat"),
              (Lines{"001_10000001011112A.tif", "002_10000001021112A.tif"}));
    EXPECT_EQ(store.readList(c / "10000003(1)" / "Context.dat"), Lines{"001_10000003011112A.tif"});
    EXPECT_FALSE(fs::exists(c / "S_Attach")) << "no page is left unclassified";
    for (const auto& doc : {"10000001", "10000002", "10000003(1)", "10000007"})
        for (const auto& page : store.readList(c / doc / "Context.dat"))
            EXPECT_GT(fs::file_size(c / doc / page), 3072u) << page << " is above the blank-page limit";

    QTreeWidgetItem* treeRoot = demo.form->ui().TreeView1->topLevelItem(0);
    ASSERT_NE(treeRoot, nullptr);
    ASSERT_EQ(treeRoot->childCount(), 1);
    // The row shows the case number and its page total. 10000001 holds two pages and 10000003(1)
    // holds one, so 10000002 and 10000007 hold the remaining two of the five.
    EXPECT_EQ(treeRoot->child(0)->text(0).toStdString(), "2026121200000001-5頁");
}

}  // namespace
}  // namespace dokarscan::test
