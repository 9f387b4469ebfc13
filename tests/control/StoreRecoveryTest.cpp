#include <gtest/gtest.h>

#include "CaseRootFixture.h"
#include "control/store/CaseWholeness.h"
#include "control/store/DocFolderRenaming.h"
#include "control/store/DocOperations.h"
#include "control/store/PageMove.h"
#include "control/store/PageRenaming.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreRecovery.h"
#include "control/store/UnlistedPages.h"

namespace dokarscan::control::test {
namespace {

class StoreRecoveryTest : public CaseRootFixture {
protected:
    StoreRecoveryTest() : CaseRootFixture("Scantemp") {}
    static void put(const fs::path& file) {
        fs::create_directories(file.parent_path());
        dokarscan::test::writeFileBytes(file, "x");
    }
};

// What an interrupted write, download, unpacking or case removal leaves goes
// at start-up, anywhere inside the data folder; everything else stays.
TEST_F(StoreRecoveryTest, LeftoversGoAndNothingElse) {
    const fs::path c = root / "C1";
    struct Entry {
        fs::path path;
        bool folder;
        bool leftover;
    };
    const std::vector<Entry> entries = {
        {c / "CaseDocNo.dat.tmp-a1B2c3", false, true},
        {c / "D1000001" / "001_D1000001011112A.tif.tmp-XXXXXX", false, true},
        {tmp.path() / "Download" / "case.zip.part3", false, true},
        {root / ".C2.unpack-Qw3rTy", true, true},
        {root / ".C3.removing-123456789", true, true},
        {c / "CaseDocNo.dat", false, false},
        {c / "D1000001" / "001_D1000001011112A.tif", false, false},
        {c / "notes.tmp-abc", false, false},  // five characters, no writer's mark
        {c / "report.part", false, false},    // no number
        {c / "case.partA", false, false},
        {root / "C4.unpack-Qw3rTy", true, false},  // not hidden
        {root / ".C5.removing", true, false},
        {root / "C6", true, false},
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            put(e.path / "inside.tif");
        } else {
            put(e.path);
        }
    }
    // The case and its page are listed: only leftovers are in question here.
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "CaseDocNo.dat", {"D1000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1"});
    store.writeList(c / "D1000001" / "Context.dat", {"001_D1000001011112A.tif"});
    const StoreRecovery::Report report = StoreRecovery::run(tmp.path(), store);
    int leftovers = 0;
    for (const Entry& e : entries) {
        EXPECT_EQ(fs::exists(e.path), !e.leftover) << e.path;
        leftovers += e.leftover ? 1 : 0;
    }
    EXPECT_EQ(report.leftoversRemoved, leftovers);
}

// A link inside the data folder is never followed out of it: what lies behind
// it stays, whatever its name.
TEST_F(StoreRecoveryTest, ALinkOutOfTheDataFolderIsNotFollowed) {
    dokarscan::test::TempDir outside;
    put(outside.path() / "keep.tmp-abcdef");
    put(outside.path() / "keep.part1");
    put(outside.path() / ".case.unpack-abcdef" / "page.tif");
    put(outside.path() / ".case.removing-1" / "page.tif");
    fs::create_directory_symlink(outside.path(), root / "C1");
    fs::create_directory_symlink(outside.path() / ".case.removing-1", root / ".C9.removing-2");
    put(root / "C2" / "x.tmp-abcdef");
    StoreRecovery::run(tmp.path(), store);
    EXPECT_TRUE(fs::exists(outside.path() / "keep.tmp-abcdef"));
    EXPECT_TRUE(fs::exists(outside.path() / "keep.part1"));
    EXPECT_TRUE(fs::exists(outside.path() / ".case.unpack-abcdef" / "page.tif"));
    EXPECT_TRUE(fs::exists(outside.path() / ".case.removing-1" / "page.tif"));
    EXPECT_FALSE(fs::exists(root / "C2" / "x.tmp-abcdef"));
}

// A document folder renaming a crash cut short is carried to its end.
TEST_F(StoreRecoveryTest, AHalfDoneFolderRenamingIsFinished) {
    const fs::path c = root / "C1";
    put(c / "K0000001" / "001_K0000001010001A.tif");
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "K0000001" / "Context.dat", {"001_K0000001010001A.tif"});
    store.writeList(c / "CaseDocNo.dat", {"D1000001", "K0000001"});
    fs::create_directories(c / "D1000001");
    store.writeList(c / DocFolderRenaming::kJournalFile, {"K0000001", "K1000001"});
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "folder not yet moved" : "folder moved, list not yet written");
        if (pass == 1) {
            store.writeList(c / "CaseDocNo.dat", {"D1000001", "K0000001"});
            store.writeList(c / DocFolderRenaming::kJournalFile, {"K0000001", "K1000001"});
        }
        EXPECT_EQ(StoreRecovery::run(tmp.path(), store).renamingsFinished, 1);
        EXPECT_EQ(store.readList(c / "CaseDocNo.dat"), (Lines{"D1000001", "K1000001"}));
        EXPECT_TRUE(fs::exists(c / "K1000001" / "001_K0000001010001A.tif"));
        EXPECT_FALSE(fs::exists(c / "K0000001"));
        EXPECT_FALSE(fs::exists(c / DocFolderRenaming::kJournalFile));
    }
}

// Page files no list names go aside, whole folders with them, each move told;
// a listed page still under its pending name gets its name; other files stay.
TEST_F(StoreRecoveryTest, UnlistedPagesGoAsideAndListedPendingPagesGetTheirNames) {
    const fs::path c = root / "C1", d = c / "C0000001";
    const fs::path aside = root / UnlistedPages::kFolderName;
    fs::create_directories(d);
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "CaseDocNo.dat", {"C0000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1"});
    // A deletion cut short before its renumbering: 002 is listed, 001 was taken off the list only.
    store.writeList(d / "Context.dat", {"002_C0000001010001A.tif", "003_C0000001010001A.tif"});
    struct Entry {
        fs::path path;
        fs::path after;  // where it is after the mending; empty: where it was
    };
    const std::vector<Entry> entries = {
        {d / "002_C0000001010001A.tif", {}},
        {d / ".new-003_C0000001010001A.tif", d / "003_C0000001010001A.tif"},
        {d / "001_C0000001010001A.tif", aside / "C1" / "C0000001" / "001_C0000001010001A.tif"},
        {d / ".new-004_C0000001010001A.tif", aside / "C1" / "C0000001" / "004_C0000001010001A.tif"},
        {d / "notes.txt", {}},
        {c / "E0000001" / "001_E0000001010001A.tif", aside / "C1" / "E0000001" / "001_E0000001010001A.tif"},
        {c / "Upload" / "001_C0000001010001A.tif", {}},
        {c / "OLD0001" / "UseCase.dat", {}},
        {c / "OLD0001" / "001_C0000001010001A.tif", {}},
        {root / "C2" / "C0000001" / "001_C0000001010001A.tif", aside / "C2" / "C0000001" / "001_C0000001010001A.tif"},
        {root / "C3" / "CaseDocNo.dat", {}},  // a case folder a crash left before its first page
    };
    for (const Entry& e : entries) put(e.path);
    const StoreRecovery::Report report = StoreRecovery::run(tmp.path(), store);
    for (const Entry& e : entries) {
        const fs::path now = e.after.empty() ? e.path : e.after;
        EXPECT_TRUE(fs::exists(now)) << e.path << " -> " << now;
        if (now != e.path) {
            EXPECT_FALSE(fs::exists(e.path)) << e.path;
        }
    }
    // Two files, one document folder and one case folder went aside; one page got its name.
    EXPECT_EQ(report.pagesMended.size(), 5u) << ::testing::PrintToString(report.pagesMended);
    for (const char* moved : {"001_C0000001010001A.tif\" is on no list", "case folder", "document folder"})
        EXPECT_TRUE(std::any_of(report.pagesMended.begin(), report.pagesMended.end(), [&](const std::string& l) {
            return l.find(moved) != std::string::npos;
        })) << moved;
    // Nothing blocks the renumbering of the document any more.
    DocOperations ops(store, lookup, customDocs);
    EXPECT_NO_THROW(ops.renumberPages(d));
    EXPECT_EQ(store.readList(d / "Context.dat"), (Lines{"001_C0000001010001A.tif", "002_C0000001010001A.tif"}));
    // A second mending finds nothing.
    EXPECT_TRUE(StoreRecovery::run(tmp.path(), store).pagesMended.empty());
}

// The work folders of a case hold pages and lists of their own (the server's
// pages of a downloaded case, the old cases taken over, the last upload's
// copies): the mending leaves them where they are, and they keep no case from
// being sent.
TEST_F(StoreRecoveryTest, ACasesWorkFoldersStayAndTheCaseIsWhole) {
    const fs::path c = root / "C1";
    writeDocPages("C1", "C0000001", {"001_C0000001010001A.tif"}, "filed ");
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "CaseDocNo.dat", {"C0000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1"});
    const std::vector<fs::path> work = {c / "Download", c / "OldCase" / "2025010100000009" / "C0000001", c / "Upload",
                                        c / "Download" / "AttFile"};
    for (const fs::path& folder : work) {
        put(folder / "001_C0000001010001A.tif");
        put(folder / ".new-002_C0000001010001A.tif");
        store.writeList(folder / "Context.dat", {"001_C0000001010001A.tif"});
    }
    EXPECT_TRUE(CaseWholeness(store).fault("C1").empty()) << CaseWholeness(store).fault("C1");

    const StoreRecovery::Report report = StoreRecovery::run(tmp.path(), store);

    EXPECT_TRUE(report.pagesMended.empty()) << ::testing::PrintToString(report.pagesMended);
    for (const fs::path& folder : work) {
        EXPECT_TRUE(fs::exists(folder / "001_C0000001010001A.tif")) << folder;
        EXPECT_TRUE(fs::exists(folder / ".new-002_C0000001010001A.tif")) << folder;
    }
    EXPECT_FALSE(fs::exists(root / UnlistedPages::kFolderName));
    EXPECT_TRUE(CaseWholeness(store).fault("C1").empty()) << CaseWholeness(store).fault("C1");

    // A folder of listed pages by any other name is a document the list forgot.
    writeDocPages("C1", "Downloads", {"001_C0000001010001A.tif"}, "filed ");
    EXPECT_THAT(CaseWholeness(store).fault("C1"), ::testing::HasSubstr("Downloads」內有文件清單未列出的影像"));
}

// A case removal a crash cut short after its folder went aside is finished:
// the case leaves the list, unless a folder of that case is there again.
TEST_F(StoreRecoveryTest, ACaseRemovalCutShortIsFinished) {
    store.writeList(root / "CaseList.dat", {"C1", "C2", "C3"});
    put(root / ".C1.removing-12345" / "A0000001" / "001_A0000001010001A.tif");
    put(root / ".C3.removing-67890" / "Context.dat");
    put(root / "C3" / "Context.dat");  // filed anew after an earlier removal
    put(root / "C2" / "Context.dat");
    StoreRecovery::run(tmp.path(), store);
    EXPECT_EQ(store.readList(root / "CaseList.dat"), (Lines{"C2", "C3"}));
    EXPECT_FALSE(fs::exists(root / ".C1.removing-12345"));
    EXPECT_FALSE(fs::exists(root / UnlistedPages::kFolderName));
}

// A case or document listed without its folder (an earlier version's crash
// left it) holds nothing: it leaves its list, one line each, and the case is
// whole again; what has its folder, or something else in its place, stays.
TEST_F(StoreRecoveryTest, ListedCasesAndDocumentsWithoutTheirFoldersLeaveTheLists) {
    store.writeList(root / "CaseList.dat", {"C1", "C2", "C3", "C4"});
    writeDocPages("C1", "C0000001", {"001_C0000001010001A.tif"}, "filed ");
    store.writeList(root / "C1" / "CaseDocNo.dat", {"B0000001", "C0000001", "E0000001(1)", "F0000001"});
    store.writeList(root / "C1" / "CaseDocNo_Copies.dat", {"1", "1", "2", "1"});
    put(root / "C1" / "F0000001");  // a file where the folder should be
    put(root / "C3" / "Context.dat");
    put(root / "C4");
    EXPECT_THAT(CaseWholeness(store).fault("C2"), ::testing::StartsWith("案件(C2)的資料夾已不存在"));
    EXPECT_THAT(CaseWholeness(store).fault("C1"), ::testing::StartsWith("案件(C1)的文件資料夾"));

    const StoreRecovery::Report report = StoreRecovery::run(tmp.path(), store);

    EXPECT_EQ(report.unlisted,
              (Lines{"document \"B0000001\" of case \"C1\" was listed without its folder; taken off the document list",
                     "document \"E0000001(1)\" of case \"C1\" was listed without its folder; taken off the document "
                     "list",
                     "case \"C2\" was listed without its folder; taken off the case list"}));
    EXPECT_EQ(store.readList(root / "CaseList.dat"), (Lines{"C1", "C3", "C4"}));
    EXPECT_EQ(store.readList(root / "C1" / "CaseDocNo.dat"), (Lines{"C0000001", "F0000001"}));
    EXPECT_EQ(store.readList(root / "C1" / "CaseDocNo_Copies.dat"), (Lines{"1", "1"}));
    EXPECT_EQ(CaseWholeness(store).fault("C3"), "");
    // A file in the folder's place is no missing folder: the case stays refused, in words the operator can act on.
    EXPECT_THAT(CaseWholeness(store).fault("C1"), ::testing::HasSubstr("請重新進入本作業"));
}

// A move's journal is finished from what the disk holds: each list gets the
// move's own lines, never the lists the journal of an earlier version wrote
// down, which would drop pages listed since.
TEST_F(StoreRecoveryTest, AMoveIsFinishedFromTheListsOnTheDisk) {
    const fs::path c = root / "C1";
    writeDocPages("C1", "A0000001", {"001_A0000001010001A.tif", "005_A0000001010001A.tif"}, "filed ");
    writeDocPages("C1", "B0000001", {"001_B0000001010001A.tif", "009_B0000001010001A.tif"}, "filed ");
    // The page on its way: moved to its pending name, no list changed yet.
    put(c / "A0000001" / "002_A0000001010001A.tif");
    fs::rename(c / "A0000001" / "002_A0000001010001A.tif", c / "B0000001" / ".new-002_B0000001010001A.tif");
    store.writeList(c / "A0000001" / "Context.dat",
                    {"001_A0000001010001A.tif", "002_A0000001010001A.tif", "005_A0000001010001A.tif"});
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "CaseDocNo.dat", {"A0000001", "B0000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1", "1"});
    // The first form of the journal, with lists as they stood before 005 and 009.
    store.writeList(root / PageMove::kJournalFile, {"1",
                                                    "C1",
                                                    "B0000001",
                                                    "0",
                                                    "",
                                                    "1",
                                                    "C1",
                                                    "A0000001",
                                                    "002_A0000001010001A.tif",
                                                    "002_B0000001010001A.tif",
                                                    "0",
                                                    "2",
                                                    "C1",
                                                    "A0000001",
                                                    "1",
                                                    "001_A0000001010001A.tif",
                                                    "C1",
                                                    "B0000001",
                                                    "2",
                                                    "001_B0000001010001A.tif",
                                                    "002_B0000001010001A.tif",
                                                    "end"});

    EXPECT_EQ(StoreRecovery::run(tmp.path(), store).renamingsFinished, 1);

    EXPECT_EQ(store.readList(c / "A0000001" / "Context.dat"),
              (Lines{"001_A0000001010001A.tif", "005_A0000001010001A.tif"}));
    EXPECT_EQ(store.readList(c / "B0000001" / "Context.dat"),
              (Lines{"001_B0000001010001A.tif", "009_B0000001010001A.tif", "002_B0000001010001A.tif"}));
    EXPECT_TRUE(fs::exists(c / "B0000001" / "002_B0000001010001A.tif"));
    EXPECT_FALSE(fs::exists(root / PageMove::kJournalFile));
    EXPECT_EQ(CaseWholeness(store).fault("C1"), "");
}

// The journal of a move that failed and could not be undone at once is only
// ever undone: its pages go back to their names, no list is written.
TEST_F(StoreRecoveryTest, AFailedMovesJournalIsUndoneNeverCarriedOut) {
    const fs::path c = root / "C1";
    writeDocPages("C1", "A0000001", {"001_A0000001010001A.tif", "002_A0000001010001A.tif"}, "filed ");
    writeDocPages("C1", "B0000001", {"001_B0000001010001A.tif"}, "filed ");
    fs::rename(c / "A0000001" / "002_A0000001010001A.tif", c / "B0000001" / ".new-002_B0000001010001A.tif");
    store.writeList(root / "CaseList.dat", {"C1"});
    store.writeList(c / "CaseDocNo.dat", {"A0000001", "B0000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1", "1"});
    store.writeList(root / PageMove::kUndoJournalFile,
                    {"2", "C1", "B0000001", "0", "", "1", "C1", "A0000001", "002_A0000001010001A.tif",
                     "002_B0000001010001A.tif", "0", "end"});

    EXPECT_EQ(StoreRecovery::run(tmp.path(), store).renamingsFinished, 1);

    EXPECT_EQ(store.readList(c / "A0000001" / "Context.dat"),
              (Lines{"001_A0000001010001A.tif", "002_A0000001010001A.tif"}));
    EXPECT_EQ(store.readList(c / "B0000001" / "Context.dat"), (Lines{"001_B0000001010001A.tif"}));
    EXPECT_EQ(pageTag(c / "A0000001" / "002_A0000001010001A.tif"), "filed 002_A0000001010001A.tif");
    EXPECT_FALSE(fs::exists(root / PageMove::kUndoJournalFile));
}

// A renaming whose undo fails too leaves only its undo journal: the next
// finish undoes it, never carries it out over the work done since.
TEST_F(StoreRecoveryTest, ARenamingWhoseUndoFailedIsOnlyUndoneLater) {
    const RenameJournal journal(store, root / "Renaming.dat");
    journal.write({"plan"});
    auto failing = [] { throw std::runtime_error("no room"); };
    EXPECT_THROW(journal.carry(failing, failing), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "Renaming.dat"));
    EXPECT_EQ(store.readList(root / "RenamingUndo.dat"), Lines{"plan"});
    // An undo that goes through leaves no journal at all.
    fs::remove(root / "RenamingUndo.dat");
    journal.write({"plan"});
    EXPECT_THROW(journal.carry(failing, [] {}), std::runtime_error);
    EXPECT_FALSE(fs::exists(root / "Renaming.dat"));
    EXPECT_FALSE(fs::exists(root / "RenamingUndo.dat"));

    // Pages renumbered half way (003 to 002 done, 005 still marked), a page scanned since.
    const fs::path c = root / "C1";
    const fs::path d = c / "A0000001";
    writeDocPages("C1", "A0000001", {"001_A0000001010001A.tif", "003_A0000001010001A.tif", "005_A0000001010001A.tif"},
                  "filed ");
    writePage(d / "006_A0000001010001A.tif", "filed 006_A0000001010001A.tif");
    store.writeList(d / "Context.dat", {"001_A0000001010001A.tif", "003_A0000001010001A.tif", "005_A0000001010001A.tif",
                                        "006_A0000001010001A.tif"});
    fs::rename(d / "003_A0000001010001A.tif", d / "002_A0000001010001A.tif");
    fs::rename(d / "005_A0000001010001A.tif", d / "@003_A0000001010001A.tif");
    store.writeList(
        d / PageRenaming::kUndoJournalFile,
        {"2", "2", "003_A0000001010001A.tif", "005_A0000001010001A.tif", "002_A0000001010001A.tif",
         "003_A0000001010001A.tif", "001_A0000001010001A.tif", "002_A0000001010001A.tif", "003_A0000001010001A.tif"});
    // A document folder renamed whose line was not, a document listed since.
    fs::create_directories(c / "K1000001");
    store.writeList(c / "CaseDocNo.dat", {"A0000001", "K0000001", "B0000001"});
    store.writeList(c / "CaseDocNo_Copies.dat", {"1", "1", "1"});
    writeDocPages("C1", "B0000001", {"001_B0000001010001A.tif"}, "filed ");
    store.writeList(c / RenameJournal::undoFileOf(DocFolderRenaming::kJournalFile), {"K0000001", "K1000001"});
    store.writeList(root / "CaseList.dat", {"C1"});

    EXPECT_EQ(StoreRecovery::run(tmp.path(), store).renamingsFinished, 2);

    EXPECT_EQ(pageTag(d / "003_A0000001010001A.tif"), "filed 003_A0000001010001A.tif");
    EXPECT_EQ(pageTag(d / "005_A0000001010001A.tif"), "filed 005_A0000001010001A.tif");
    EXPECT_FALSE(fs::exists(d / "002_A0000001010001A.tif"));
    EXPECT_EQ(store.readList(d / "Context.dat"), (Lines{"001_A0000001010001A.tif", "003_A0000001010001A.tif",
                                                        "005_A0000001010001A.tif", "006_A0000001010001A.tif"}));
    EXPECT_TRUE(fs::is_directory(c / "K0000001"));
    EXPECT_FALSE(fs::exists(c / "K1000001"));
    EXPECT_EQ(store.readList(c / "CaseDocNo.dat"), (Lines{"A0000001", "K0000001", "B0000001"}));
    for (const fs::path& left : {d / PageRenaming::kUndoJournalFile, c / fs::path("DocRenamingUndo.dat")})
        EXPECT_FALSE(fs::exists(left)) << left;
    EXPECT_EQ(CaseWholeness(store).fault("C1"), "");
}

}  // namespace
}  // namespace dokarscan::control::test
