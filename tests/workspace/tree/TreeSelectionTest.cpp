/*
 * Drives the workspace tree's selection through clicks, key releases and right-button presses,
 * then checks the selection fields, the recorded view updates and the files on disk. Each test
 * starts from one case C1 holding a classified document D1000001 and an unclassified document
 * S_Attach. SetUp refreshes once after writing them, so the caseNode, docNode and formNode lookups
 * find nodes. The fixture appends every click view to ui.clicks, so lastView reads what the latest
 * click produced. Tests set state.props, prompts and files before a click because the click reads
 * them at that moment.
 */
#include "TreeFixture.h"
#include "workspace/tree/TreeSelectionOwner.h"
#include "workspace/tree/TreeViewHandlers.h"

namespace dokarscan::workspace::test {
namespace {

class TreeSelectionTest : public TreeFixture {
protected:
    // The documents must be on disk before refresh(), which builds the nodes the tests look up.
    // D1000001 lists two files, but its trailing "3" shows up as page count 3 and scrollMax 3 in
    // EachLevelSetsItsFields.
    void SetUp() override {
        addCase("C1");
        makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"}, "3");
        makeDoc("C1", "S_Attach", {"001.tif", "002_Attach.tif"});
        refresh();
    }
    // Only valid once at least one click has been recorded, since back() on an empty list is
    // undefined.
    const TreeClickView& lastView() const { return ui.clicks.back(); }
    TreeViewHandlers& handlers() { return ws->handlers(); }
};

// A case being filed gets one node under the root, which becomes the
// selected case, and the window is told once; a case filed again starts its
// node over instead of getting a second one.
TEST_F(TreeSelectionTest, ACaseBeingFiledGetsOneNodeThatBecomesTheSelectedCase) {
    TreeSelectionOwner& owner = ws->selectionOwner();
    int told = ui.treeChanges;
    DocTreeNode* added = owner.addCaseNode("C2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ui.treeChanges, told + 1);
    EXPECT_EQ(added->parent, tree().root());
    EXPECT_EQ(added->level, NodeLevel::Case);
    EXPECT_EQ(added->caseNo, "C2");
    EXPECT_EQ(added->caption, "C2");
    EXPECT_EQ(sel().FCaseNode, added->id);

    // C1 still holds its document nodes from SetUp, so finding them gone below shows the node was
    // reset and not duplicated. The root then holds exactly C1 and C2.
    DocTreeNode* c1 = caseNode("C1");
    ASSERT_FALSE(c1->children.empty());
    told = ui.treeChanges;
    EXPECT_EQ(owner.addCaseNode("C1"), c1);
    EXPECT_EQ(ui.treeChanges, told + 1);
    EXPECT_TRUE(c1->children.empty());
    EXPECT_EQ(c1->caption, "C1");
    EXPECT_EQ(c1->count, 0);
    EXPECT_EQ(sel().FCaseNode, c1->id);
    EXPECT_EQ(tree().root()->children.size(), 2u);

    // With the tree cleared there is no root, so addCaseNode returns null and must not notify the
    // window.
    tree().clear();
    told = ui.treeChanges;
    EXPECT_EQ(owner.addCaseNode("C3"), nullptr) << "no root, no node";
    EXPECT_EQ(ui.treeChanges, told);
}

// Each row names one level, from the root down to a form, with every selection field expected
// after clicking it. Zero ids and empty strings mean that level leaves the field unset.
TEST_F(TreeSelectionTest, EachLevelSetsItsFields) {
    const std::string caseDirText = root.string() + "/C1/";
    struct Row {
        DocTreeNode* node;
        NodeId caseNode, docNode, formNode;
        std::string caseNo, caseDir, docDir, docNo, formId, formCode;
        std::optional<TreeClickView::Pages> pages;
        int scrollMax;
    };
    DocTreeNode* c = caseNode("C1");
    DocTreeNode* d = docNode("C1", "D1000001");
    DocTreeNode* f = formNode("C1", "D1000001", kA2);
    // Expected loads: the root loads no pages and gives scrollMax 1. The case loads "ShowAll" with
    // count 1. The document loads D1000001 with count 3 and scrollMax 3. The form narrows the same
    // document to kA2 with count 1.
    const Row rows[] = {
        {tree().root(), 0, 0, 0, "", "", "", "", "", "", std::nullopt, 1},
        {c, c->id, 0, 0, "C1", caseDirText, "", "", "", "", TreeClickView::Pages{caseDirText, "ShowAll", 1, ""}, 1},
        {d, c->id, d->id, 0, "C1", caseDirText, "D1000001", "D1000001", "", "",
         TreeClickView::Pages{caseDirText, "D1000001", 3, ""}, 3},
        {f, c->id, d->id, f->id, "C1", caseDirText, "D1000001", "D1000001", kA2, kA2,
         TreeClickView::Pages{caseDirText, "D1000001", 1, kA2}, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.node->caption);
        click(r.node);
        EXPECT_EQ(sel().FCaseNode, r.caseNode);
        EXPECT_EQ(sel().FDocNode, r.docNode);
        EXPECT_EQ(sel().FFormNode, r.formNode);
        EXPECT_EQ(sel().FCurCaseNo, r.caseNo);
        EXPECT_EQ(state.curCaseNo, r.caseNo);
        EXPECT_EQ(sel().FCurCaseDir, r.caseDir);
        EXPECT_EQ(sel().FCurDocDir, r.docDir);
        EXPECT_EQ(sel().FCurDocNo, r.docNo);
        EXPECT_EQ(sel().FCurFormID, r.formId);
        EXPECT_EQ(sel().FCurFormCode, r.formCode);
        EXPECT_TRUE(lastView().clearViewers);
        EXPECT_EQ(lastView().scrollMax, r.scrollMax);
        ASSERT_EQ(lastView().loadPages.has_value(), r.pages.has_value());
        if (r.pages) {
            EXPECT_EQ(lastView().loadPages->caseDir, r.pages->caseDir);
            EXPECT_EQ(lastView().loadPages->docDir, r.pages->docDir);
            EXPECT_EQ(lastView().loadPages->count, r.pages->count);
            EXPECT_EQ(lastView().loadPages->formId, r.pages->formId);
        }
        // Adding attachment files is enabled at every level except the root.
        EXPECT_EQ(lastView().enableAddAttFile, r.node != tree().root());
        // FCaseList stays at C1 alone through every click, since SetUp files only one case.
        EXPECT_EQ(sel().FCaseList, Lines{"C1"});
    }
    // Below the case level the document's pages are loaded, and the case is expanded.
    EXPECT_EQ(sel().FContextList, (Lines{"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"}));
    EXPECT_TRUE(caseNode("C1")->expanded);
    EXPECT_TRUE(docNode("C1", "S_Attach")->expanded);
}

// The empty code and "Attach" both name forms of S_Attach. Neither carries a form id, so the page
// load gets an empty formId, and FCurFormCode still keeps the code.
TEST_F(TreeSelectionTest, UnclassifiedFormNodesShowTheWholeDocument) {
    for (const std::string code : {"", "Attach"}) {
        SCOPED_TRACE(code);
        click(formNode("C1", "S_Attach", code));
        EXPECT_EQ(sel().FCurFormID, "");
        EXPECT_EQ(sel().FCurFormCode, code);
        EXPECT_EQ(sel().FCurDocDir, "S_Attach");
        ASSERT_TRUE(lastView().loadPages);
        EXPECT_EQ(lastView().loadPages->formId, "");
    }
}

// With old-case info alone the label stays hidden; it appears once mode is "ESCAN". The document
// node shows it too, so the flag is not tied to the case level.
TEST_F(TreeSelectionTest, OldCaseLabelOnlyInSupplementaryScanWithOldCases) {
    state.props.oldCaseInfo = "OLD1@#,2020@#,W1@#,N@#,d@#,v";
    click(caseNode("C1"));
    EXPECT_FALSE(lastView().showOldCaseLabel);
    state.props.mode = "ESCAN";
    click(caseNode("C1"));
    EXPECT_TRUE(lastView().showOldCaseLabel);
    click(docNode("C1", "D1000001"));
    EXPECT_TRUE(lastView().showOldCaseLabel);
}

// UseCase.ini is read again at each click, so rewriting it between clicks changes the status. With
// an empty TO_CASEID the text carries the FROM_CASEID value. Once TO_CASEID is filled, the text
// carries that value instead. The case node shows no status.
TEST_F(TreeSelectionTest, StatusTextOfTakenAndHandedDocuments) {
    dokarscan::test::writeFileBytes(caseDir("C1") / "UseCase.ini", "[D1000001]\r\nFROM_CASEID=OLD1\r\nTO_CASEID=\r\n");
    click(docNode("C1", "D1000001"));
    EXPECT_EQ(lastView().statusText, "從OLD1引用");
    dokarscan::test::writeFileBytes(caseDir("C1") / "UseCase.ini",
                                    "[D1000001]\r\nFROM_CASEID=OLD1\r\nTO_CASEID=NEW1\r\n");
    click(formNode("C1", "D1000001", kA1));
    EXPECT_EQ(lastView().statusText, "被NEW1引用");
    click(caseNode("C1"));
    EXPECT_EQ(lastView().statusText, "");
}

// Checkerr.ini under Upload turns the help button on until OMRCheckOk.dat appears beside it.
// Removing OMRCheckOk.dat turns the button back on.
TEST_F(TreeSelectionTest, CheckHelpButtonReadsTheResultsOfTheCheck) {
    fs::create_directories(caseDir("C1") / "Upload");
    dokarscan::test::writeFileBytes(caseDir("C1") / "Upload" / "Checkerr.ini", "x");
    click(caseNode("C1"));
    EXPECT_TRUE(lastView().showCaseHelp);
    dokarscan::test::writeFileBytes(caseDir("C1") / "Upload" / "OMRCheckOk.dat", "Y");
    click(caseNode("C1"));
    EXPECT_FALSE(lastView().showCaseHelp);
    // Document nodes read the same results.
    click(docNode("C1", "D1000001"));
    EXPECT_FALSE(lastView().showCaseHelp);
    fs::remove(caseDir("C1") / "Upload" / "OMRCheckOk.dat");
    click(docNode("C1", "D1000001"));
    EXPECT_TRUE(lastView().showCaseHelp);
    // Files in the case folder itself are no results.
    fs::remove(caseDir("C1") / "Upload" / "Checkerr.ini");
    dokarscan::test::writeFileBytes(caseDir("C1") / "Checkerr.ini", "x");
    click(docNode("C1", "D1000001"));
    EXPECT_FALSE(lastView().showCaseHelp);
}

// With loan documents enabled and CaseIndex.dat holding the line "N", the case click enables the
// credit item with addCreditItem 1. The attachment list appears only after AttContext.dat exists,
// and it names the case it belongs to.
TEST_F(TreeSelectionTest, LoanDocumentAnswerAndAttachmentList) {
    state.props.loanDocEnable = "Y";
    dokarscan::test::writeFileBytes(caseDir("C1") / "CaseIndex.dat", "N\r\n");
    click(caseNode("C1"));
    EXPECT_TRUE(lastView().enableAddCredit);
    EXPECT_EQ(lastView().addCreditItem, 1);
    EXPECT_FALSE(lastView().showAttachmentList);
    dokarscan::test::writeFileBytes(caseDir("C1") / "AttContext.dat", "a.pdf\r\n");
    click(formNode("C1", "D1000001", kA1));
    EXPECT_TRUE(lastView().showAttachmentList);
    EXPECT_EQ(lastView().attachmentCase, "C1");
}

// A key release acts on tree().selected(). Over the root it yields a clearViewers call and no
// click view. Over a document it runs the same path as a click.
TEST_F(TreeSelectionTest, KeysAndTheRightButton) {
    // A key over the root only clears the viewers.
    tree().select(tree().root());
    handlers().TreeView1KeyUp();
    EXPECT_TRUE(ui.clicks.empty());
    EXPECT_EQ(ui.calls.back(), "clearViewers");
    tree().select(docNode("C1", "D1000001"));
    handlers().TreeView1KeyUp();
    EXPECT_EQ(sel().FCurDocDir, "D1000001");

    // Right-click on a form node: it becomes the selection, the handler runs, the menu may open.
    DocTreeNode* f = formNode("C1", "D1000001", kA2);
    // A press followed by a release on the same node returns true, and the release clears
    // FTreeRightDown. That is why a second release with no new press returns false.
    handlers().TreeView1RightDown(f->id);
    EXPECT_EQ(tree().selected(), f);
    EXPECT_TRUE(handlers().TreeView1RightUp(f->id));
    EXPECT_EQ(sel().FCurFormID, kA2);
    EXPECT_FALSE(sel().FTreeRightDown);
    // A release over empty space opens nothing.
    handlers().TreeView1RightDown(0);
    EXPECT_FALSE(handlers().TreeView1RightUp(0));
    // A release without a press before opens nothing either.
    handlers().TreeView1RightDown(f->id);
    EXPECT_TRUE(handlers().TreeView1RightUp(f->id));
    EXPECT_FALSE(handlers().TreeView1RightUp(f->id));
}

// BuildDocTree replaces the case's descendants, so the stored form id no longer resolves. The case
// node keeps its id and still finds the same node.
TEST_F(TreeSelectionTest, SelectionKeptAcrossARebuildFindsNothingStale) {
    click(formNode("C1", "D1000001", kA1));
    const NodeId oldForm = sel().FFormNode;
    builder().BuildDocTree(caseNode("C1"), "C1");
    EXPECT_EQ(tree().find(oldForm), nullptr);
    EXPECT_EQ(tree().find(sel().FCaseNode), caseNode("C1"));
}

// The expected caption puts the custom name, which itself contains "{D1000001}", before the folder
// YYYYY001 in braces. The click must still land on YYYYY001 and on the case whose number holds
// "-".
TEST_F(TreeSelectionTest, NamesWithBracesAndDashesActOnTheirOwnFolders) {
    // A custom document whose name looks like another document's caption, in a
    // case whose number holds "-".
    addCase("X-1{D}");
    makeDoc("X-1{D}", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    makeCustomDoc("X-1{D}", "YYYYY001", "Fake{D1000001}-9", {"001_YYYYY001010101A.tif"});
    refresh();
    DocTreeNode* f = formNode("X-1{D}", "YYYYY001", "YYYYY001010101A");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->parent->caption, "Fake{D1000001}-9{YYYYY001}-1份");
    click(f);
    EXPECT_EQ(sel().FCurCaseNo, "X-1{D}");
    EXPECT_EQ(sel().FCurDocDir, "YYYYY001");
    EXPECT_EQ(sel().FCurFormID, "YYYYY001010101A");

    // Deleting the form's pages touches only the custom document.
    prompts.confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    ws->menu().PM101Click();
    EXPECT_EQ(prompts.messages.back(), "文件(YYYYY001010101A)是否刪除?");
    EXPECT_FALSE(fs::exists(docDir("X-1{D}", "YYYYY001") / "001_YYYYY001010101A.tif"));
    EXPECT_TRUE(fs::exists(docDir("X-1{D}", "D1000001") / ("001_" + std::string(kA1) + ".tif")));
    EXPECT_EQ(lines(docDir("X-1{D}", "D1000001") / "Context.dat"), Lines{"001_" + std::string(kA1) + ".tif"});
}

}  // namespace
}  // namespace dokarscan::workspace::test
