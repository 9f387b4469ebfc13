/*
 * Exercises the document-folder operations of a case: naming copies of a document folder,
 * renumbering, moving and deleting pages, moving pages between forms, and rebuilding the list
 * files. In each folder, Context.dat lists the page files in order. A page name holds a
 * three-digit position, an optional suffix after '_', and the extension, and a leading '@' marks a
 * name on its way to another position. At case level, CaseDocNo.dat lists the document folders,
 * CaseDocNo_Copies.dat holds a copy count on the matching line, and EditedDocDir.dat records the
 * folders an operation touched. Pages are written with their original name as content, so pageTag
 * shows where each physical file ended up after renames, and existImages holds MD5 digests of
 * pages the server already has.
 */
#include "CaseStoreFixture.h"
#include "control/server/FormIdentifiers.h"

namespace dokarscan::control::test {
namespace {

using ::testing::ElementsAre;

const std::string kPlain = "D1000001011112A";     // D1000001, not divided
const std::string kDivFirst = "K0000001010001A";  // first form of the divided K0000001
// Another form of the same divided document. The tests treat it as a later part that joins an
// existing copy rather than starting a new one.
const std::string kDivSecond = "K0000001020001A";

class DocOperationsTest : public CaseStoreFixture {
protected:
    // Tags of the pages listed in a folder's Context.dat, in list order.
    Lines listedTags(const std::string& caseNo, const std::string& doc) {
        Lines tags;
        // Each listed name is resolved in the folder and read back as its tag, so a renamed page
        // still reports the name it was created with.
        for (const auto& p : lines(docDir(caseNo, doc) / "Context.dat"))
            tags.push_back(pageTag(docDir(caseNo, doc) / p));
        return tags;
    }
};

TEST_F(DocOperationsTest, FolderNamesOfDocumentCopies) {
    fs::create_directories(caseDir("C1") / "K0000001");
    fs::create_directories(caseDir("C1") / "K0000001(1)");
    // With K0000001 and K0000001(1) present, the next copy is (2). A number with no folder yet
    // still gets (1).
    EXPECT_EQ(ops.makeUniqueDirName(caseDir("C1"), "K0000001"), "K0000001(2)");
    EXPECT_EQ(ops.makeUniqueDirName(caseDir("C1"), "D1000001"), "D1000001(1)");
    store.settings().attachDir = "Attach";
    // An empty name yields the configured attach folder name as it stands, with no suffix.
    EXPECT_EQ(ops.makeUniqueDirName(caseDir("C1"), ""), "Attach");
    // A name that would leave the case folder is refused.
    EXPECT_ANY_THROW(ops.makeUniqueDirName(caseDir("C1"), "../K"));
    EXPECT_THAT(filesIn(caseDir("C1")), ElementsAre("K0000001", "K0000001(1)"));  // creates nothing
}

TEST_F(DocOperationsTest, DocumentFoldersAreFoundInTheDocumentList) {
    makeDoc("C1", "K0000001", {"001_" + kDivFirst + ".tif"});
    makeDoc("C1", "K0000001(1)", {"001_" + kDivFirst + ".tif", "002_" + kDivSecond + ".tif"});
    makeDoc("C1", "K0000002", {});
    // The latest copy wins, so K0000001(1) is returned over K0000001. An unknown or empty number
    // gives an empty string.
    EXPECT_EQ(ops.findDocDir("C1", "K0000001"), "K0000001(1)");
    EXPECT_EQ(ops.findDocDir("C1", "K0000002"), "K0000002");
    EXPECT_EQ(ops.findDocDir("C1", "Q0000001"), "");
    EXPECT_EQ(ops.findDocDir("C1", ""), "");
    // The two-page copy counts 2, and a folder that does not exist counts 0.
    EXPECT_EQ(ops.getDocPageCount("C1", "K0000001(1)"), 2);
    EXPECT_EQ(ops.getDocPageCount("C1", "nothing"), 0);
    // A full path is mapped back to the folder name inside the case, with or without a trailing
    // '/'. A folder not in the document list gives an empty string.
    EXPECT_EQ(ops.getDocDirByPath(docDir("C1", "K0000001(1)"), "C1"), "K0000001(1)");
    EXPECT_EQ(ops.getDocDirByPath(docDir("C1", "K0000001").string() + "/", "C1"), "K0000001");
    EXPECT_EQ(ops.getDocDirByPath(docDir("C1", "S_Attach"), "C1"), "");

    // With a page of the latest copy on the server there is no room in it.
    EXPECT_EQ(ops.findDocDirWithRoom("C1", "K0000001"), "K0000001(1)");
    // Once the digest of a page in the latest copy is among the server images, that copy takes no
    // new pages and no folder is offered.
    existImages = {GetFileMD5(docDir("C1", "K0000001(1)") / ("002_" + kDivSecond + ".tif"))};
    EXPECT_EQ(ops.findDocDirWithRoom("C1", "K0000001"), "");
}

TEST_F(DocOperationsTest, RenumberingFollowsTheListOrderAndDropsTheMark) {
    // The list has a gap (001, 003), a marked name and a page with another suffix, so each can be
    // seen renumbered by its list position.
    makeDoc("C1", "D1000001", {"001_" + kPlain + ".tif", "003_" + kPlain + ".tif", "@004.tif", "007_X.jpg"});
    ops.renumberPages(docDir("C1", "D1000001"));
    // Positions follow list order: 003 becomes 002, '@004.tif' becomes '003.tif' without its mark,
    // and '007_X.jpg' becomes '004_X.jpg', keeping its suffix and extension.
    Lines expected{"001_" + kPlain + ".tif", "002_" + kPlain + ".tif", "003.tif", "004_X.jpg"};
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), expected);
    // The store's in-memory list is updated along with the file.
    EXPECT_EQ(store.contextList(), expected);
    // The tags show the files were renamed, not rewritten: each new name holds the page that was
    // listed at that position.
    EXPECT_EQ(listedTags("C1", "D1000001"),
              (Lines{"001_" + kPlain + ".tif", "003_" + kPlain + ".tif", "@004.tif", "007_X.jpg"}));
    ops.renumberPages(docDir("C1", "EMPTY"));  // no Context.dat: nothing
}

TEST_F(DocOperationsTest, ARenameThatWouldReplaceAnotherFileIsRefusedAndNothingIsLost) {
    makeDoc("C1", "D1000001", {"002_A.tif", "004_B.tif"});
    // An unlisted file holds the name the first page would take.
    writePage(docDir("C1", "D1000001") / "001_A.tif", "stray");
    const std::string context = bytes(docDir("C1", "D1000001") / "Context.dat");
    // The call throws with nothing changed: Context.dat keeps the same bytes and the stray file
    // keeps its content.
    EXPECT_THROW(ops.renumberPages(docDir("C1", "D1000001")), std::runtime_error);
    EXPECT_EQ(bytes(docDir("C1", "D1000001") / "Context.dat"), context);
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / "001_A.tif"), "stray");
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"002_A.tif", "004_B.tif"}));

    // The same when the clash comes after a rename that already happened: it is undone.
    fs::remove(docDir("C1", "D1000001") / "001_A.tif");
    // Now 002_A.tif can become 001_A.tif, but 004_B.tif then meets this stray 002_B.tif, so the
    // rename that already happened has to be rolled back.
    writePage(docDir("C1", "D1000001") / "002_B.tif", "stray");
    EXPECT_THROW(ops.renumberPages(docDir("C1", "D1000001")), std::runtime_error);
    EXPECT_EQ(bytes(docDir("C1", "D1000001") / "Context.dat"), context);
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"002_A.tif", "004_B.tif"}));
    // No file under the rolled-back name remains.
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001") / "001_A.tif"));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / "002_B.tif"), "stray");
}

TEST_F(DocOperationsTest, MovePageReordersTheDocument) {
    struct Case {
        // from and to are 1-based list positions.
        int from, to;
        Lines order;  // original positions in the new order
    } cases[] = {
        {1, 3, {"2", "3", "1", "4"}}, {4, 1, {"4", "1", "2", "3"}}, {2, 2, {"1", "2", "3", "4"}},
        {1, 4, {"2", "3", "4", "1"}}, {3, 2, {"1", "3", "2", "4"}},
    };
    // Each case gets its own case folder, so one move never sees the result of another.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
        std::string caseNo = "M" + std::to_string(n++);
        makeDoc(caseNo, "D1000001",
                {"001_" + kPlain + ".tif", "002_" + kPlain + ".tif", "003.tif", "004_" + kDivFirst + ".tif"});
        std::map<std::string, std::string> tagOf{{"1", "001_" + kPlain + ".tif"},
                                                 {"2", "002_" + kPlain + ".tif"},
                                                 {"3", "003.tif"},
                                                 {"4", "004_" + kDivFirst + ".tif"}};
        // The moved page is taken out and inserted at the target, and the others close the gap. On
        // pages 1,2,3,4, moving 1 to 3 gives 2,3,1,4, moving 4 to 1 gives 4,1,2,3, and moving 2 to
        // 2 keeps the order.
        ops.movePage(docDir(caseNo, "D1000001"), c.from, c.to);
        Lines names = lines(docDir(caseNo, "D1000001") / "Context.dat");
        ASSERT_EQ(names.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            // Every name is renumbered to its new position, while its suffix travels with the
            // page.
            EXPECT_EQ(pageNoOfFile(names[i]), static_cast<int>(i) + 1);
            EXPECT_EQ(pageTag(docDir(caseNo, "D1000001") / names[i]), tagOf[c.order[i]]);
            EXPECT_EQ(fileSuffixOf(names[i]), fileSuffixOf(tagOf[c.order[i]]));
        }
        // No marked or temporary name is left behind.
        EXPECT_EQ(filesIn(docDir(caseNo, "D1000001")).size(), 5u);  // four pages and the list
    }
}

TEST_F(DocOperationsTest, MovePageToAPositionOutsideTheListChangesNothing) {
    makeDoc("C1", "D1000001", {"001_A.tif", "002_B.tif", "003_C.tif"});
    const Lines before = filesIn(docDir("C1", "D1000001"));
    // Positions outside 1..3, at either end, are rejected with ListIndexError, and no file or list
    // line changes.
    for (auto [from, to] : {std::pair{1, 4}, {0, 1}, {4, 1}, {2, 0}, {-1, 2}}) {
        EXPECT_THROW(ops.movePage(docDir("C1", "D1000001"), from, to), ListIndexError);
        EXPECT_EQ(filesIn(docDir("C1", "D1000001")), before);
        EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{"001_A.tif", "002_B.tif", "003_C.tif"}));
    }
    // A folder that does not exist, or one outside the case folders, gives a runtime_error
    // instead.
    EXPECT_THROW(ops.movePage(docDir("C1", "NONE"), 1, 1), std::runtime_error);
    EXPECT_THROW(ops.movePage(tmp / "outside", 1, 1), std::runtime_error);
}

TEST_F(DocOperationsTest, MovePageIsRefusedWhenAMarkedNameIsTakenAndChangesNothing) {
    makeDoc("C1", "D1000001", {"001_A.tif", "002_B.tif", "003_C.tif"});
    // The first page's marked name on its way to position 3.
    writePage(docDir("C1", "D1000001") / "@003_A.tif", "stray");
    // The move throws with the list, the pages and the stray file as they were, and no
    // Renaming.dat is left in the folder.
    EXPECT_THROW(ops.movePage(docDir("C1", "D1000001"), 1, 3), std::runtime_error);
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{"001_A.tif", "002_B.tif", "003_C.tif"}));
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"001_A.tif", "002_B.tif", "003_C.tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / "@003_A.tif"), "stray");
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001") / "Renaming.dat"));

    // A marked file that no page of this move needs stays as it is.
    fs::rename(docDir("C1", "D1000001") / "@003_A.tif", docDir("C1", "D1000001") / "@003_C.tif");
    // With the stray file under a name this move does not use, moving page 1 to 3 succeeds. The
    // list becomes 001_B, 002_C, 003_A, and the physical pages B, C and A follow it.
    ops.movePage(docDir("C1", "D1000001"), 1, 3);
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{"001_B.tif", "002_C.tif", "003_A.tif"}));
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"002_B.tif", "003_C.tif", "001_A.tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "D1000001") / "@003_C.tif"), "stray");
}

TEST_F(DocOperationsTest, DeletePageFileRemovesFileAndLine) {
    // S_Attach is set as the attach folder, which the second delete below treats as the
    // unclassified folder.
    store.settings().attachDir = "S_Attach";
    makeDoc("C1", "D1000001", {"001_A.tif", "002_B.tif"});
    // The false argument leaves this folder off the case's document list.
    makeDoc("C1", "S_Attach", {"001.tif"}, false);
    ops.deletePageFile(docDir("C1", "D1000001"), "001_A.tif", "C1");
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001") / "001_A.tif"));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"), (Lines{"002_B.tif"}));
    // A page already missing is only taken off its list; unlisted folders are the unclassified one.
    fs::remove(docDir("C1", "S_Attach") / "001.tif");
    // Taking the last line off a list deletes Context.dat rather than leaving it empty.
    ops.deletePageFile(docDir("C1", "S_Attach").string() + "/", "001.tif", "C1");
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach") / "Context.dat"));
    // Both touched folders are recorded once each, in the order they were edited.
    EXPECT_EQ(lines(caseDir("C1") / "EditedDocDir.dat"), (Lines{"D1000001", "S_Attach"}));
    // A page name that climbs out of the folder, or a folder outside the case, is refused, and the
    // case list file stays in place.
    EXPECT_ANY_THROW(ops.deletePageFile(docDir("C1", "D1000001"), "../CaseDocNo.dat", "C1"));
    EXPECT_ANY_THROW(ops.deletePageFile(tmp.path(), "x.tif", "C1"));
    EXPECT_TRUE(fs::exists(caseDir("C1") / "CaseDocNo.dat"));
}

TEST_F(DocOperationsTest, DeleteFormPagesKeepsWhatTheServerHoldsInASupplementaryScan) {
    // Pages: A(on server) B A(on server) A B A ; the walk from the end stops at the last server page of A.
    const Lines pages{"001_A.tif", "002_B.tif", "003_A.tif", "004_A.tif", "005_B.tif", "006_A.tif"};
    struct Case {
        std::string mode, modeName;
        Lines left;  // tags of the pages left, in order
    } cases[] = {
        {"ESCAN", "補件掃描", {"001_A.tif", "002_B.tif", "003_A.tif", "005_B.tif"}},
        {"ESCAN", "異動件", {"002_B.tif", "005_B.tif"}},
        {"NSCAN", "", {"002_B.tif", "005_B.tif"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.modeName);
        std::string caseNo = "E" + std::to_string(n++);
        makeDoc(caseNo, "D1000001", pages);
        // Marks the first and third pages as already on the server by their digests.
        existImages = {GetFileMD5(docDir(caseNo, "D1000001") / "001_A.tif"),
                       GetFileMD5(docDir(caseNo, "D1000001") / "003_A.tif")};
        store.settings().mode = c.mode;
        store.settings().modeName = c.modeName;
        // Only ESCAN with the first mode name walks back from the end and stops at 003_A.tif, the
        // last A page on the server, so 006_A and 004_A go while 001_A and 003_A stay. With the
        // other ESCAN name, and with NSCAN, every A page goes whether it is on the server or not.
        ops.deleteFormPages(caseNo, "D1000001", "A");
        EXPECT_EQ(listedTags(caseNo, "D1000001"), c.left);
        Lines names = lines(docDir(caseNo, "D1000001") / "Context.dat");
        // The remaining pages are renumbered from 1, and the folder holds only them and
        // Context.dat.
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(pageNoOfFile(names[i]), static_cast<int>(i) + 1);
        EXPECT_EQ(filesIn(docDir(caseNo, "D1000001")).size(), names.size() + 1);
    }
}

TEST_F(DocOperationsTest, DeleteDocPagesNotOnServerRemovesAnEmptiedFolderWithItsLine) {
    makeDoc("C1", "D1000001", {"001_" + kPlain + ".tif", "002_" + kPlain + ".tif"});
    makeDoc("C1", "K0000001", {"001_" + kDivFirst + ".tif", "002_" + kDivSecond + ".tif"});
    // Only the second page of K0000001 is on the server, so only the first page is deleted and the
    // call returns true.
    existImages = {GetFileMD5(docDir("C1", "K0000001") / ("002_" + kDivSecond + ".tif"))};
    EXPECT_TRUE(ops.deleteDocPagesNotOnServer("C1", "K0000001"));
    EXPECT_EQ(lines(docDir("C1", "K0000001") / "Context.dat"), (Lines{"002_" + kDivSecond + ".tif"}));
    EXPECT_EQ(store.contextList(), (Lines{"002_" + kDivSecond + ".tif"}));

    // No page of D1000001 is on the server, so the emptied folder goes and its line is removed
    // from both case list files, keeping them aligned.
    EXPECT_TRUE(ops.deleteDocPagesNotOnServer("C1", "D1000001"));
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001")));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"K0000001"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1"}));

    // Every page of the unclassified folder takes part; pages of another document do not.
    store.settings().attachDir = "S_Attach";
    makeDoc("C1", "S_Attach", {"001.tif", "002_" + kPlain + ".tif"}, false);
    EXPECT_TRUE(ops.deleteDocPagesNotOnServer("C1", "S_Attach"));
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach")));
    // This page's suffix belongs to D1000001, not W0000001, so it is not taken as a page of this
    // document: nothing is deleted and false is returned.
    makeDoc("C1", "W0000001", {"001_" + kPlain + ".tif"});
    EXPECT_FALSE(ops.deleteDocPagesNotOnServer("C1", "W0000001"));
    EXPECT_EQ(lines(docDir("C1", "W0000001") / "Context.dat"), (Lines{"001_" + kPlain + ".tif"}));
}

TEST_F(DocOperationsTest, MoveFormPagesOfADividedDocumentStartsOrJoinsACopy) {
    // The latest copy of K0000001 holds pages: a first part starts a new copy, a second part joins it.
    makeDoc("C1", "K0000001(1)", {"001_" + kDivFirst + ".tif"});
    makeDoc("C1", "S_Attach", {"001.tif", "002_P.tif", "003.tif"}, false);
    // The last argument selects pages by suffix. Empty picks the unsuffixed 001.tif and 003.tif
    // and leaves 002_P.tif, which is renumbered to 001_P.tif in the source.
    ops.moveFormPages("C1", "S_Attach", kDivFirst, "");
    // The new copy is appended to both case lists with a copy count of 1.
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"K0000001(1)", "K0000001(2)"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    // Moved pages take the target form as their suffix and positions after the pages the folder
    // already holds.
    EXPECT_EQ(lines(docDir("C1", "K0000001(2)") / "Context.dat"),
              (Lines{"001_" + kDivFirst + ".tif", "002_" + kDivFirst + ".tif"}));
    EXPECT_EQ(listedTags("C1", "K0000001(2)"), (Lines{"001.tif", "003.tif"}));
    EXPECT_EQ(lines(docDir("C1", "S_Attach") / "Context.dat"), (Lines{"001_P.tif"}));
    EXPECT_EQ(listedTags("C1", "S_Attach"), (Lines{"002_P.tif"}));

    // A second part goes into the latest copy at position 3. Its source folder is left with no
    // pages, so the Context.dat there is removed.
    ops.moveFormPages("C1", "S_Attach", kDivSecond, "P");
    EXPECT_EQ(lines(docDir("C1", "K0000001(2)") / "Context.dat"),
              (Lines{"001_" + kDivFirst + ".tif", "002_" + kDivFirst + ".tif", "003_" + kDivSecond + ".tif"}));
    EXPECT_EQ(listedTags("C1", "K0000001(2)").back(), "002_P.tif");
    EXPECT_FALSE(fs::exists(docDir("C1", "S_Attach") / "Context.dat"));
    // Both folders the moves touched are recorded, each once.
    EXPECT_THAT(lines(caseDir("C1") / "EditedDocDir.dat"), ElementsAre("K0000001(2)", "S_Attach"));
}

TEST_F(DocOperationsTest, MoveFormPagesIntoAPlainDocumentAndOntoItself) {
    makeDoc("C1", "K0000001(1)", {"001_" + kDivFirst + ".tif", "002_" + kDivFirst + ".tif"});
    // Moving the kDivFirst pages to kPlain creates D1000001, appends it to the document list and
    // renames the pages to the new suffix.
    ops.moveFormPages("C1", "K0000001(1)", kPlain, kDivFirst);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"K0000001(1)", "D1000001"}));
    EXPECT_EQ(lines(docDir("C1", "D1000001") / "Context.dat"),
              (Lines{"001_" + kPlain + ".tif", "002_" + kPlain + ".tif"}));
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"001_" + kDivFirst + ".tif", "002_" + kDivFirst + ".tif"}));
    // Giving pages the form they have changes nothing and loses nothing.
    ops.moveFormPages("C1", "D1000001", kPlain, kPlain);
    EXPECT_EQ(listedTags("C1", "D1000001"), (Lines{"001_" + kDivFirst + ".tif", "002_" + kDivFirst + ".tif"}));
}

TEST_F(DocOperationsTest, MoveFormPagesThatCannotCopyLeavesEverythingAsItWas) {
    makeDoc("C1", "S_Attach", {"001_P.tif", "002_P.tif"}, false);
    makeDoc("C1", "D1000001", {"001_" + kPlain + ".tif"});
    // The second copy would land on a folder where its file must go.
    fs::create_directories(docDir("C1", "D1000001") / ("003_" + kPlain + ".tif"));
    const std::string target = bytes(docDir("C1", "D1000001") / "Context.dat");
    // After the failure, the target list keeps its bytes, the already copied 002 page is gone, and
    // the source still holds both pages.
    EXPECT_THROW(ops.moveFormPages("C1", "S_Attach", kPlain, "P"), std::runtime_error);
    EXPECT_EQ(bytes(docDir("C1", "D1000001") / "Context.dat"), target);
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001") / ("002_" + kPlain + ".tif")));
    EXPECT_EQ(listedTags("C1", "S_Attach"), (Lines{"001_P.tif", "002_P.tif"}));

    // A new folder made for the move goes again with its list line.
    makeDoc("C1", "S_Attach", {"001_Q.tif"}, false);
    // The edit record, the target folder and the case lists are reset, so this failure starts from
    // a case where D1000001 does not exist.
    dokarscan::test::writeFileBytes(caseDir("C1") / "EditedDocDir.dat", "");
    fs::remove_all(docDir("C1", "D1000001"));
    writeListFile(caseDir("C1") / "CaseDocNo.dat", {"K0000001"}, "CP950");
    writeListFile(caseDir("C1") / "CaseDocNo_Copies.dat", {"1"}, "CP950");
    fs::remove(docDir("C1", "S_Attach") / "001_Q.tif");
    fs::create_directories(docDir("C1", "S_Attach") / "001_Q.tif");  // unreadable as a page
    // The move creates D1000001 and lists it, then fails on the unreadable page. The folder and
    // its lines in both case lists are taken away again.
    EXPECT_THROW(ops.moveFormPages("C1", "S_Attach", kPlain, "Q"), std::runtime_error);
    EXPECT_FALSE(fs::exists(docDir("C1", "D1000001")));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"K0000001"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1"}));
}

TEST_F(DocOperationsTest, DocumentFoldersAreCreatedFromThePageLists) {
    fs::create_directories(caseDir("C1"));
    // Tab-separated numbers: K0000001 three times and D1000001 twice.
    store.settings().docNoList = "K0000001\tD1000001\tK0000001\tD1000001\tK0000001";
    store.settings().docNameList = "存摺\t存摺\t保證書";
    store.settings().isInWh = "N";
    ops.createDocDirsFromList("C1");
    // K0000001 gets a numbered folder for each occurrence, while D1000001 gets one folder with a
    // count of 2. The names in docNameList become the custom sections YYYYY001 (count 2) and
    // YYYYY002, appended after the numbered documents.
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"),
              (Lines{"K0000001(1)", "D1000001", "K0000001(2)", "K0000001(3)", "YYYYY001", "YYYYY002"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "2", "1", "1", "2", "1"}));
    for (const auto& d : lines(caseDir("C1") / "CaseDocNo.dat")) EXPECT_TRUE(fs::is_directory(docDir("C1", d))) << d;
    // customDocs maps each custom section back to the name it was made for.
    EXPECT_EQ(customDocs.name(caseDir("C1"), "YYYYY001"), "存摺");

    // Running again finds everything in place.
    const std::string docs = bytes(caseDir("C1") / "CaseDocNo.dat");
    // Running again adds no folder and changes no count.
    ops.createDocDirsFromList("C1");
    EXPECT_EQ(bytes(caseDir("C1") / "CaseDocNo.dat"), docs);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "2", "1", "1", "2", "1"}));

    store.settings().docNoList = "D1000001\t../x";
    // An entry that would leave the case folder makes the call throw, and the document list keeps
    // its bytes.
    EXPECT_ANY_THROW(ops.createDocDirsFromList("C1"));
    EXPECT_EQ(bytes(caseDir("C1") / "CaseDocNo.dat"), docs);
}

TEST_F(DocOperationsTest, CopiesAreRewrittenFromThePageLists) {
    store.settings().isInWh = "Y";
    makeDoc("C1", "K0000001(1)", {});
    makeDoc("C1", "K0000001(2)", {});
    makeDoc("C1", "D1000001", {});
    // customDocs.add returns the section name of a new custom document, and that section gets a
    // folder of its own.
    std::string section = customDocs.add(caseDir("C1"), "存摺");
    makeDoc("C1", section, {});
    store.settings().docNoList = "K0000001\tK0000001\tK0000001";
    store.settings().docNameList = "存摺\t存摺";
    // Here every K0000001 copy gets the total count 3 from docNoList, D1000001 gets 0 because it
    // is not listed, and the custom section gets 2 from docNameList. The lines keep the order the
    // folders were listed in.
    ops.writeDocCopies("C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"3", "3", "0", "2"}));
    store.settings().docNoList.clear();
    store.settings().docNameList.clear();
    // With both lists empty, every count falls to 0 while the lines stay.
    ops.writeDocCopies("C1");
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"0", "0", "0", "0"}));
    // An unknown case gives a runtime_error.
    EXPECT_THROW(ops.writeDocCopies("NONE"), std::runtime_error);
}

TEST_F(DocOperationsTest, ReplacingAFormIdentifierRenamesPagesAndFolders) {
    // As with kPlain and D1000001, a folder takes the first eight characters of an identifier, so
    // 10000001 becomes 11000001.
    const std::string oldId = "10000001011112A", newId = "11000001011112A";
    makeDoc("C1", "10000001", {"001_" + oldId + ".tif", "002_" + kPlain + ".tif"});
    // This copy folder carries a copy count of 3, which has to survive the rename.
    makeDoc("C1", "10000001(2)", {"001_" + oldId + ".tif"}, true, "3");
    makeDoc("C1", "D1000001", {"001_" + kPlain + ".tif"});
    // Folders named after the old number are renamed with their copy suffix kept, and their lines
    // are updated in place. Page names holding the old identifier are renamed, while pages of
    // other forms keep their names.
    ops.replaceFormIdInCase("C1", oldId, newId);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"11000001", "11000001(2)", "D1000001"}));
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo_Copies.dat"), (Lines{"1", "3", "1"}));
    EXPECT_FALSE(fs::exists(docDir("C1", "10000001")));
    EXPECT_EQ(lines(docDir("C1", "11000001") / "Context.dat"),
              (Lines{"001_" + newId + ".tif", "002_" + kPlain + ".tif"}));
    // The tags show the pages were renamed, not replaced.
    EXPECT_EQ(listedTags("C1", "11000001"), (Lines{"001_" + oldId + ".tif", "002_" + kPlain + ".tif"}));
    EXPECT_EQ(listedTags("C1", "11000001(2)"), (Lines{"001_" + oldId + ".tif"}));
}

TEST_F(DocOperationsTest, ReplacingAFormIdentifierNeverMergesIntoAnExistingFolder) {
    const std::string oldId = "10000001011112A", newId = "11000001011112A";
    makeDoc("C1", "10000001", {"001_" + oldId + ".tif"});
    // A folder already holds the new document number.
    fs::create_directories(docDir("C1", "11000001"));
    writePage(docDir("C1", "11000001") / "keep.tif", "keep");
    // The rename refuses rather than merging: the list, the old folder's pages and the existing
    // file are all left as they were.
    EXPECT_THROW(ops.replaceFormIdInCase("C1", oldId, newId), std::runtime_error);
    EXPECT_EQ(lines(caseDir("C1") / "CaseDocNo.dat"), (Lines{"10000001"}));
    EXPECT_EQ(listedTags("C1", "10000001"), (Lines{"001_" + oldId + ".tif"}));
    EXPECT_EQ(pageTag(docDir("C1", "11000001") / "keep.tif"), "keep");
}

TEST_F(DocOperationsTest, CaseDocumentFilesAreRebuiltFromAFlatFolder) {
    // A flat folder holds the pages of several documents in one Context.dat.
    fs::path flat = caseDir("C1") / "Download";
    fs::create_directories(flat);
    writeListFile(
        flat / "Context.dat",
        {"001_" + kPlain + ".tif", "002_" + kDivFirst + ".tif", "003_" + kPlain + ".tif", "004_" + kDivSecond + ".tif"},
        "CP950");
    // DocDir.dat gets the document number of each listed page in order, CaseDocNo.dat the distinct
    // numbers in first-seen order, and CaseDocNo_Copies.dat a 1 for each.
    ops.rebuildCaseDocFiles(flat);
    EXPECT_EQ(lines(flat / "DocDir.dat"), (Lines{"D1000001", "K0000001", "D1000001", "K0000001"}));
    EXPECT_EQ(lines(flat / "CaseDocNo.dat"), (Lines{"D1000001", "K0000001"}));
    EXPECT_EQ(lines(flat / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    ops.rebuildCaseDocFiles(caseDir("C1"));  // no Context.dat there: nothing
    // No list file is written there either.
    EXPECT_FALSE(fs::exists(caseDir("C1") / "DocDir.dat"));
}

}  // namespace
}  // namespace dokarscan::control::test
