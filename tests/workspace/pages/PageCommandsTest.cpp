// Deleting marked pages, reordering by drop, the pages a selection shows and
// the print list, on a case store in a temporary folder.
#include "TreeFixture.h"
#include "control/server/FormIdentifiers.h"
#include "workspace/pages/DocPages.h"
#include "workspace/pages/PageCommands.h"
#include "workspace/pages/PrintList.h"

namespace dokarscan::workspace::test {
namespace {

using Answer = platform::ui::PromptService::Answer;

// Builds case stores through TreeFixture and adds helpers that name pages of form kA1.
class PageCommandsTest : public TreeFixture {
protected:
    // Page n of form kA1 with a .tif extension, so expected names follow the same numbering as the
    // code under test.
    std::string a(int n) const { return control::makePageFileName(n, kA1, ".tif"); }
    std::string p(const std::string& doc, const std::string& name) const { return (docDir("C1", doc) / name).string(); }
    // Case C1 with three kA1 pages in D1000001 and two unnamed pages in S_Attach; selecting the
    // case lets marks span both documents.
    void twoDocuments() {
        addCase("C1");
        makeDoc("C1", "D1000001", {a(1), a(2), a(3)});
        makeDoc("C1", "S_Attach", {"001.tif", "002.tif"});
        refresh();
        click(caseNode("C1"));
    }
};

TEST_F(PageCommandsTest, DeletingMarksOfTwoDocumentsRenumbersBothAndTheNextFilingFindsItsNameFree) {
    twoDocuments();
    const std::vector<std::string> marked = {p("D1000001", a(1)), p("S_Attach", "001.tif")};

    // Cancel deletes nothing.
    prompts.confirmAnswers = {Answer::Cancel};
    EXPECT_FALSE(PageCommands(ws->ports()).deleteMarkedPages(marked));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 3u);

    prompts.confirmAnswers = {Answer::Yes};
    ui.clicks.clear();
    // With Yes, one page goes from each document: D1000001 keeps 2 of 3 and S_Attach keeps 1 of 2.
    EXPECT_TRUE(PageCommands(ws->ports()).deleteMarkedPages(marked));
    EXPECT_EQ(prompts.messages.back(), "是否確定刪除??");
    EXPECT_TRUE(ui.logged("縮圖刪除 iISB.FileName=" + marked[0]));
    EXPECT_TRUE(ui.logged("縮圖刪除 iISB.FileName=" + marked[1]));

    // Both folders are renumbered, not only the last one.
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{a(1), a(2)}));
    // a(3) is gone from the folder, so the remaining pages were renamed down rather than left with
    // a gap.
    EXPECT_EQ(filesIn(docDir("C1", "D1000001")), (Lines{a(1), a(2), "Context.dat"}));
    // The tag written into each page names the file it came from: a(1) was deleted, so the old
    // a(2) now holds the name a(1).
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / a(1)), "D1000001/" + a(2));
    EXPECT_EQ(lines(docDir("C1", "S_Attach") / "Context.dat"), (Lines{"001.tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "S_Attach") / "001.tif"), "S_Attach/002.tif");
    // The next page filed into either folder takes a name no file holds.
    for (const char* doc : {"D1000001", "S_Attach"}) {
        // The next name is count + 1: 2 + 1 = 3 for D1000001 and 1 + 1 = 2 for S_Attach, and no
        // file may still hold it.
        const int next = ws->ops.getDocPageCount("C1", doc) + 1;
        // S_Attach pages carry no form, so their names are built with an empty form.
        const std::string form = std::string(doc) == "S_Attach" ? "" : kA1;
        EXPECT_FALSE(fs::exists(docDir("C1", doc) / control::makePageFileName(next, form, ".tif"))) << doc;
    }
    // The caption starts with the case name and the pages left: 5 - 2 = 3.
    EXPECT_EQ(caseNode("C1")->caption.find("C1-3"), 0u) << caseNode("C1")->caption;
    EXPECT_FALSE(ui.clicks.empty()) << "the selection is shown again";
}

TEST_F(PageCommandsTest, DeleteRefusesAPageOutsideTheCase) {
    twoDocuments();
    addCase("C2");
    makeDoc("C2", "D1000001", {a(1)});
    prompts.confirmAnswers = {Answer::Yes};
    // The page belongs to case C2 while C1 is selected, so the delete is refused and the file
    // stays.
    EXPECT_FALSE(PageCommands(ws->ports()).deleteMarkedPages({(docDir("C2", "D1000001") / a(1)).string()}));
    EXPECT_TRUE(fs::exists(docDir("C2", "D1000001") / a(1)));
    EXPECT_TRUE(ui.logged("刪除已中止"));
}

TEST_F(PageCommandsTest, DropReordersByTheListPlaceOnlyOnADocumentNode) {
    addCase("C1");
    makeDoc("C1", "D1000001", {a(1), a(2), a(3)});
    refresh();
    PageCommands cmd(ws->ports());
    // A gap: the third page is named 004.
    fs::rename(docDir("C1", "D1000001") / a(3), docDir("C1", "D1000001") / a(4));
    writePage(docDir("C1", "D1000001") / a(4), "D1000001/" + a(4));
    // Context.dat is rewritten in CP950 so the list matches the renamed file.
    control::writeListFile(docDir("C1", "D1000001") / "Context.dat", {a(1), a(2), a(4)}, "CP950");
    click(caseNode("C1"));
    // Each of these drops is refused: only a document node accepts a drop, and a page cannot be
    // dropped onto itself.
    EXPECT_FALSE(cmd.dropPage(p("D1000001", a(4)), p("D1000001", a(1)))) << "a case node is selected";
    click(formNode("C1", "D1000001", kA1));
    EXPECT_FALSE(cmd.dropPage(p("D1000001", a(4)), p("D1000001", a(1)))) << "a form node is selected";
    click(docNode("C1", "D1000001"));
    EXPECT_FALSE(cmd.dropPage(p("D1000001", a(1)), p("D1000001", a(1)))) << "onto itself";
    // Moves list position 3 to position 1, so the pages are renumbered 1 to 3: a(1) holds the old
    // 004, a(2) the old a(1) and a(3) the old a(2).
    EXPECT_TRUE(cmd.dropPage(p("D1000001", a(4)), p("D1000001", a(1))));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{a(1), a(2), a(3)}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / a(1)), "D1000001/" + a(4));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / a(2)), "D1000001/" + a(1));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / a(3)), "D1000001/" + a(2));
}

// 28 document pages plus 2 unclassified pages make exactly 30, and the unclassified pages come
// last, at indexes 28 and 29.
TEST_F(PageCommandsTest, ACaseShowsUpToThirtyPagesWithItsUnclassifiedPagesLast) {
    addCase("C1");
    makeDoc("C1", "S_Attach", {"001.tif", "002.tif"});
    Lines pages;
    for (int i = 1; i <= 28; ++i) pages.push_back(a(i));
    makeDoc("C1", "D1000001", pages);
    refresh();
    click(caseNode("C1"));
    DocPageList list = ListDocPages(ws->ports(), {sel().FCurCaseDir, "ShowAll", 1, ""});
    EXPECT_FALSE(list.tooMany);
    ASSERT_EQ(list.files.size(), 30u);
    EXPECT_EQ(list.files.front(), p("D1000001", a(1)));
    EXPECT_EQ(list.files[28], p("S_Attach", "001.tif"));

    // A third S_Attach page makes 31: tooMany is set and no file is listed.
    makeDoc("C1", "S_Attach", {"001.tif", "002.tif", "003.tif"});
    list = ListDocPages(ws->ports(), {sel().FCurCaseDir, "ShowAll", 1, ""});
    EXPECT_TRUE(list.tooMany) << "31 pages";
    EXPECT_TRUE(list.files.empty());
}

TEST_F(PageCommandsTest, DocumentAndFormViewsAndTheWarehouseFilter) {
    addCase("C1");
    makeDoc("C1", "D1000001", {a(1), control::makePageFileName(2, kA2, ".tif"), a(3)});
    makeDoc("C1", "W0000001", {control::makePageFileName(1, kW1, ".tif")});
    refresh();
    click(caseNode("C1"));
    EXPECT_EQ(ListDocPages(ws->ports(), {sel().FCurCaseDir, "D1000001", 3, ""}).files.size(), 3u);
    // The rebuild groups the document by form: both pages of the first form lead.
    const Lines ctx = lines(docDir("C1", "D1000001") / "Context.dat");
    ASSERT_EQ(ctx.size(), 3u);
    // Form kA1 with a count of 2 returns the two kA1 pages, which the rebuild put first in
    // Context.dat.
    const DocPageList form = ListDocPages(ws->ports(), {sel().FCurCaseDir, "D1000001", 2, kA1});
    EXPECT_EQ(form.files, (Lines{p("D1000001", ctx[0]), p("D1000001", ctx[1])}));
    EXPECT_EQ(ListDocPages(ws->ports(), {sel().FCurCaseDir, "D1000001", 1, kA1}).files.size(), 1u)
        << "no more thumbnails than the form node counts";

    // The in-warehouse side with WH_CATEGORY "N": the server's pages of other documents stay hidden.
    state.props.isInWh = "Y";
    state.props.whCategory = "N";
    serverHolds(docDir("C1", "D1000001") / ctx[0]);
    EXPECT_EQ(ListDocPages(ws->ports(), {sel().FCurCaseDir, "D1000001", 3, ""}).files.size(), 2u);
    EXPECT_EQ(ListDocPages(ws->ports(), {sel().FCurCaseDir, "W0000001", 1, ""}).files.size(), 1u);
    EXPECT_EQ(ListDocPages(ws->ports(), {sel().FCurCaseDir, "D1000001", 2, kA1}).files, (Lines{p("D1000001", ctx[1])}));
}

TEST_F(PageCommandsTest, PrintRowsKeepCasePositionsAndTickPrintableForms) {
    // Each IS_PRINT value decides whether a form's rows start ticked; X0000001's form has no row
    // in this table.
    state.tables.formInf = control::ServerTable(Lines{
        "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.IS_PRINT",
        std::string("W1!@!") + kA1 + "!@!D1000001!@!Y",
        std::string("W1!@!") + kA2 + "!@!D1000001!@!N",
        std::string("W1!@!") + kW1 + "!@!W0000001!@!Y",
    });
    const fs::path upload = tmp.path() / "Upload";
    fs::create_directories(upload);
    const std::string pW = control::makePageFileName(3, kW1, ".tif");
    const std::string pA2 = control::makePageFileName(2, kA2, ".tif");
    const std::string pX = control::makePageFileName(4, "X0000001010001A", ".tif");
    // Context.dat and DocDir.dat are read as parallel lists, one document folder per page.
    control::writeListFile(upload / "Context.dat", {a(1), pA2, pW, pX}, "CP950");
    control::writeListFile(upload / "DocDir.dat", {"D1000001", "D1000001", "W0000001", "X0000001"}, "CP950");
    state.props.isInWh = "N";  // the other side: the warehouse document is left out
    const std::vector<PrintRow> rows = BuildPrintRows(*ws, state.tables, upload);
    // Four pages minus the W0000001 page left out on this side give three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].page, a(1));
    EXPECT_EQ(rows[0].number, "001");
    EXPECT_TRUE(rows[0].ticked);
    EXPECT_EQ(rows[1].number, "002");
    EXPECT_FALSE(rows[1].ticked) << "IS_PRINT N";
    EXPECT_EQ(rows[2].number, "004") << "the numbers keep the case positions";
    EXPECT_FALSE(rows[2].ticked) << "a form missing from the table";
}

}  // namespace
}  // namespace dokarscan::workspace::test
