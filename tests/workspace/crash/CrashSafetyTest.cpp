/*
 * Crash-tests store operations and operator actions that file, renumber, rescan, remove, replace,
 * delete, import and upload cases. Each test runs an action through crashEverywhere and checks, at
 * every crash point, that the store is whole and each case is untouched, complete or gone, never
 * partial. Several checks then continue or repeat the action after the crash point, to show the
 * mended store still accepts work. CrashSafetyUploadTest adds a loopback back office and counts
 * the pages in each archive it receives.
 */
#include "CrashFixture.h"
#include "control/store/CaseRemoval.h"

namespace dokarscan::workspace::test::crash {
namespace {

// Twenty pages with dividers and divided documents, into two cases.
const std::vector<Lines> kBatch = {
    {"A0000001010001A", kCase1}, {"B0000001010001A"}, {"B0000001020001A"}, {"C0000001010001A"}, {},
    {"D0000001010001A"},         {"B0000001010001A"}, {"B0000001020001A"}, {"E0000001010001A"}, {"XYZ"},
    {"A0000001010001A", kCase2}, {"C0000001010001A"}, {"C0000001020001A"}, {"B0000001010001A"}, {},
    {"D0000001010001A"},         {"E0000001010001A"}, {"B0000001010001A"}, {"C0000001010001A"}, {"G0000001010001A"},
};

TEST_F(CrashSafetyTest, FilingABatchLeavesEveryFiledPageReachable) {
    // A page written under its pending name but not yet listed may go aside.
    crashEverywhere(
        [&] { fileRun(kBatch); },
        [&](const std::string& where) {
            expectStoreWhole(where);
            // Every folder that holds listed pages is reachable from the case list.
            const Lines listedCases = cases();
            // Walks the case folders one level under root, skipping files and the unlisted-pages
            // folder, then their document folders; only a document folder whose context list has
            // lines has to be reachable.
            for (const auto& c : fs::directory_iterator(root)) {
                const std::string name = c.path().filename().string();
                if (!c.is_directory() || name == control::UnlistedPages::kFolderName) continue;
                for (const auto& d : fs::directory_iterator(c.path())) {
                    if (!d.is_directory() || store.readList(d.path() / control::kContextFile).empty()) continue;
                    // Its case must be in the case list, and the folder must be among the folders
                    // that case lists.
                    EXPECT_NE(std::find(listedCases.begin(), listedCases.end(), name), listedCases.end()) << where;
                    const Lines folders = listedFolders(name);
                    EXPECT_NE(std::find(folders.begin(), folders.end(), d.path().filename().string()), folders.end())
                        << where << ": " << d.path();
                }
            }
            // Filing goes on after the start-up, into the same documents.
            state = ScanState{};
            state.kind = ScanKind::AddPages;
            // With no case listed there is nothing to file into, so the continuation is skipped.
            if (store.readList(root / control::kCaseListFile).empty()) return;
            state.caseNo = store.readList(root / control::kCaseListFile).front();
            // caseNodeSelected is set alongside AddPages and caseNo to file into the first listed
            // case.
            state.caseNodeSelected = true;
            PageFiling filing{state, store, lookup, ops, scope, filingSettings};
            // Two more pages must file without throwing, and the store must still be whole
            // afterwards.
            EXPECT_NO_THROW(fileOne(filing, {"C0000001010001A"})) << where;
            EXPECT_NO_THROW(fileOne(filing, {"B0000001020001A"})) << where;
            expectStoreWhole(where + ", then two pages more");
        });
}

TEST_F(CrashSafetyTest, RenumberingAndMovingPagesLoseNoPage) {
    const fs::path folder = root / kCase1 / "C0000001";
    fs::create_directories(folder);
    Lines names;
    // Nine pages are numbered 1 to 11 with 2 and 10 missing, so the renumbering meets gaps; each
    // file's content, "page k", tells the pages apart.
    for (int k : {1, 3, 4, 5, 6, 7, 8, 9, 11}) {
        names.push_back(support::ZeroPad(k, 3) + "_C0000001010001A.tif");
        dokarscan::test::writeFileBytes(folder / names.back(), "page " + std::to_string(k));
    }
    store.writeList(folder / control::kContextFile, names);
    store.writeList(root / kCase1 / control::kCaseDocNoFile, {"C0000001"});
    store.writeList(root / kCase1 / control::kCopiesFile, {"1"});
    store.writeList(root / control::kCaseListFile, {kCase1});
    const auto before = reachablePages();
    crashEverywhere(
        [&] {
            ops.renumberPages(folder);
            // Both moves follow the renumbering inside one action, so the crash points cover each
            // step and the points between them.
            ops.movePage(folder, 2, 8);
            ops.movePage(folder, 9, 1);
        },
        [&](const std::string& where) {
            expectStoreWhole(where);
            // Renames change no content, so the reachable pages must match those written above
            // exactly, and the list must keep nine lines.
            EXPECT_EQ(reachablePages(), before) << where;
            EXPECT_EQ(store.readList(folder / control::kContextFile).size(), 9u) << where;
        });
}

TEST_F(CrashSafetyTest, AScannedAgainCaseIsWholeOldOrWholeNewOrGone) {
    // kCase1 gets a C page, a second C page, a D page and a page with no code; kCase2 gets one E
    // page.
    fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"C0000001020001A"}, {"D0000001010001A"}, {}});
    fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
    const auto before = reachablePages();
    crashEverywhere(
        [&] {
            // Scanning kCase1's divider again, with different pages, replaces the case.
            fileRun({{"A0000001010001A", kCase1}, {"B0000001010001A"}, {"D0000001010001A"}});
        },
        [&](const std::string& where) {
            expectStoreWhole(where);
            const auto now = reachablePages();
            EXPECT_EQ(now.count(kCase2) ? now.at(kCase2) : std::multiset<std::string>{}, before.at(kCase2)) << where;
            // The old case is whole or gone: never a part of it.
            if (now.count(kCase1)) {
                std::multiset<std::string> old;
                // Picks out the pages of the current kCase1 that also belonged to the old one; a
                // subset that is neither empty nor full means the old case survived only in part.
                for (const auto& p : now.at(kCase1))
                    if (before.at(kCase1).count(p)) old.insert(p);
                EXPECT_TRUE(old.empty() || old == before.at(kCase1)) << where;
            }
        });
}

TEST_F(CrashSafetyTest, ARemovedCaseIsWholeAndListedOrGone) {
    fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"B0000001010001A"}, {}, {"D0000001010001A"}});
    fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
    const auto before = reachablePages();
    allowedAside = Aside::Nothing;  // whole and listed, or on its way out: never unlisted
    crashEverywhere([&] { control::CaseRemoval(store).remove(kCase1); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        const auto now = reachablePages();
                        // kCase2 must stay reachable and unchanged at every point; at() throws if
                        // it is gone.
                        EXPECT_EQ(now.at(kCase2), before.at(kCase2)) << where;
                        if (now.count(kCase1)) {
                            // If kCase1 is still reachable, it must hold all its pages.
                            EXPECT_EQ(now.at(kCase1), before.at(kCase1)) << where;
                        }
                    });
}

// A form identifier replaced in a case renames its pages and its document folder.
TEST_F(CrashSafetyTest, ReplacingAFormIdentifierLeavesEveryListedFolderPresent) {
    fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"C0000001020001A"}, {"D0000001010001A"}});
    const auto before = reachablePages();
    crashEverywhere([&] { ops.replaceFormIdInCase(kCase1, "C0000001010001A", "G0000001010001A"); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        // Renaming leaves file contents alone, so reachablePages must match before
                        // exactly at every point.
                        EXPECT_EQ(reachablePages(), before) << where;
                    });
    const Lines docs = store.readList(root / kCase1 / control::kCaseDocNoFile);
    // The document number is the first eight characters of the form identifier, so G0000001 must
    // now be listed.
    EXPECT_NE(std::find(docs.begin(), docs.end(), "G0000001"), docs.end());
}

TEST_F(CrashSafetyOperatorTest, DeletingACaseFromTheTreeLeavesItWholeOrGone) {
    allowedAside = Aside::Nothing;
    crashEverywhere([&] { operatorDelete(controlState, kCase1); },
                    [&](const std::string& where) { expectListedCasesAsBefore(where); });
    // After the full run, only kCase2 remains.
    EXPECT_EQ(cases(), Lines{kCase2});
}

TEST_F(CrashSafetyOperatorTest, DeletingAllCasesFromTheTreeLeavesNoListedHalfCase) {
    allowedAside = Aside::Nothing;
    // An empty case number deletes every case, so the case list ends empty.
    crashEverywhere([&] { operatorDelete(controlState, ""); },
                    [&](const std::string& where) { expectListedCasesAsBefore(where); });
    EXPECT_EQ(cases(), Lines{});
}

// A file imported on the root whose dividing page names a listed case replaces it.
TEST_F(CrashSafetyOperatorTest, AnImportReplacingACaseLeavesTheOldOneWholeOrGone) {
    const fs::path file = snapshot.path() / "divider.tif";
    // A divider carrying kCase1's number makes the import replace that case.
    barcodeTiff(file, {"A0000001010001A", kCase1});
    crashEverywhere([&] { importFile(parts, controlState, file, ImportTarget::Root, ""); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        const auto now = reachablePages();
                        EXPECT_EQ(now.at(kCase2), before.at(kCase2)) << where;
                        // A kCase1 of at most one page is the new case holding only the imported
                        // divider; a larger kCase1 must be the old case, whole.
                        if (now.count(kCase1) && now.at(kCase1).size() > 1) {
                            EXPECT_EQ(now.at(kCase1), before.at(kCase1)) << where;
                        }
                    });
    // The finished import leaves kCase1 as the single imported page.
    EXPECT_EQ(reachablePages().at(kCase1).size(), 1u);
}

// A page imported on a case node into a document the case has not got yet.
TEST_F(CrashSafetyOperatorTest, AnImportIntoANewDocumentKeepsEveryListedFolderPresent) {
    const fs::path file = snapshot.path() / "page.tif";
    barcodeTiff(file, {"E0000001010001A"});
    crashEverywhere([&] { importFile(parts, controlState, file, ImportTarget::Case, kCase1); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        auto now = reachablePages();
                        // now is non-const and indexed with [], so a case that has vanished
                        // appears empty and fails the includes check instead of throwing.
                        for (const auto& [c, pages] : before)
                            EXPECT_TRUE(std::includes(now[c].begin(), now[c].end(), pages.begin(), pages.end()))
                                << where << ": " << c;
                        // The import goes on after the start-up and its page is reachable.
                        importFile(parts, controlState, file, ImportTarget::Case, kCase1);
                        expectStoreWhole(where + ", then imported again");
                        EXPECT_GE(reachablePages().at(kCase1).size(), before.at(kCase1).size() + 1) << where;
                    });
}

// An upload sends each case to the back office on loopback, then deletes it locally.
class CrashSafetyUploadTest : public CrashSafetyTest {
protected:
    void SetUp() override {
        CrashSafetyTest::SetUp();
        // The two cases are filed and snapshotted before startServer, so before records the pages
        // each case had when uploads can begin.
        fileTwoCases();
        before = reachablePages();
        startServer();
    }

    // Every case the back office received since the last look has all the pages it
    // had when the upload began. Each archive is opened once: the back office keeps
    // every case of every crash point.
    void expectNoPartialCaseReceived(const std::string& where) {
        // received(checkedReceived) yields only archives not yet checked, and advancing the
        // counter per archive means each archive is opened once across all crash points.
        for (const auto& got : backOffice.received(checkedReceived)) {
            ++checkedReceived;
            const fs::path file = snapshot.path() / "received.zip";
            // The archive is written to a file because archiveEntryNames reads from a path;
            // entries ending in .tif count as pages.
            dokarscan::test::writeFileBytes(file, got.archive);
            const Lines entries = control::UploadFolder::archiveEntryNames(file);
            const auto pages = std::count_if(entries.begin(), entries.end(), [](const std::string& e) {
                // The length guard keeps compare within bounds; names of four characters or fewer
                // are not counted.
                return e.size() > 4 && e.compare(e.size() - 4, 4, ".tif") == 0;
            });
            // before.at throws for a case number that was not filed in SetUp.
            EXPECT_EQ(static_cast<size_t>(pages), before.at(got.caseNo).size()) << where << ": " << got.caseNo;
        }
    }

    std::map<std::string, std::multiset<std::string>> before;
    std::size_t checkedReceived = 0;
};

TEST_F(CrashSafetyUploadTest, AnUploadWithTheLocalDeletionLeavesEachCaseWholeOrGoneAndTheNextSendsItWhole) {
    crashEverywhere([&] { upload(); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        // Every case still reachable must hold all the pages it had.
                        for (const auto& [c, pages] : reachablePages()) EXPECT_EQ(pages, before.at(c)) << where;
                        expectNoPartialCaseReceived(where);
                        expectNoEmptyCaseReceived();
                        // The next upload sends what is left, whole, and empties the store.
                        if (store.readList(root / control::kCaseListFile).empty()) return;
                        // A further upload must finish and leave the case list empty, and its
                        // archives pass the same whole-case check.
                        const auto next = upload();
                        EXPECT_TRUE(next.finished) << where << ": " << ::testing::PrintToString(messages);
                        EXPECT_TRUE(store.readList(root / control::kCaseListFile).empty()) << where;
                        expectNoPartialCaseReceived(where);
                        expectNoEmptyCaseReceived();
                    });
    // The back office must have received at least two archives over all crash points.
    EXPECT_GE(backOffice.received().size(), 2u);
}

}  // namespace
}  // namespace dokarscan::workspace::test::crash
