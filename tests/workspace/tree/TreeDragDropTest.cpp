/*
 * These tests drive dragging pages onto the document tree through the workspace handlers.
 * TreeView1DragOver decides by target node whether a drop is accepted. TreeView1DragDrop moves the
 * pages listed in ui.marked into the target form, renumbers the source and target, and renews the
 * cases involved. When a case would be left with no pages, the drop asks before deleting it. The
 * fixture's prompts, UI recorder and files on disk show what each drop changed, so a test starts
 * from the fixed store built in SetUp and selects a node with click() before dropping.
 */
#include "TreeFixture.h"
#include "control/store/PageMove.h"

namespace dokarscan::workspace::test {
namespace {

using Answer = platform::ui::PromptService::Answer;

class TreeDragDropTest : public TreeFixture {
protected:
    // The store is built as follows. C1's D1000001 has three kA1 pages (the second a .jpg) and one
    // kA2, K0000001 has one kK1 and three kK2, K0000001(1) one kK1, and S_Attach one page without
    // code. C2 holds one kA1 page. Many checks count against these four-line lists.
    void SetUp() override {
        addCase("C1");
        makeDoc("C1", "D1000001",
                {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA1) + ".jpg",
                 "003_" + std::string(kA1) + ".tif", "004_" + std::string(kA2) + ".tif"});
        makeDoc("C1", "K0000001",
                {"001_" + std::string(kK1) + ".tif", "002_" + std::string(kK2) + ".tif",
                 "003_" + std::string(kK2) + ".tif", "004_" + std::string(kK2) + ".tif"});
        makeDoc("C1", "K0000001(1)", {"001_" + std::string(kK1) + ".tif"});
        makeDoc("C1", "S_Attach", {"001.tif"});
        addCase("C2");
        makeDoc("C2", "D1000001", {"001_" + std::string(kA1) + ".tif"});
        refresh();
    }
    // Builds the full path string of a page, the form in which ui.marked and ui.currentPage hold
    // pages.
    std::string page(const std::string& c, const std::string& d, const std::string& name) const {
        return (docDir(c, d) / name).string();
    }
    // A missing node is passed as id 0. fromViewer tells the handler whether the drag started in a
    // page viewer.
    bool dragOver(DocTreeNode* n, bool fromViewer = true) const {
        return ws->handlers().TreeView1DragOver(fromViewer, n ? n->id : 0);
    }
};

// The current page is kK1 of C1's K0000001, so only that exact form node is its own node.
TEST_F(TreeDragDropTest, WhereADropIsAccepted) {
    click(formNode("C1", "K0000001", kK1));
    ui.currentPage = page("C1", "K0000001", "001_" + std::string(kK1) + ".tif");
    struct Row {
        const char* what;
        DocTreeNode* node;
        bool fromViewer;
        bool accepted;
    } rows[] = {
        {"another form", formNode("C1", "D1000001", kA2), true, true},
        {"not from a page viewer", formNode("C1", "D1000001", kA2), false, false},
        {"a document node", docNode("C1", "D1000001"), true, false},
        {"a case node", caseNode("C1"), true, false},
        {"no node", nullptr, true, false},
        {"the current page's own form", formNode("C1", "K0000001", kK1), true, false},
        {"the same form in another copy folder", formNode("C1", "K0000001(1)", kK1), true, true},
        {"a form of another case", formNode("C2", "D1000001", kA1), true, true},
        {"the unclassified pages", formNode("C1", "S_Attach", ""), true, true},
    };
    // A drop is accepted only on form nodes from a page viewer, and never on the current page's
    // own form node. The same form in another copy folder or case is a different node, and the
    // unclassified form with an empty code is accepted.
    for (const auto& r : rows) EXPECT_EQ(dragOver(r.node, r.fromViewer), r.accepted) << r.what;
    // The same form of the same document in another case is not the page's own node.
    click(formNode("C1", "D1000001", kA1));
    ui.currentPage = page("C1", "D1000001", "001_" + std::string(kA1) + ".tif");
    EXPECT_FALSE(dragOver(formNode("C1", "D1000001", kA1)));
    EXPECT_TRUE(dragOver(formNode("C2", "D1000001", kA1)));
    // A form node whose caption holds "Attach" takes no drop.
    makeDoc("C1", "S_Attach", {"001.tif", "002_Attach.tif"});
    refresh();
    click(caseNode("C1"));
    EXPECT_FALSE(dragOver(formNode("C1", "S_Attach", "Attach")));
}

TEST_F(TreeDragDropTest, ThreePagesMoveToAFormOfAnotherDocument) {
    click(formNode("C1", "D1000001", kA1));
    ui.marked = {page("C1", "D1000001", "003_" + std::string(kA1) + ".tif"),
                 page("C1", "D1000001", "001_" + std::string(kA1) + ".tif"),
                 page("C1", "D1000001", "002_" + std::string(kA1) + ".jpg")};
    // The marked order is 003, 001, 002, and the drop target is the kK2 form of another document.
    ws->handlers().TreeView1DragDrop(formNode("C1", "K0000001", kK2)->id);

    const fs::path k = docDir("C1", "K0000001");
    const std::string b = kK2;
    // The pages arrive in marking order with their own extensions, then the
    // next build groups the document by form (K1 before K2).
    EXPECT_EQ(lines(k / "Context.dat"),
              (Lines{"001_" + std::string(kK1) + ".tif", "002_" + b + ".tif", "003_" + b + ".tif", "004_" + b + ".tif",
                     "005_" + b + ".tif", "006_" + b + ".tif", "007_" + b + ".jpg"}));
    // The moved pages follow K's four existing pages as 005 to 007, named with the target code.
    // 007 keeps the .jpg extension of 002.
    EXPECT_EQ(pageTag(k / ("005_" + b + ".tif")), "D1000001/003_" + std::string(kA1) + ".tif");
    EXPECT_EQ(pageTag(k / ("006_" + b + ".tif")), "D1000001/001_" + std::string(kA1) + ".tif");
    EXPECT_EQ(pageTag(k / ("007_" + b + ".jpg")), "D1000001/002_" + std::string(kA1) + ".jpg");
    // The source document keeps its other page, renumbered.
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), Lines{"001_" + std::string(kA2) + ".tif"});
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("001_" + std::string(kA2) + ".tif")),
              "D1000001/004_" + std::string(kA2) + ".tif");
    // The count is three existing kK2 pages plus three moved, giving 6.
    EXPECT_EQ(formNode("C1", "K0000001", kK2)->count, 6);
    EXPECT_EQ(caseNode("C1")->image, 2);
    // The one recorded click is the test's own click() before the drop.
    EXPECT_TRUE(ui.clicks.size() == 1);  // the drop itself runs no selection handler
}

TEST_F(TreeDragDropTest, ADropWithoutMarkedPagesOnlyRenewsTheCase) {
    click(formNode("C1", "S_Attach", ""));
    fs::create_directories(caseDir("C1") / "Upload");
    dokarscan::test::writeFileBytes(caseDir("C1") / "Upload" / "CheckMemo.dat", "x");
    // Nothing is marked, so no page moves, but C1's CheckMemo.dat is deleted and the S_Attach form
    // is selected again.
    ws->handlers().TreeView1DragDrop(formNode("C1", "D1000001", kA2)->id);
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 4u);
    EXPECT_FALSE(fs::exists(caseDir("C1") / "Upload" / "CheckMemo.dat"));
    // The unclassified document that was selected is selected again.
    EXPECT_EQ(tree().selected(), formNode("C1", "S_Attach", ""));
}

TEST_F(TreeDragDropTest, PagesOfTheUnclassifiedDocumentReselectIt) {
    click(formNode("C1", "S_Attach", ""));
    ui.marked = {page("C1", "S_Attach", "001.tif")};
    ws->handlers().TreeView1DragDrop(formNode("C1", "D1000001", kA2)->id);
    // Its only page left, so S_Attach's folder is gone, and the page is added as 005 under the kA2
    // code.
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach")));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").back(), "005_" + std::string(kA2) + ".tif");
    // The unclassified document is gone, so nothing is reselected.
    EXPECT_EQ(tree().selected(), caseNode("C1"));
}

TEST_F(TreeDragDropTest, APageMovesIntoAnotherCase) {
    click(formNode("C1", "D1000001", kA2));
    ui.marked = {page("C1", "D1000001", "004_" + std::string(kA2) + ".tif")};
    fs::create_directories(caseDir("C2") / "Upload");
    dokarscan::test::writeFileBytes(caseDir("C2") / "Upload" / "CheckMemo.dat", "x");
    // Dropping into C2 appends the page as 002 with the target's kA1 code. C1 keeps 3 pages, and
    // C2's CheckMemo.dat is deleted.
    ws->handlers().TreeView1DragDrop(formNode("C2", "D1000001", kA1)->id);
    EXPECT_EQ(lines(docDir("C2", "D1000001") / "Context.dat"),
              (Lines{"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA1) + ".tif"}));
    EXPECT_EQ(caseNode("C2")->caption, "C2-2頁");
    EXPECT_FALSE(fs::exists(caseDir("C2") / "Upload" / "CheckMemo.dat"));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 3u);
    EXPECT_TRUE(prompts.messages.empty());
    // The source case is shown again through the selection handler, and its
    // first document stays selected for the end of the drag to show it.
    EXPECT_EQ(ui.clicks.size(), 2u);
    EXPECT_EQ(sel().FCurCaseNo, "C1");
    EXPECT_EQ(tree().selected(), docNode("C1", "D1000001"));
}

// The source folders keep their page names until every marked page has moved.
TEST_F(TreeDragDropTest, SeveralMarkedPagesOfTwoDocumentsAllMoveIntoAnotherCase) {
    click(formNode("C1", "D1000001", kA1));
    // t is the target form's code and equals a, since the target is C2's kA1 form.
    const std::string a = kA1, k = kK2, t = kA1;
    ui.marked = {page("C1", "D1000001", "001_" + a + ".tif"), page("C1", "K0000001", "003_" + k + ".tif"),
                 page("C1", "D1000001", "003_" + a + ".tif")};
    ws->handlers().TreeView1DragDrop(formNode("C2", "D1000001", kA1)->id);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.back();
    const fs::path target = docDir("C2", "D1000001");
    EXPECT_EQ(lines(target / "Context.dat"),
              (Lines{"001_" + t + ".tif", "002_" + t + ".tif", "003_" + t + ".tif", "004_" + t + ".tif"}));
    EXPECT_EQ(pageTag(target / ("002_" + t + ".tif")), "D1000001/001_" + a + ".tif");
    EXPECT_EQ(pageTag(target / ("003_" + t + ".tif")), "K0000001/003_" + k + ".tif");
    EXPECT_EQ(pageTag(target / ("004_" + t + ".tif")), "D1000001/003_" + a + ".tif");
    // Each source keeps the others, renumbered; no page is in two places.
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"),
              (Lines{"001_" + a + ".jpg", "002_" + std::string(kA2) + ".tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("001_" + a + ".jpg")), "D1000001/002_" + a + ".jpg");
    EXPECT_EQ(lines(docDir("C1", "K0000001") / "Context.dat"),
              (Lines{"001_" + std::string(kK1) + ".tif", "002_" + k + ".tif", "003_" + k + ".tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "K0000001") / ("003_" + k + ".tif")), "K0000001/004_" + k + ".tif");
    EXPECT_EQ(caseNode("C2")->caption, "C2-4頁");
}

// Marking every page of a case asks once, before anything moves.
TEST_F(TreeDragDropTest, MovingEveryPageOfACaseAsksOnceAndTakesTheCaseWithThem) {
    makeDoc("C2", "S_Attach", {"001.tif"});
    refresh();
    click(formNode("C2", "D1000001", kA1));
    ui.marked = {page("C2", "S_Attach", "001.tif"), page("C2", "D1000001", "001_" + std::string(kA1) + ".tif")};
    const NodeId target = formNode("C1", "D1000001", kA2)->id;
    prompts.confirmAnswers = {Answer::Cancel};
    // The Cancel answer stops the move after one prompt, and both lists keep their lines.
    ws->handlers().TreeView1DragDrop(target);
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(lines(docDir("C2", "S_Attach") / "Context.dat"), Lines{"001.tif"});
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 4u);

    prompts.confirmAnswers = {Answer::Yes};
    // With Yes, C2 is deleted and removed from the case list. Its pages arrive as 005 and 006 in
    // marking order, and the move's journal file is gone at the end.
    ws->handlers().TreeView1DragDrop(target);
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_FALSE(fs::exists(caseDir("C2")));
    EXPECT_EQ(lines(root / "CaseList.dat"), Lines{"C1"});
    const std::string b = kA2;
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("005_" + b + ".tif")), "S_Attach/001.tif");
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("006_" + b + ".tif")), "D1000001/001_" + std::string(kA1) + ".tif");
    EXPECT_FALSE(fs::exists(root / control::PageMove::kJournalFile));
}

TEST_F(TreeDragDropTest, MovingTheLastPageOfACaseAsksBeforeDeletingIt) {
    click(formNode("C2", "D1000001", kA1));
    ui.marked = {page("C2", "D1000001", "001_" + std::string(kA1) + ".tif")};
    const NodeId target = formNode("C1", "D1000001", kA2)->id;

    prompts.confirmAnswers = {Answer::Cancel};
    ws->handlers().TreeView1DragDrop(target);
    // The prompt names the case, C2, that would be deleted, and Cancel leaves the page, both lists
    // and the case list unchanged.
    EXPECT_EQ(prompts.messages.back(), "移動後(C2)案件無影像,將刪除此案件,是否確定移動?");
    EXPECT_TRUE(fs::exists(docDir("C2", "D1000001") / ("001_" + std::string(kA1) + ".tif")));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 4u);
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C1", "C2"}));

    prompts.confirmAnswers = {Answer::Yes};
    ws->handlers().TreeView1DragDrop(target);
    EXPECT_FALSE(fs::exists(caseDir("C2")));
    EXPECT_EQ(lines(root / "CaseList.dat"), Lines{"C1"});
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("005_" + std::string(kA2) + ".tif")),
              "D1000001/001_" + std::string(kA1) + ".tif");
    // The whole tree was rebuilt.
    EXPECT_EQ(caseNode("C2"), nullptr);
    // Deleting a case rebuilds the whole tree, which selects the root.
    EXPECT_EQ(tree().selected(), tree().root());
}

TEST_F(TreeDragDropTest, SupplementaryScanMovesTheLastPageWithoutAsking) {
    // In ESCAN mode no prompt is shown. C2 stays on the list with 0 pages while C1's document
    // grows to 5.
    state.props.mode = "ESCAN";
    click(formNode("C2", "D1000001", kA1));
    ui.marked = {page("C2", "D1000001", "001_" + std::string(kA1) + ".tif")};
    ws->handlers().TreeView1DragDrop(formNode("C1", "D1000001", kA2)->id);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(fs::exists(caseDir("C2")));
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C1", "C2"}));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 5u);
    EXPECT_EQ(caseNode("C2")->caption, "C2-0頁");
}

TEST_F(TreeDragDropTest, APageThatCannotBeCopiedStaysWhereItIs) {
    click(formNode("C1", "D1000001", kA1));
    const std::string missing = page("C1", "D1000001", "001_" + std::string(kA1) + ".tif");
    fs::remove(missing);
    // The first marked page no longer exists on disk, so the copy fails. The error message is
    // shown and even the readable 003 page stays put: both lists keep four lines.
    ui.marked = {missing, page("C1", "D1000001", "003_" + std::string(kA1) + ".tif")};
    ws->handlers().TreeView1DragDrop(formNode("C1", "K0000001", kK2)->id);
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_NE(prompts.messages.back().find("搬移影像時發生錯誤"), std::string::npos);
    // Nothing moved: the source still lists both pages, the target gained nothing.
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 4u);
    EXPECT_EQ(lines(docDir("C1", "K0000001") / "Context.dat").size(), 4u);
}

TEST_F(TreeDragDropTest, PagesOutsideTheSelectedCaseAreRefused) {
    click(formNode("C1", "D1000001", kA1));
    // The marked page belongs to C2 while C1 is selected, so the drop moves nothing.
    ui.marked = {page("C2", "D1000001", "001_" + std::string(kA1) + ".tif")};
    ws->handlers().TreeView1DragDrop(formNode("C1", "K0000001", kK2)->id);
    EXPECT_TRUE(fs::exists(docDir("C2", "D1000001") / ("001_" + std::string(kA1) + ".tif")));
    EXPECT_EQ(lines(docDir("C1", "K0000001") / "Context.dat").size(), 4u);
}

TEST_F(TreeDragDropTest, ClearingCheckResultsResetsTheCaseNode) {
    fs::create_directories(caseDir("C1") / "Upload");
    for (const char* f : {"Checkerr.ini", "CheckMemo.dat", "RemoveMemo.dat", "OMRCheckOk.dat", "Context.dat"})
        dokarscan::test::writeFileBytes(caseDir("C1") / "Upload" / f, "x");
    dokarscan::test::writeFileBytes(caseDir("C1") / "CaseIndex.dat", "x");
    ui.caseHelpVisible = true;
    // Upload keeps only Context.dat, and the case folder's other files, CaseIndex.dat among them,
    // remain. The help panel is hidden, and the case node gets image 2.
    ws->ClearCaseCheckResults("C1", caseNode("C1")->id);
    EXPECT_EQ(filesIn(caseDir("C1") / "Upload"), Lines{"Context.dat"});
    EXPECT_EQ(filesIn(caseDir("C1")), (Lines{"CaseDocNo.dat", "CaseDocNo_Copies.dat", "CaseIndex.dat", "D1000001",
                                             "K0000001", "K0000001(1)", "S_Attach", "Upload"}));
    EXPECT_FALSE(ui.caseHelpVisible);
    EXPECT_EQ(caseNode("C1")->image, 2);
}

}  // namespace
}  // namespace dokarscan::workspace::test
