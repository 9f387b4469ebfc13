#include <gtest/gtest.h>

#include "CaseRootFixture.h"
#include "control/DocFolderRenaming.h"
#include "control/StoreRecovery.h"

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
        {c / "notes.tmp-abc", false, false},       // five characters, no writer's mark
        {c / "report.part", false, false},         // no number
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
    store.writeList(c / "CaseDocNo.dat", {"D1000001", "K0000001"});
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

}  // namespace
}  // namespace dokarscan::control::test
