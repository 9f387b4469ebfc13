#include "TreeFixture.h"
#include "workspace/pages/DocListRows.h"

namespace dokarscan::workspace::test {
namespace {

using Answer = platform::ui::PromptService::Answer;

class PageClassificationTest : public TreeFixture {
protected:
    void SetUp() override {
        addCase("C1");
        makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"});
        makeDoc("C1", "K0000001", {"001_" + std::string(kK1) + ".tif"});
        makeDoc("C1", "S_Attach", {"001.tif", "002.jpg"});
        refresh();
    }
    std::string page(const std::string& d, const std::string& name) const { return (docDir("C1", d) / name).string(); }
    PageClassification classification() { return PageClassification(ws->ports()); }
};

TEST_F(PageClassificationTest, FirstFormOfADividedDocumentStartsNewCopies) {
    click(formNode("C1", "S_Attach", ""));
    ui.currentPage = page("S_Attach", "001.tif");
    ui.marked = {page("S_Attach", "001.tif"), page("S_Attach", "002.jpg")};
    ui.docChoice = DocChoice{true, kK1, false, ""};
    ui.calls.clear();
    classification().PM601Click();
    EXPECT_FALSE(ui.offeredCustom);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"D1000001", "K0000001", "K0000001(1)", "K0000001(2)"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "1", "1", "1"}));
    EXPECT_EQ(lines(docDir("C1", "K0000001(1)") / "Context.dat"), Lines{"001_" + std::string(kK1) + ".tif"});
    EXPECT_EQ(lines(docDir("C1", "K0000001(2)") / "Context.dat"), Lines{"001_" + std::string(kK1) + ".jpg"});
    EXPECT_EQ(pageTag(docDir("C1", "K0000001(2)") / ("001_" + std::string(kK1) + ".jpg")), "S_Attach/002.jpg");
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach")));
    EXPECT_EQ(ui.calls.front(), "busy:文件歸類中,請稍候");
    EXPECT_EQ(ui.calls.back(), "busy off");
    EXPECT_TRUE(ui.logged("縮圖  歸類開始"));
    EXPECT_TRUE(ui.logged("縮圖  FormID=" + std::string(kK1)));
}

TEST_F(PageClassificationTest, LaterFormOfADividedDocumentJoinsTheLastCopy) {
    click(formNode("C1", "S_Attach", ""));
    ui.marked = {page("S_Attach", "001.tif")};
    ui.docChoice = DocChoice{true, kK2, false, ""};
    classification().PM601Click();
    EXPECT_EQ(lines(docDir("C1", "K0000001") / "Context.dat"),
              (Lines{"001_" + std::string(kK1) + ".tif", "002_" + std::string(kK2) + ".tif"}));
    // The unclassified document still has a page and is selected again.
    EXPECT_EQ(tree().selected(), formNode("C1", "S_Attach", ""));
    EXPECT_EQ(sel().FCurDocDir, "S_Attach");
}

TEST_F(PageClassificationTest, AnotherFormOfTheSameDocumentKeepsTheFolder) {
    click(formNode("C1", "D1000001", kA1));
    ui.marked = {page("D1000001", "001_" + std::string(kA1) + ".tif")};
    ui.docChoice = DocChoice{true, kA3, false, ""};
    classification().PM601Click();
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"),
              (Lines{"001_" + std::string(kA2) + ".tif", "002_" + std::string(kA3) + ".tif"}));
    EXPECT_EQ(filesIn(docDir("C1", "D1000001")),
              (Lines{"001_" + std::string(kA2) + ".tif", "002_" + std::string(kA3) + ".tif", "Context.dat"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("002_" + std::string(kA3) + ".tif")),
              "D1000001/001_" + std::string(kA1) + ".tif");
}

// After the move the tree shows the case as it now stands: the node the
// operator worked in is selected again (or the case, when that node is gone)
// and shown, so the strip never keeps a page that moved away.
TEST_F(PageClassificationTest, TheViewsShowTheNewStateAfterTheMove) {
    struct Case {
        std::string doc, form;                // the node clicked before (form empty: the document)
        Lines moved;                          // the marked pages, in that document
        std::string to;                       // the chosen form
        NodeLevel shownLevel;                 // what is selected and shown afterwards
        std::optional<std::string> shownDoc;  // the pages shown ("ShowAll": the whole case)
        size_t listed;                        // pages of the shown document
    };
    const std::string k1 = std::string("001_") + kK1 + ".tif";
    const std::string a1 = std::string("001_") + kA1 + ".tif";
    const std::vector<Case> cases = {
        // The document keeps a page: it is shown again without the moved one.
        {"D1000001", "", {a1}, kK2, NodeLevel::Document, "D1000001", 1},
        // Its form node stays (with no page left) and is shown so.
        {"D1000001", kA1, {a1}, kK2, NodeLevel::Form, "D1000001", 1},
        // A listed document that lost its only page stays, shown empty.
        {"K0000001", "", {k1}, kA3, NodeLevel::Document, std::nullopt, 0},
        // The unclassified pages all moved: their node is gone, the case shows.
        {"S_Attach", "", {"001.tif", "002.jpg"}, kA3, NodeLevel::Case, "ShowAll", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doc + " " + c.form + " -> " + c.to);
        fs::remove_all(root);
        fs::create_directories(root);
        SetUp();
        click(c.doc == "S_Attach" ? formNode("C1", c.doc, "")
              : c.form.empty()    ? docNode("C1", c.doc)
                                  : formNode("C1", c.doc, c.form));
        ui.marked.clear();
        for (const std::string& m : c.moved) ui.marked.push_back(page(c.doc, m));
        ui.docChoice = DocChoice{true, c.to, false, ""};
        ui.clicks.clear();
        classification().PM601Click();
        const DocTreeNode* shown = tree().selected();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->level, c.shownLevel);
        ASSERT_FALSE(ui.clicks.empty()) << "the selection was not shown again";
        const TreeClickView& v = ui.clicks.back();
        EXPECT_EQ(v.level, c.shownLevel);
        EXPECT_TRUE(v.clearViewers);
        ASSERT_EQ(v.loadPages.has_value(), c.shownDoc.has_value());
        if (c.shownDoc) {
            EXPECT_EQ(v.loadPages->docDir, *c.shownDoc);
        }
        if (c.shownLevel != NodeLevel::Case) {
            EXPECT_EQ(sel().FContextList.size(), c.listed);
        }
        if (c.shownLevel == NodeLevel::Form) {
            EXPECT_EQ(v.loadPages->formId, c.form);
        }
        for (const std::string& m : c.moved) EXPECT_FALSE(fs::exists(page(c.doc, m))) << m;
    }
}

TEST_F(PageClassificationTest, CancelInTheDialogMovesNothing) {
    click(formNode("C1", "S_Attach", ""));
    ui.marked = {page("S_Attach", "001.tif")};
    classification().PM601Click();
    EXPECT_EQ(lines(docDir("C1", "S_Attach") / "Context.dat").size(), 2u);
    EXPECT_EQ(ui.calls.back(), "busy off");
}

TEST_F(PageClassificationTest, TheCurrentPagesFormIsNeverOffered) {
    state.props.isInWh = "N";
    ui.currentPage = page("D1000001", "002_" + std::string(kA2) + ".tif");
    const Lines rows = classification().offeredRows();
    EXPECT_EQ(rows, (Lines{std::string(kA1) + "#@#Plain first", std::string(kA3) + "#@#Plain third",
                           std::string(kA9) + "#@#Plain old", std::string(kK1) + "#@#Divided first",
                           std::string(kK2) + "#@#Divided second"}));
}

TEST_F(PageClassificationTest, NewCustomDocumentTakesTheMarkedPages) {
    click(formNode("C1", "S_Attach", ""));
    ui.marked = {page("S_Attach", "002.jpg"), page("S_Attach", "001.tif")};
    // Cancel: nothing at all.
    classification().PM602Click();
    EXPECT_FALSE(fs::exists(caseDir("C1") / "CustomDocNo.ini"));

    ui.queryAnswer = "Other papers";
    classification().PM602Click();
    EXPECT_EQ(lines(docDir("C1", "YYYYY001") / "Context.dat"),
              (Lines{"001_YYYYY001010101A.jpg", "002_YYYYY001010101A.tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "YYYYY001") / "001_YYYYY001010101A.jpg"), "S_Attach/002.jpg");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat").back(), "YYYYY001");
    EXPECT_NE(formNode("C1", "YYYYY001", "YYYYY001010101A"), nullptr);
    EXPECT_TRUE(caseNode("C1")->expanded);
    EXPECT_TRUE(ui.logged("縮圖 歸類自訂文件 DocDir=YYYYY001"));

    // The same name again is refused before anything changes.
    ui.marked = {page("D1000001", "001_" + std::string(kA1) + ".tif")};
    classification().PM602Click();
    EXPECT_EQ(prompts.messages.back(), "文件名稱:\"Other papers\"己存在");
    EXPECT_FALSE(fs::exists(docDir("C1", "YYYYY002")));
}

TEST(DocListRowsTest, FilterAndSort) {
    DocListRows rows;
    rows.setAllRows({"B2#@#beta", "a1#@#Zeta", "C3#@#alpha", "A0#@#alpha"});
    EXPECT_EQ(rows.unsorted().front(), (DocListRow{"B2", "beta"}));
    // Typing filters on the whole row, case-sensitively, sorted by the identifier.
    EXPECT_EQ(rows.filtered("alpha"), (std::vector<DocListRow>{{"A0", "alpha"}, {"C3", "alpha"}}));
    EXPECT_EQ(rows.filtered("A"), (std::vector<DocListRow>{{"A0", "alpha"}}));
    EXPECT_EQ(rows.filtered(""),
              (std::vector<DocListRow>{{"A0", "alpha"}, {"a1", "Zeta"}, {"B2", "beta"}, {"C3", "alpha"}}));
    // Sorting by the description twice keeps the same order.
    auto shown = rows.filtered("");
    DocListRows::sortByColumn(shown, 1);
    const auto once = shown;
    DocListRows::sortByColumn(shown, 1);
    EXPECT_EQ(shown, once);
    EXPECT_EQ(shown, (std::vector<DocListRow>{{"A0", "alpha"}, {"C3", "alpha"}, {"B2", "beta"}, {"a1", "Zeta"}}));
}

}  // namespace
}  // namespace dokarscan::workspace::test
