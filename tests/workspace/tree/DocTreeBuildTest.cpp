/*
 * These tests build the document tree from case folders that TreeFixture writes to disk and check
 * what refresh() and the builder's single-case calls produce. dump() prints every caption with its
 * image number in brackets, indented two spaces per level. The tests cover node captions and
 * counts, images taken from marker files, the cleanup a build does on the store, warehouse
 * filtering, and the renumbering of pages by form with its rollback on failure. The remaining
 * tests cover the builder's queries, node selection and the comma-list formatting. stat is used to
 * compare inodes.
 */
#include <sys/stat.h>

#include "TreeFixture.h"

namespace dokarscan::workspace::test {
namespace {

class DocTreeBuildTest : public TreeFixture {};

TEST_F(DocTreeBuildTest, EmptyStoreShowsTheModeNameAndSelectsTheRoot) {
    refresh();
    // An empty store still gives a root caption with zero cases and zero pages. The root is
    // selected, no case node is recorded, and the UI is reset before anything else.
    EXPECT_EQ(dump(), "新件-共0筆共0頁 [0]\n");
    EXPECT_EQ(tree().selected(), tree().root());
    EXPECT_EQ(sel().FCaseNode, 0u);
    EXPECT_EQ(ui.calls.front(), "resetForRefresh");
}

TEST_F(DocTreeBuildTest, CaptionsImagesAndOrderOfAWholeStore) {
    // The page counts trace as follows. In C1, D1000001 has 2 pages, K0000001 1, YYYYY001 1 and
    // S_Attach 3, giving 7. C2 has 1 page, giving 8 in two cases. The fourth makeDoc argument is
    // shown as the copy count (2份, 1份).
    addCase("C1");
    // D1000001 lists its pages out of form order; the form table adds A3 with no page.
    makeDoc("C1", "D1000001", {"001_" + std::string(kA2) + ".tif", "002_" + std::string(kA1) + ".tif"}, "2");
    makeDoc("C1", "K0000001", {"001_" + std::string(kK1) + ".tif"});
    makeCustomDoc("C1", "YYYYY001", "Own doc", {"001_YYYYY001010101A.tif"});
    makeDoc("C1", "S_Attach", {"001.jpg", "002_" + std::string(kK2) + ".tif", "003.tif"});
    addCase("C2");
    makeDoc("C2", "K0000001(1)", {"001_" + std::string(kK2) + ".tif"}, "1");
    refresh();

    // Forms appear in form-table order, not page order, and a form without pages is still listed
    // with 0. S_Attach puts its two coded-less pages under 未歸類{} and its coded page under that
    // form's name.
    EXPECT_EQ(dump(),
              "新件-共2筆共8頁 [0]\n"
              "  C1-7頁 [1]\n"
              "    Plain doc{D1000001}-2份 [2]\n"
              "      Plain first{D1000001011112A}-1頁 [4]\n"
              "      Plain second{D1000001021112A}-1頁 [4]\n"
              "      Plain third{D1000001031112A}-0頁 [4]\n"
              "    Divided doc{K0000001}-1份 [2]\n"
              "      Divided first{K0000001010001A}-1頁 [4]\n"
              "      Divided second{K0000001020001A}-0頁 [4]\n"
              "    Own doc{YYYYY001}-1份 [2]\n"
              "      Own doc{YYYYY001010101A}-1頁 [4]\n"
              "    未歸類{S_Attach}-1份 [2]\n"
              "      未歸類{}-2頁 [4]\n"
              "      Divided second{K0000001020001A}-1頁 [4]\n"
              "  C2-1頁 [1]\n"
              "    Divided doc{K0000001(1)}-1份 [2]\n"
              "      Divided first{K0000001010001A}-0頁 [4]\n"
              "      Divided second{K0000001020001A}-1頁 [4]\n");
    // The nodes carry what the captions show.
    DocTreeNode* f = formNode("C1", "S_Attach", kK2);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->caseNo, "C1");
    EXPECT_EQ(f->count, 1);
    EXPECT_TRUE(tree().root()->expanded);
    EXPECT_FALSE(caseNode("C1")->expanded);
    EXPECT_EQ(sel().FCaseNode, 0u);
    EXPECT_TRUE(ui.logged("產文件樹開始"));
    // The file list is logged in the page-list order as written, before any grouping by form.
    EXPECT_TRUE(ui.logged("FileList.Text=001_D1000001021112A.tif,002_D1000001011112A.tif"));
    EXPECT_TRUE(ui.logged("WH_category=,Is_In_Wh=,FileList.Text="));
    EXPECT_TRUE(ui.logged("產文件樹結束"));
}

TEST_F(DocTreeBuildTest, CustomDocumentShowsItsOneFormEvenWithoutItsPages) {
    addCase("C1");
    // The custom document's only page carries another code, yet its one form node is still built
    // from the folder name and shows 0 pages.
    makeCustomDoc("C1", "ZZZZZ001", "Own doc", {"001_OTHER0001010101A.tif"});
    refresh();
    DocTreeNode* d = docNode("C1", "ZZZZZ001");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->children.size(), 1u);
    EXPECT_EQ(d->children.front()->caption, "Own doc{ZZZZZ001010101A}-0頁");
}

TEST_F(DocTreeBuildTest, SortedNodesFollowTheLocaleOrderOfTheCodePagesText) {
    // Chinese names in the code page's (stroke) order, not by UTF-8 bytes;
    // symbols before digits before letters, letters without regard to case.
    DocTree t;
    DocTreeNode* r = t.addRoot("r", 0);
    for (const char* c :
         {"薪資單{X}-1頁", "貸款申請{Y}-1頁", "Form2{Z}-0頁", "Form{W}-0頁", "form1{V}-0頁", "Form {U}-0頁"})
        t.addChild(r, NodeLevel::Form, c, 4);
    // Here the fifth character decides among the Form captions: space, then brace, then 1, then 2,
    // with F and f treated alike.
    t.sortChildren(r);
    Lines order;
    for (const auto& c : r->children) order.push_back(c->caption);
    EXPECT_EQ(order, (Lines{"Form {U}-0頁", "Form{W}-0頁", "form1{V}-0頁", "Form2{Z}-0頁", "貸款申請{Y}-1頁",
                            "薪資單{X}-1頁"}));
}

// The expected images are 1 for a plain case and 5 for a name starting 未配號 or an Upload folder
// holding Checkerr.ini. OMRCheckOk.dat gives 7 whether or not Checkerr.ini is also there.
TEST_F(DocTreeBuildTest, CaseImagesFollowNumberAndCheckResults) {
    struct Row {
        std::string caseNo;
        std::vector<std::string> files;
        int image;
    } rows[] = {
        {"C1", {}, 1},
        {"未配號0001", {}, 5},
        {"C2", {"Checkerr.ini"}, 5},
        {"C3", {"Checkerr.ini", "OMRCheckOk.dat"}, 7},
        {"未配號0002", {"OMRCheckOk.dat"}, 7},
    };
    for (const auto& r : rows) {
        addCase(r.caseNo);
        makeDoc(r.caseNo, "D1000001", {"001_" + std::string(kA1) + ".tif"});
        // The check leaves its results in the case's upload folder.
        fs::create_directories(caseDir(r.caseNo) / "Upload");
        for (const auto& f : r.files) dokarscan::test::writeFileBytes(caseDir(r.caseNo) / "Upload" / f, "x");
    }
    refresh();
    for (const auto& r : rows) {
        ASSERT_NE(caseNode(r.caseNo), nullptr) << r.caseNo;
        EXPECT_EQ(caseNode(r.caseNo)->image, r.image) << r.caseNo;
    }
    // A case rebuilt on its own goes back to the plain image.
    builder().BuildDocTree(caseNode("C3"), "C3");
    EXPECT_EQ(caseNode("C3")->image, 1);
}

// Each UseCase.ini section is named after a document folder. FROM_CASEID and TO_CASEID both set
// give image 8, only TO_CASEID gives 9, and a folder with no section keeps image 2.
TEST_F(DocTreeBuildTest, DocumentImagesFollowTheOldCaseMarks) {
    addCase("C1");
    for (const char* d : {"D1000001", "K0000001", "W0000001"}) makeDoc("C1", d, {"001_" + std::string(d) + "X.tif"});
    dokarscan::test::writeFileBytes(caseDir("C1") / "UseCase.ini",
                                    "[D1000001]\r\nFROM_CASEID=OLD1\r\nTO_CASEID=NEW1\r\n"
                                    "[K0000001]\r\nFROM_CASEID=\r\nTO_CASEID=NEW2\r\n");
    refresh();
    EXPECT_EQ(docNode("C1", "D1000001")->image, 8);
    EXPECT_EQ(docNode("C1", "K0000001")->image, 9);
    EXPECT_EQ(docNode("C1", "W0000001")->image, 2);
}

TEST_F(DocTreeBuildTest, EmptyCaseFolderGoesButItsCaseStaysListed) {
    addCase("C1");
    // The case has no document folder, so refresh removes the folder but keeps its CaseList.dat
    // line and a node with 0 pages.
    refresh();
    EXPECT_FALSE(fs::exists(caseDir("C1")));
    EXPECT_EQ(lines(root / "CaseList.dat"), Lines{"C1"});
    EXPECT_EQ(dump(), "新件-共1筆共0頁 [0]\n  C1-0頁 [1]\n");
}

TEST_F(DocTreeBuildTest, MissingCopiesListIsWrittenWithOneCopyEach) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    makeDoc("C1", "K0000001", {});
    fs::remove(caseDir("C1") / "CaseDocNo_Copies.dat");
    refresh();
    // The rewritten copies list has one "1" line per document folder, here two.
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    // A listed document without pages keeps its node, so the operator can delete it; its folder and line stay.
    EXPECT_NE(docNode("C1", "K0000001"), nullptr);
    EXPECT_TRUE(fs::exists(docDir("C1", "K0000001")));
}

// C1's empty S_Attach has no page list. It is deleted and C1's build stops there, so D1000001
// stays shown and Attach gets no node. C2's S_Attach holds a file, so it is kept and logged.
TEST_F(DocTreeBuildTest, UnclassifiedFolderWithoutPageListIsRemovedAndEndsTheCase) {
    state.props.modeName = "件";
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    fs::create_directories(docDir("C1", "S_Attach"));
    makeDoc("C1", "Attach", {"001.tif"});
    addCase("C2");
    makeDoc("C2", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    fs::create_directories(docDir("C2", "S_Attach"));
    dokarscan::test::writeFileBytes(docDir("C2", "S_Attach") / "stray.tif", "x");
    refresh();
    // The empty folder went and the build ended: no node for "Attach", no closing line.
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach")));
    EXPECT_EQ(docNode("C1", "Attach"), nullptr);
    ASSERT_NE(docNode("C1", "D1000001"), nullptr);
    // A folder that still holds files is kept.
    EXPECT_TRUE(fs::exists(docDir("C2", "S_Attach") / "stray.tif"));
    EXPECT_TRUE(ui.logged("is not empty; kept"));
}

// In mode 件, the Attach folder gets its own 未歸類 node, named {Attach} and listing its pages by
// form.
TEST_F(DocTreeBuildTest, ModeNameJianShowsASecondUnclassifiedNode) {
    state.props.modeName = "件";
    addCase("C1");
    makeDoc("C1", "S_Attach", {"001.tif"});
    makeDoc("C1", "Attach", {"001_" + std::string(kA1) + ".tif"});
    refresh();
    EXPECT_EQ(dump(),
              "件-共1筆共1頁 [0]\n"
              "  C1-1頁 [1]\n"
              "    未歸類{S_Attach}-1份 [2]\n"
              "      未歸類{}-1頁 [4]\n"
              "    未歸類{Attach}-1份 [2]\n"
              "      Plain first{D1000001011112A}-1頁 [4]\n");
}

TEST_F(DocTreeBuildTest, AttachmentNodeAlwaysShowsOneCopy) {
    addCase("C1");
    makeDoc("C1", "S_Attach", {"001.tif", "002.tif", "003.tif"});
    refresh();
    // Three pages, yet the caption shows one copy, and the unclassified query turns false as soon
    // as such a node exists.
    EXPECT_EQ(docNode("C1", "S_Attach")->caption, "未歸類{S_Attach}-1份");
    EXPECT_FALSE(builder().HasNoUnclassifiedDoc());
}

// The warehouse is on with category N and Attach as the attachment folder. serverHolds marks a
// page as already held by the server.
TEST_F(DocTreeBuildTest, WarehouseFilterHidesPagesTheServerHolds) {
    state.props.isInWh = "Y";
    state.props.whCategory = "N";
    state.attachDir = "Attach";
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"});
    makeDoc("C1", "W0000001", {"001_" + std::string(kW1) + ".tif"});
    serverHolds(docDir("C1", "D1000001") / ("001_" + std::string(kA1) + ".tif"));
    serverHolds(docDir("C1", "D1000001") / ("002_" + std::string(kA2) + ".tif"));
    serverHolds(docDir("C1", "W0000001") / ("001_" + std::string(kW1) + ".tif"));
    refresh();
    // Outside the warehouse list and all on the server: no node. In the list: every page.
    EXPECT_EQ(docNode("C1", "D1000001"), nullptr);
    ASSERT_NE(docNode("C1", "W0000001"), nullptr);
    EXPECT_EQ(formNode("C1", "W0000001", kW1)->count, 1);

    // One new page brings the document back, counting only that page.
    const std::string added = "003_" + std::string(kA2) + ".tif";
    // The page list is rewritten with the new page, and only this case is rebuilt. The document
    // returns counting only the new page, so kA2 shows 1 and kA1 shows 0, and the log lists just
    // that file.
    writePage(docDir("C1", "D1000001") / added, "new");
    control::writeListFile(docDir("C1", "D1000001") / "Context.dat",
                           {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif", added}, "CP950");
    builder().BuildDocTree(caseNode("C1"), "C1");
    ASSERT_NE(docNode("C1", "D1000001"), nullptr);
    EXPECT_EQ(formNode("C1", "D1000001", kA2)->count, 1);
    EXPECT_EQ(formNode("C1", "D1000001", kA1)->count, 0);
    EXPECT_TRUE(ui.logged("WH_category=N,Is_In_Wh=Y,FileList.Text=003_D1000001021112A.tif"));
}

TEST_F(DocTreeBuildTest, SideScopeLeavesOutDocumentsOfTheOtherSide) {
    // The warehouse is on without a category: D1000001 is left out and W0000001 is shown.
    state.props.isInWh = "Y";
    state.attachDir = "Attach";
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    makeDoc("C1", "W0000001", {"001_" + std::string(kW1) + ".tif"});
    refresh();
    EXPECT_EQ(docNode("C1", "D1000001"), nullptr);
    EXPECT_NE(docNode("C1", "W0000001"), nullptr);
}

TEST_F(DocTreeBuildTest, RenumberingGroupsPagesByFormAndKeepsTheirOrder) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_B.tif", "002_A.tif", "003_A.tif"});
    const fs::path g = docDir("C1", "D1000001");
    // Pages are sorted by form code and keep their order within a form: 002_A goes to 001, 003_A
    // to 002, and 001_B to 003. pageTag shows the content each file had before, and no temporary
    // files are left behind.
    builder().RenumberDocPagesByForm("C1", "D1000001");
    EXPECT_EQ(lines(g / "Context.dat"), (Lines{"001_A.tif", "002_A.tif", "003_B.tif"}));
    EXPECT_EQ(pageTag(g / "001_A.tif"), "D1000001/002_A.tif");
    EXPECT_EQ(pageTag(g / "002_A.tif"), "D1000001/003_A.tif");
    EXPECT_EQ(pageTag(g / "003_B.tif"), "D1000001/001_B.tif");
    EXPECT_EQ(filesIn(g), (Lines{"001_A.tif", "002_A.tif", "003_B.tif", "Context.dat"}));
}

TEST_F(DocTreeBuildTest, RenumberingCodesIgnoreCaseAndKeepUnclassifiedCodesLast) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_b.jpg", "002_S_Attach.tif", "003_A.tif", "004.tif", "005_C.tif"});
    // The trace is 004.tif (no code) to 001, 003_A to 002, 001_b to 003 with its .jpg kept, 005_C
    // to 004, and the S_Attach code last at 005. Codes are compared without regard to case.
    builder().RenumberDocPagesByForm("C1", "D1000001");
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"),
              (Lines{"001.tif", "002_A.tif", "003_b.jpg", "004_C.tif", "005_S_Attach.tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / "005_S_Attach.tif"), "D1000001/002_S_Attach.tif");
}

TEST_F(DocTreeBuildTest, RenumberingThatChangesNothingTouchesNothing) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_A.tif", "002_B.tif"});
    struct stat before {};
    ::stat((docDir("C1", "D1000001") / "Context.dat").c_str(), &before);
    builder().RenumberDocPagesByForm("C1", "D1000001");
    struct stat after {};
    ::stat((docDir("C1", "D1000001") / "Context.dat").c_str(), &after);
    // The same inode shows that the page list was not replaced when the order was already right.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(DocTreeBuildTest, FailedRenameUndoesTheRenumbering) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_B.tif", "002_A.tif"});
    const fs::path g = docDir("C1", "D1000001");
    // A stray file holds the marked name the second page needs.
    writePage(g / "@002_B.tif", "stray");
    // The exception leaves the page list and every page's content as they were, and the stray file
    // is untouched.
    EXPECT_THROW(builder().RenumberDocPagesByForm("C1", "D1000001"), std::runtime_error);
    EXPECT_EQ(lines(g / "Context.dat"), (Lines{"001_B.tif", "002_A.tif"}));
    EXPECT_EQ(pageTag(g / "001_B.tif"), "D1000001/001_B.tif");
    EXPECT_EQ(pageTag(g / "002_A.tif"), "D1000001/002_A.tif");
    EXPECT_EQ(pageTag(g / "@002_B.tif"), "stray");

    // The tree still shows the document and logs why the pages kept their numbers.
    refresh();
    EXPECT_NE(docNode("C1", "D1000001"), nullptr);
    EXPECT_TRUE(ui.logged("not renumbered"));
}

TEST_F(DocTreeBuildTest, UnassignedAndUnclassifiedQueries) {
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    refresh();
    // Both queries are true when no case name starts with 未配號 and no S_Attach document is listed.
    EXPECT_TRUE(builder().HasNoUnassignedCase());
    EXPECT_TRUE(builder().HasNoUnclassifiedDoc());
    addCase("未配號0001");
    makeDoc("未配號0001", "S_Attach", {"001.tif"});
    refresh();
    EXPECT_FALSE(builder().HasNoUnassignedCase());
    EXPECT_FALSE(builder().HasNoUnclassifiedDoc());
}

TEST_F(DocTreeBuildTest, SelectingTheAttachmentAndDocumentNodes) {
    addCase("C1");
    makeDoc("C1", "K0000001", {"001_" + std::string(kK1) + ".tif"});
    makeDoc("C1", "K0000001(1)", {"001_" + std::string(kK1) + ".tif"});
    makeDoc("C1", "S_Attach", {"001_" + std::string(kK2) + ".tif"});
    refresh();
    // The case must be picked through the selection owner first, because SelectAttachNode works
    // within the picked case. Argument 2 reaches its S_Attach node, 3 that node's form, and 1 with
    // the root selected leaves the root.
    ws->selectionOwner().pick(*caseNode("C1"));
    builder().SelectAttachNode(2);
    EXPECT_EQ(tree().selected(), docNode("C1", "S_Attach"));
    builder().SelectAttachNode(3);
    EXPECT_EQ(tree().selected(), formNode("C1", "S_Attach", kK2));
    tree().select(tree().root());
    builder().SelectAttachNode(1);
    EXPECT_EQ(tree().selected(), tree().root());
    builder().SelectDocNode(caseNode("C1"), "K0000001(1)");
    EXPECT_EQ(tree().selected(), docNode("C1", "K0000001(1)"));
    // An unknown document name leaves the selection where it was.
    builder().SelectDocNode(caseNode("C1"), "nothing");
    EXPECT_EQ(tree().selected(), docNode("C1", "K0000001(1)"));
    // Selecting from code does not run the selection handler.
    EXPECT_TRUE(ui.clicks.empty());
}

TEST_F(DocTreeBuildTest, CommaTextQuotesWhatTheListFormatNeeds) {
    EXPECT_EQ(DocTreeBuilder::commaText({}), "");
    // Items with a space, comma or quote are quoted, with inner quotes doubled. Other items,
    // including an empty one, are written bare.
    EXPECT_EQ(DocTreeBuilder::commaText({"001_A.tif", "a b", "x,y", "q\"q", ""}),
              "001_A.tif,\"a b\",\"x,y\",\"q\"\"q\",")
        << "an empty item holds nothing that needs quotes";
}

TEST_F(DocTreeBuildTest, RootCaptionCountsCasesAndPagesAndKeepsTheModeName) {
    state.props.modeName = "A-B";
    addCase("C1");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"});
    refresh();
    // The caption is the mode name, kept whole even with a dash, followed by the counts of cases
    // and pages.
    EXPECT_EQ(tree().root()->caption, "A-B-共1筆共2頁");
    fs::remove(docDir("C1", "D1000001") / ("002_" + std::string(kA2) + ".tif"));
    control::writeListFile(docDir("C1", "D1000001") / "Context.dat", {"001_" + std::string(kA1) + ".tif"}, "CP950");
    // The recount reads the changed page list from disk, so the page count drops from 2 to 1
    // without a refresh.
    builder().UpdateCaseListCaption();
    EXPECT_EQ(tree().root()->caption, "A-B-共1筆共1頁");
}

TEST_F(DocTreeBuildTest, RootTotalsOfTheRefreshAreThoseOfTheWholeStoreCount) {
    // The warehouse side counts the server's pages of edited documents outside
    // the warehouse; a case list line that is no folder name stops the count.
    state.props.isInWh = "Y";
    state.props.whCategory = "N";
    state.attachDir = "Attach";
    for (const std::string c : {"C1", "C2"}) {
        addCase(c);
        makeDoc(c, "D1000001", {"001_" + std::string(kA1) + ".tif", "002_" + std::string(kA2) + ".tif"});
        makeDoc(c, "W0000001", {"001_" + std::string(kW1) + ".tif"});
    }
    serverHolds(docDir("C1", "D1000001") / ("001_" + std::string(kA1) + ".tif"));
    // The edited list names D1000001 for C1, so C1's server-held page counts on the warehouse
    // side.
    control::writeListFile(root / "C1" / "EditedDocDir.dat", {"D1000001", "Attach"}, "CP950");
    for (const Lines& cases : {Lines{"C1", "C2"}, Lines{"C1", "../escape", "C2"}}) {
        control::writeListFile(root / "CaseList.dat", cases, "CP950");
        refresh();
        const std::string refreshed = tree().root()->caption;
        builder().UpdateCaseListCaption();
        // For each case list, the refresh's root caption must equal the one recounted from disk.
        EXPECT_EQ(refreshed, tree().root()->caption) << cases.size() << " lines";
    }
    // After the list with "../escape", both captions show zero cases and zero pages.
    EXPECT_EQ(tree().root()->caption, "新件-共0筆共0頁");
}

TEST_F(DocTreeBuildTest, CaseListLineThatIsNoFolderNameIsNotShown) {
    addCase("C1");
    control::writeListFile(root / "CaseList.dat", {"../escape", "C1"}, "CP950");
    makeDoc("C1", "D1000001", {"001_" + std::string(kA1) + ".tif"});
    refresh();
    // The "../escape" line gets no node and a log line, while C1 after it is still shown.
    ASSERT_EQ(tree().root()->children.size(), 1u);
    EXPECT_EQ(tree().root()->children.front()->caseNo, "C1");
    EXPECT_TRUE(ui.logged("not a plain folder name"));
}

}  // namespace
}  // namespace dokarscan::workspace::test
