/*
 * Tests the tree's popup menu in two layers. The pure rule function treeMenuState is checked
 * against a table of inputs, each giving the visible and enabled items. The menu's actions are
 * then run through the TreeMenuTest fixture: deleting all cases, a case, a document copy or a
 * form's pages, renumbering a case, changing a document's copies and reclassifying a form. Each
 * action test first clicks a node, because the actions use the workspace selection. It queues
 * answers in prompts.confirmAnswers or prompts.inputAnswers before calling the item's handler,
 * then checks files, list files, captions, prompt messages and log lines.
 */
#include "TreeFixture.h"
#include "workspace/tree/TreeMenuRules.h"

namespace dokarscan::workspace::test {
namespace {

using Answer = platform::ui::PromptService::Answer;

// Joins the set's items with single spaces in the set's sorted order, so expected strings list
// items alphabetically; an empty set gives "".
std::string join(const std::set<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : " ") + i;
    return out;
}

// Each row starts from in(), which gives a selection, a real document number, two copies and one
// form page, and then changes only what the row is about.
TEST(TreeMenuRulesTest, VisibleAndEnabledItemsByLevelModeAndSwitches) {
    const std::string change = "異動件";
    struct Row {
        const char* what;
        TreeMenuInput in;
        std::string visible;
        std::string enabled;  // "item=0/1" pairs in item order
    };
    auto in = [&](NodeLevel level, std::string mode, std::string modeName, std::string imgDelete) {
        TreeMenuInput i;
        i.hasSelection = true;
        i.level = level;
        i.mode = std::move(mode);
        i.modeName = std::move(modeName);
        i.imgDelete = std::move(imgDelete);
        i.changeModeName = change;
        i.curDocNo = "D1000001";
        i.docCopies = 2;
        i.formPages = 1;
        return i;
    };
    // The input is taken by value, so a row's change never alters what in() gives the other rows.
    auto with = [](TreeMenuInput i, auto f) {
        f(i);
        return i;
    };
    const Row rows[] = {
        {"template mode opens empty", in(NodeLevel::Form, "SAMPLESCAN", "x", "Y"), "", ""},
        {"nothing selected", with(in(NodeLevel::Case, "NSCAN", "x", "Y"), [](auto& i) { i.hasSelection = false; }), "",
         ""},
        {"root NSCAN", in(NodeLevel::Root, "NSCAN", "x", "Y"), "PM101 PM103 PM104", ""},
        {"root RSCAN change case", in(NodeLevel::Root, "RSCAN", change, "Y"), "PM101", ""},
        {"root RSCAN", in(NodeLevel::Root, "RSCAN", "x", "Y"), "", ""},
        {"case NSCAN", in(NodeLevel::Case, "NSCAN", "x", "Y"), "PM101 PM102 PM103 PM104", "PM101=1"},
        {"case quoted", with(in(NodeLevel::Case, "RSCAN", "x", "Y"), [](auto& i) { i.caseNotQuoted = false; }),
         "PM101 PM103 PM104", "PM101=0"},
        {"case ESCAN imgdelete Y", in(NodeLevel::Case, "ESCAN", "x", "Y"), "PM103 PM104", "PM101=1"},
        {"case ESCAN change case", in(NodeLevel::Case, "ESCAN", change, "Y"), "PM101 PM103 PM104", "PM101=1"},
        {"case imgdelete N", in(NodeLevel::Case, "RSCAN", "x", "N"), "PM103 PM104", "PM101=1"},
        {"document", in(NodeLevel::Document, "RSCAN", "x", "Y"), "PM101 PM111", "PM101=1"},
        {"document NSCAN handed on",
         with(in(NodeLevel::Document, "NSCAN", "x", "N"), [](auto& i) { i.docHandedOn = true; }), "PM102 PM111",
         "PM101=0"},
        {"unclassified document",
         with(in(NodeLevel::Document, "RSCAN", "x", "Y"), [](auto& i) { i.curDocNo = "S_Attach"; }), "PM101",
         "PM101=1"},
        {"divided document, one copy",
         with(in(NodeLevel::Document, "RSCAN", "x", "Y"),
              [](auto& i) {
                  i.docDivided = true;
                  i.docCopies = 1;
              }),
         "PM101", "PM101=1"},
        {"divided custom document, one copy",
         with(in(NodeLevel::Document, "RSCAN", "x", "Y"),
              [](auto& i) {
                  i.docDivided = true;
                  i.docCopies = 1;
                  i.curDocNo = "ZZZZZ001";
              }),
         "PM101 PM111", "PM101=1"},
        {"divided document, two copies",
         with(in(NodeLevel::Document, "RSCAN", "x", "Y"), [](auto& i) { i.docDivided = true; }), "PM101 PM111",
         "PM101=1"},
        {"form", in(NodeLevel::Form, "NSCAN", "x", "Y"), "PM101 PM102 PM103 PM104 PM108", "PM101=1 PM104=1 PM108=1"},
        {"form without pages, handed on",
         with(in(NodeLevel::Form, "RSCAN", "x", "N"),
              [](auto& i) {
                  i.formPages = 0;
                  i.docHandedOn = true;
              }),
         "PM103 PM104", "PM101=0 PM104=0 PM108=0"},
    };
    // The visible set and the enabled pairs are compared as joined strings, so an extra, missing
    // or reordered item fails the row and names it through r.what.
    for (const auto& r : rows) {
        const TreeMenuState s = treeMenuState(r.in);
        EXPECT_EQ(join(s.visible), r.visible) << r.what;
        std::string enabled;
        for (const auto& [item, on] : s.enabled)
            enabled += (enabled.empty() ? "" : " ") + item + "=" + (on ? "1" : "0");
        EXPECT_EQ(enabled, r.enabled) << r.what;
        // These four items must stay hidden in every row, whatever the level, mode or switches.
        for (const char* never : {"PM106", "PM107", "PM109", "PM110"}) EXPECT_FALSE(s.shows(never)) << r.what;
    }
}

class TreeMenuTest : public TreeFixture {
protected:
    // C1 holds D1000001 with one page each of kA1 and kA2, K0000001, and its further copy
    // K0000001(1), giving four pages. C2 holds one page of D1000001, so the root counts five pages
    // before any action.
    void SetUp() override {
        addCase("C1");
        makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"});
        makeDoc("C1", "K0000001", {"001_" + std::string(kK1) + ".tif"});
        makeDoc("C1", "K0000001(1)", {"001_" + std::string(kK1) + ".tif"});
        addCase("C2");
        makeDoc("C2", "D1000001", {"001_" + std::string(kA1) + ".tif"});
        // Needed after the files are written; without it the tree would still be empty.
        refresh();
    }
    TreeMenu& menu() { return ws->menu(); }
};

// Checks that the menu reads its inputs from the store at popup time, not from the state captured
// at click time.
TEST_F(TreeMenuTest, PopupInputsComeFromTheStore) {
    click(docNode("C1", "K0000001"));
    TreeMenuState s = menu().PopupMenu1Popup();
    // A divided document with one copy hides the copies item, as in the rules table.
    EXPECT_FALSE(s.shows("PM111"));  // divided, one copy
    // The rules table's handed-on row, with delete disabled, is an NSCAN row.
    state.props.mode = "NSCAN";
    ws->store.setDocCopies("C1", "K0000001", 2);
    s = menu().PopupMenu1Popup();
    EXPECT_TRUE(s.shows("PM111"));
    // A TO_CASEID entry for the document in UseCase.ini is what disables delete, here and again
    // after selecting the case.
    dokarscan::test::writeFileBytes(caseDir("C1") / "UseCase.ini", "[K0000001]\r\nTO_CASEID=C9\r\n");
    s = menu().PopupMenu1Popup();
    EXPECT_EQ(s.enabling("PM101"), false);
    click(caseNode("C1"));
    EXPECT_EQ(menu().PopupMenu1Popup().enabling("PM101"), false);
    // kA3 is listed under D1000001 but has no page, so the form has zero pages and the reclassify
    // item is hidden.
    click(formNode("C1", "D1000001", kA3));  // no page of this form
    EXPECT_FALSE(menu().PopupMenu1Popup().shows("PM108"));
    click(formNode("C1", "D1000001", kA2));
    EXPECT_TRUE(menu().PopupMenu1Popup().shows("PM108"));
}

// Cancel must leave everything in place. Yes removes the whole scan root and leaves a tree with
// only the root at zero cases and zero pages.
TEST_F(TreeMenuTest, DeleteAllCases) {
    tree().select(tree().root());
    prompts.confirmAnswers = {Answer::Cancel};
    menu().PM101Click();
    EXPECT_TRUE(fs::exists(caseDir("C1")));
    EXPECT_EQ(prompts.messages.back(), "是否刪除所有案件?");

    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_FALSE(fs::exists(root));
    EXPECT_EQ(prompts.messages.back(), "刪除完成");
    EXPECT_EQ(dump(), "新件-共0筆共0頁 [0]\n");
    EXPECT_TRUE(ui.logged("Tree 按下刪除"));
    EXPECT_TRUE(ui.logged("Tree 全部刪除"));
}

// In ESCAN the case named by caseId stays in the case list and in the tree, shown with zero pages
// and image 1.
TEST_F(TreeMenuTest, DeleteAllCasesInSupplementaryScanKeepsThePagesCaseEmpty) {
    state.props.mode = "ESCAN";
    state.props.caseId = "C1";
    tree().select(tree().root());
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_EQ(lines(root / "CaseList.dat"), Lines{"C1"});
    EXPECT_EQ(dump(), "新件-共1筆共0頁 [0]\n  C1-0頁 [1]\n");
}

// Deleting one case removes its folder, its line in CaseList.dat and its node, while C2 stays.
TEST_F(TreeMenuTest, DeleteACase) {
    click(caseNode("C1"));
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_EQ(prompts.messages.front(), "編號(C1)是否刪除?");
    EXPECT_FALSE(fs::exists(caseDir("C1")));
    EXPECT_EQ(lines(root / "CaseList.dat"), Lines{"C2"});
    EXPECT_EQ(caseNode("C1"), nullptr);
    EXPECT_TRUE(ui.logged("Tree 案件編號刪除 NowCaseno=C1"));
}

// In ESCAN the case folder survives, but its document folder, Upload/Checkerr.ini, its document
// list lines and the document's section in UseCase.ini are all removed.
TEST_F(TreeMenuTest, DeleteACaseInSupplementaryScanKeepsTheCaseFolder) {
    state.props.mode = "ESCAN";
    state.props.caseId = "C1";
    dokarscan::test::writeFileBytes(caseDir("C1") / "UseCase.ini", "[D1000001]\r\nFROM_CASEID=OLD\r\n");
    fs::create_directories(caseDir("C1") / "Upload");
    dokarscan::test::writeFileBytes(caseDir("C1") / "Upload" / "Checkerr.ini", "x");
    click(caseNode("C1"));
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_TRUE(fs::exists(caseDir("C1")));
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001")));
    EXPECT_FALSE(fs::exists(caseDir("C1") / "Upload" / "Checkerr.ini"));
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{"C1", "C2"}));
    EXPECT_TRUE(lines(caseDir("C1") / "CaseDocNo.dat").empty());
    EXPECT_EQ(dokarscan::test::readFileBytes(caseDir("C1") / "UseCase.ini").find("D1000001"), std::string::npos);
}

// The kA1 page is marked as held by the server, so it stays and becomes Context.dat's only line.
// C1 drops from four pages to three and the root from five to four.
TEST_F(TreeMenuTest, DeleteTheFirstCopyOfADocumentKeepsWhatTheServerHolds) {
    const fs::path kept = docDir("C1", "D1000001") / ("001_" + std::string(kA1) + ".tif");
    serverHolds(kept);
    click(docNode("C1", "D1000001"));
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_EQ(prompts.messages.front(), "文件(Plain doc)是否刪除?");
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), Lines{"001_" + std::string(kA1) + ".tif"});
    EXPECT_EQ(caseNode("C1")->caption, "C1-3頁");
    EXPECT_EQ(tree().root()->caption, "新件-共2筆共4頁");
    EXPECT_EQ(caseNode("C1")->image, 2);
    EXPECT_TRUE(ui.logged("Tree 文件層號刪除 NowDocDir=D1000001"));
}

// A numbered further copy goes entirely: folder, node and its line in CaseDocNo.dat, leaving
// D1000001 and K0000001.
TEST_F(TreeMenuTest, DeleteAFurtherCopyRemovesItsFolderAndLine) {
    click(docNode("C1", "K0000001(1)"));
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_FALSE(fs::exists(docDir("C1", "K0000001(1)")));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"D1000001", "K0000001"}));
    EXPECT_EQ(docNode("C1", "K0000001(1)"), nullptr);
}

// Cancel leaves both Context.dat lines. Yes removes only kA1's page, records the document in
// EditedDocDir.dat, and keeps the form node with a count of 0.
TEST_F(TreeMenuTest, DeleteTheFormPages) {
    click(formNode("C1", "D1000001", kA1));
    prompts.confirmAnswers = {Answer::Cancel};
    menu().PM101Click();
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat").size(), 2u);
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM101Click();
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), Lines{"001_" + std::string(kA2) + ".tif"});
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), Lines{"D1000001"});
    EXPECT_EQ(formNode("C1", "D1000001", kA1)->count, 0);
    EXPECT_TRUE(ui.logged("Tree FormID層號刪除 NowFormCode=" + std::string(kA1)));
}

// The new number is 16 characters. The first refusal is one character short and the second is
// path-like, and both get the same message.
TEST_F(TreeMenuTest, RenumberACase) {
    click(caseNode("C1"));
    const std::string newNo = "A123456789012345";
    struct Refusal {
        std::string answer, message;
    } refusals[] = {
        {"A12345678901234", "輸入格式錯誤"},
        {"../A56789012345", "輸入格式錯誤"},
    };
    for (const auto& r : refusals) {
        prompts.inputAnswers = {r.answer};
        menu().PM102Click();
        EXPECT_EQ(prompts.messages.back(), r.message) << r.answer;
    }
    // A folder already named B123456789012345 under the root is enough to refuse that number.
    fs::create_directories(root / "B123456789012345");
    prompts.inputAnswers = {"B123456789012345"};
    menu().PM102Click();
    EXPECT_EQ(prompts.messages.back(), "B123456789012345己存在,無法修改");
    // Cancel in the input box gives the empty default: nothing happens.
    const size_t shown = prompts.messages.size();
    menu().PM102Click();
    EXPECT_EQ(prompts.messages.size(), shown + 1);  // only the input box
    prompts.inputAnswers = {newNo};
    // Accepting the number but cancelling the confirmation must leave the old folder in place.
    prompts.confirmAnswers = {Answer::Cancel};
    menu().PM102Click();
    EXPECT_TRUE(fs::exists(caseDir("C1")));

    // Asked from a document of the case: the case is shown again under its
    // new number, its pages loaded.
    click(docNode("C1", "D1000001"));
    // Cleared so that exactly one click view, the one sent after renumbering, is counted.
    ui.clicks.clear();
    prompts.inputAnswers = {newNo};
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM102Click();
    ASSERT_EQ(ui.clicks.size(), 1u);
    ASSERT_TRUE(ui.clicks.back().loadPages.has_value());
    // "ShowAll" loads every page of the renamed case, not only the document that was selected when
    // the item was used.
    EXPECT_EQ(ui.clicks.back().loadPages->docDir, "ShowAll");
    EXPECT_EQ(tree().selected(), caseNode(newNo));
    // The confirmation comes second to last, just before the completion message.
    EXPECT_EQ(prompts.messages[prompts.messages.size() - 2], "是否將C1改為" + newNo);
    EXPECT_EQ(prompts.messages.back(), "修改完成");
    EXPECT_FALSE(fs::exists(caseDir("C1")));
    EXPECT_TRUE(fs::exists(docDir(newNo, "D1000001") / ("001_" + std::string(kA1) + ".tif")));
    EXPECT_EQ(lines(root / "CaseList.dat"), (Lines{newNo, "C2"}));
    // All four of C1's pages moved with the folder, so the caption counts four.
    EXPECT_EQ(caseNode(newNo)->caption, newNo + "-4頁");
    EXPECT_NE(docNode(newNo, "D1000001"), nullptr);
    // The selection follows the new number, and so does the log prefix's case.
    EXPECT_EQ(sel().FCurCaseNo, newNo);
    EXPECT_EQ(state.curCaseNo, newNo);
    // The case directory keeps its trailing slash after the new number.
    EXPECT_EQ(sel().FCurCaseDir, root.string() + "/" + newNo + "/");
}

TEST_F(TreeMenuTest, ChangeTheCopiesOfADocument) {
    click(docNode("C1", "D1000001"));
    // Zero, 10000 and negative values get the range message, so 1 to 9999 are the accepted values.
    for (const char* bad : {"0", "10000", "-3"}) {
        prompts.inputAnswers = {bad};
        menu().PM111Click();
        EXPECT_EQ(prompts.messages.back(), "輸入範圍錯誤") << bad;
    }
    // Words, an empty answer, a fraction and a number too large for an integer get the input-error
    // message rather than the range one.
    for (const char* bad : {"two", "", "1.5", "99999999999999999999"}) {
        prompts.inputAnswers = {bad};
        menu().PM111Click();
        EXPECT_EQ(prompts.messages.back(), "輸入錯誤") << bad;
    }
    // Cancel gives the default back: nothing changes.
    menu().PM111Click();
    EXPECT_EQ(prompts.messages.back(), "修改份數: 請輸入修改後的份數");
    prompts.inputAnswers = {"9999"};
    menu().PM111Click();
    EXPECT_EQ(prompts.messages.back(), "修改完成");
    // The copies list follows CaseDocNo.dat's order (D1000001, K0000001, K0000001(1)), so only the
    // first line changes to 9999.
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"9999", "1", "1"}));
    EXPECT_EQ(docNode("C1", "D1000001")->caption, "Plain doc{D1000001}-9999份");
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), Lines{"D1000001"});
}

// Going down to one copy of a divided document needs confirmation. Cancel keeps 2 copies; Yes sets
// 1.
TEST_F(TreeMenuTest, OneCopyOfADividedDocumentAsksFirst) {
    ws->store.setDocCopies("C1", "K0000001", 2);
    refresh();
    click(docNode("C1", "K0000001"));
    prompts.inputAnswers = {"1"};
    prompts.confirmAnswers = {Answer::Cancel};
    menu().PM111Click();
    EXPECT_EQ(prompts.messages.back(), "修改至1份後此文件將無法再進行份數修改,是否確定??");
    EXPECT_EQ(ws->store.getDocCopies("C1", "K0000001"), 2);
    prompts.inputAnswers = {"1"};
    prompts.confirmAnswers = {Answer::Yes};
    menu().PM111Click();
    EXPECT_EQ(ws->store.getDocCopies("C1", "K0000001"), 1);
}

TEST_F(TreeMenuTest, ReclassifyAFormIntoAnotherForm) {
    // The current page is kA2's page, so kA2's form is left out of the offered rows.
    ui.currentPage = (docDir("C1", "D1000001") / ("002_" + std::string(kA2) + ".tif")).string();
    click(formNode("C1", "D1000001", kA1));
    ui.docChoice = DocChoice{true, kA3, false, ""};
    prompts.confirmAnswers = {Answer::Yes};
    ws->menu().PM108Click();
    EXPECT_TRUE(ui.offeredCustom);
    // The current page's form is not offered; the others are, in table order.
    EXPECT_EQ(ui.offeredRows.size(), 6u);
    EXPECT_EQ(std::count(ui.offeredRows.begin(), ui.offeredRows.end(), std::string(kA2) + "#@#Plain second"), 0);
    EXPECT_EQ(ui.offeredRows.front(), std::string(kA1) + "#@#Plain first");
    EXPECT_EQ(prompts.messages.back(), "是否將\"Plain first\"的所有影像歸類成\"Plain third\"");
    // kA2's page is renumbered 001 and the former kA1 page becomes 002 under kA3; its tag shows it
    // is the old 001_kA1 file.
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"),
              (Lines{"001_" + std::string(kA2) + ".tif", "002_" + std::string(kA3) + ".tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / ("002_" + std::string(kA3) + ".tif")),
              "D1000001/001_" + std::string(kA1) + ".tif");
    // The case is selected and shown again.
    EXPECT_EQ(tree().selected(), caseNode("C1"));
    EXPECT_EQ(ui.clicks.back().level, NodeLevel::Case);
    // The last UI call clears the busy indicator, so the case has been reshown by the time the
    // action returns.
    EXPECT_EQ(ui.calls.back(), "busy off");
    EXPECT_TRUE(ui.logged("Tree 歸類到既有文件 NewFormID=" + std::string(kA3)));
}

TEST_F(TreeMenuTest, ReclassifyAFormIntoANewCustomDocument) {
    click(formNode("C1", "D1000001", kA1));
    // A choice whose name is only spaces is refused and creates nothing.
    ui.docChoice = DocChoice{true, "", true, "  "};
    ws->menu().PM108Click();
    EXPECT_EQ(prompts.messages.back(), "未輸入文件名稱");
    ui.docChoice = DocChoice{true, "", true, "MY DOC"};
    prompts.confirmAnswers = {Answer::Yes};
    ws->menu().PM108Click();
    EXPECT_EQ(prompts.messages.back(), "是否將\"Plain first\"的所有影像歸類成\"MY DOC\"");
    // The new custom document gets the number YYYYY001 and the single form YYYYY001010101A. It is
    // appended last to CaseDocNo.dat.
    EXPECT_EQ(lines(docDir("C1", "YYYYY001") / "Context.dat"), Lines{"001_YYYYY001010101A.tif"});
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat").back(), "YYYYY001");
    EXPECT_NE(formNode("C1", "YYYYY001", "YYYYY001010101A"), nullptr);
    EXPECT_TRUE(ui.logged("Tree 歸類到自訂文件 CustomDocNo=YYYYY001"));
    // The same name again is refused.
    click(formNode("C1", "D1000001", kA2));
    ws->menu().PM108Click();
    EXPECT_EQ(prompts.messages.back(), "文件名稱:\"MY DOC\"己存在");
    // Cancel in the dialog changes nothing.
    ui.docChoice = DocChoice{};
    ws->menu().PM108Click();
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), Lines{"001_" + std::string(kA2) + ".tif"});
}

}  // namespace
}  // namespace dokarscan::workspace::test
