/*
 * Crash-tests the operations that move pages between documents and cases: renumbering a case,
 * reclassifying a form's pages, dragging pages onto another case, restoring a download and taking
 * over an old case. Each test hands crashEverywhere an action and a check, and the check gets a
 * `where` label naming the crash point. The check compares the store against `before`, the map
 * from case number to the multiset of that case's reachable pages. Pages are told apart by file
 * content, so a page that was renamed or moved still matches its earlier self.
 */
#include "CrashFixture.h"
#include "control/transfer/CaseRestore.h"
#include "workspace/oldcase/OldCaseTakeOver.h"

// Moves and take-overs killed at every point: after the mending each page is
// in exactly one place, and a case is whole under one number.
namespace dokarscan::workspace::test::crash {
namespace {

using Answer = platform::ui::PromptService::Answer;

class CrashSafetyMoveTest : public CrashSafetyOperatorTest {
protected:
    // Pages of the first case: two more of C0000001.
    void addPages(const std::string& caseNo, const Lines& forms) {
        // A fresh ScanState of kind AddPages, aimed at caseNo; each entry of forms becomes one
        // page carrying that single code.
        state = ScanState{};
        state.kind = ScanKind::AddPages;
        state.caseNo = caseNo;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        for (const std::string& form : forms) fileOne(filing, {form});
        // The snapshot is retaken after filing, so the crash checks compare against a store that
        // already holds the added pages.
        before = reachablePages();
    }
    // The path of every page a case lists.
    Lines listedPagePaths(const std::string& c) const {
        // Joins each line of every listed folder's context file onto root/case/folder; a case that
        // lists no folders yields an empty list.
        Lines out;
        for (const std::string& d : listedFolders(c))
            for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                out.push_back((root / c / d / p).string());
        return out;
    }
    // Flattens before across all cases into one multiset, so a page that changed case still counts
    // as kept.
    std::multiset<std::string> allBefore() const {
        std::multiset<std::string> all;
        for (const auto& [c, pages] : before) all.insert(pages.begin(), pages.end());
        return all;
    }
    // The store holds the same pages as before, wherever they are now.
    void expectEveryPageKept(const std::string& where) {
        expectStoreWhole(where);
        const auto now = allReachablePages();
        const auto all = allBefore();
        EXPECT_EQ(now, all) << where;
        // std::includes is valid here because multisets iterate in sorted order; lostPoints counts
        // the crash points where some earlier page is missing, while extra pages only fail the
        // EXPECT_EQ above.
        if (!std::includes(now.begin(), now.end(), all.begin(), all.end())) ++lostPoints;
    }
    std::multiset<std::string> pagesOfCase(const std::string& c) const {
        const auto now = reachablePages();
        // A case that is no longer reachable yields an empty multiset instead of letting at()
        // throw, so checks can compare a vanished case.
        return now.count(c) ? now.at(c) : std::multiset<std::string>{};
    }
};

TEST_F(CrashSafetyMoveTest, RenumberingACaseLeavesItWholeUnderItsOldOrItsNewNumber) {
    // Aside::Nothing: no page may be put aside at any crash point of a renumbering.
    allowedAside = Aside::Nothing;
    crashEverywhere(
        [&] {
            OperatorTree tree(controlState);
            tree.select(tree.node(kCase1));
            // The input prompt is answered with the new number kCase3 and the confirmation with
            // Yes, both queued before PM102Click runs.
            tree.prompts.inputAnswers = {kCase3};
            tree.prompts.confirmAnswers = {Answer::Yes};
            tree.ws.menu().PM102Click();
        },
        [&](const std::string& where) {
            expectStoreWhole(where);
            const Lines listed = cases();
            const bool underOld = support::ListContains(listed, kCase1),
                       underNew = support::ListContains(listed, kCase3);
            // EXPECT_NE on the two flags demands that exactly one number be listed: both listed
            // would be a copy, and neither would be a lost case.
            EXPECT_NE(underOld, underNew) << where << ": " << ::testing::PrintToString(listed);
            // Whichever number is listed must hold exactly the pages kCase1 had, so a half-moved
            // case fails.
            EXPECT_EQ(pagesOfCase(underOld ? kCase1 : kCase3), before.at(kCase1)) << where;
            EXPECT_EQ(pagesOfCase(kCase2), before.at(kCase2)) << where;
        });
    // After crashEverywhere returns, the new number sits where the old one was, ahead of kCase2.
    EXPECT_EQ(cases(), (Lines{kCase3, kCase2}));
}

TEST_F(CrashSafetyMoveTest, ClassifyingAFormsPagesLeavesEachPageInOnePlace) {
    addPages(kCase1, {"C0000001010001A", "D0000001010001A", "C0000001010001A"});
    allowedAside = Aside::Nothing;
    crashEverywhere(
        [&] {
            OperatorTree tree(controlState);
            tree.select(tree.node(kCase1, "C0000001", "C0000001010001A"));
            // The classify choice names E0000001010001A as the target form.
            tree.ui.choice = {true, "E0000001010001A", false, ""};
            tree.prompts.confirmAnswers = {Answer::Yes};
            tree.ws.menu().PM108Click();
        },
        [&](const std::string& where) { expectListedCasesAsBefore(where); });
    // E0000001's list ends with three lines and C0000001's with none, so every C page was
    // reclassified.
    EXPECT_EQ(store.readList(root / kCase1 / "E0000001" / control::kContextFile).size(), 3u);
    EXPECT_TRUE(store.readList(root / kCase1 / "C0000001" / control::kContextFile).empty());
}

TEST_F(CrashSafetyMoveTest, DraggingPagesOntoAnotherCaseLeavesEachPageInOnePlace) {
    addPages(kCase1, {"C0000001010001A", "D0000001010001A"});
    const Lines c = listedPagePaths(kCase1);
    // Pages of three documents, the unclassified one among them.
    Lines marked;
    // Picks every page of C0000001 and S_Attach, plus the D0000001 page whose name starts with
    // 002; the ASSERT pins this at four so that a change in filing shows up here and not as a
    // misleading move count.
    for (const std::string& p : c)
        if (p.find("/C0000001/") != std::string::npos || p.find("/S_Attach/") != std::string::npos ||
            p.find("/D0000001/002") != std::string::npos)
            marked.push_back(p);
    ASSERT_EQ(marked.size(), 4u) << ::testing::PrintToString(c);
    allowedAside = Aside::Nothing;
    crashEverywhere(
        [&] {
            OperatorTree tree(controlState);
            tree.select(tree.node(kCase1, "C0000001", "C0000001010001A"));
            tree.ui.marked = marked;
            tree.ws.handlers().TreeView1DragDrop(tree.node(kCase2, "E0000001", "E0000001010001A")->id);
        },
        [&](const std::string& where) {
            expectEveryPageKept(where);
            // All marked pages moved, or none.
            const auto moved = pagesOfCase(kCase2).size() - before.at(kCase2).size();
            EXPECT_TRUE(moved == 0 || moved == marked.size()) << where << ": " << moved << " moved";
        });
    EXPECT_EQ(pagesOfCase(kCase2).size(), before.at(kCase2).size() + marked.size());
}

TEST_F(CrashSafetyMoveTest, DraggingEveryPageOfACaseOntoAnotherMovesThemAndTheCaseGoesWithThem) {
    // Every page kCase2 lists is marked, which empties the case; ASSERT_GE needs at least two so
    // that the drag moves more than one page.
    const Lines marked = listedPagePaths(kCase2);
    ASSERT_GE(marked.size(), 2u);
    allowedAside = Aside::Nothing;
    crashEverywhere(
        [&] {
            OperatorTree tree(controlState);
            tree.select(tree.node(kCase2, "E0000001", "E0000001010001A"));
            tree.ui.marked = marked;
            tree.prompts.confirmAnswers = {Answer::Yes};
            tree.ws.handlers().TreeView1DragDrop(tree.node(kCase1, "C0000001", "C0000001010001A")->id);
        },
        [&](const std::string& where) {
            expectEveryPageKept(where);
            // The emptied case is gone with the move, or the move has not begun.
            if (support::ListContains(cases(), kCase2)) {
                EXPECT_EQ(pagesOfCase(kCase2), before.at(kCase2)) << where;
            }
        });
    // Once done, kCase2 is no longer listed and only kCase1 remains.
    EXPECT_EQ(cases(), Lines{kCase1});
}

// A downloaded case laid out flat, restored into the case the start-up listed.
// No transfer follows: the next start-up of the downloading modes empties the
// case root and downloads again.
TEST_F(CrashSafetyMoveTest, ARestoredDownloadLeavesNoListLineWithoutItsFileNorAPageTwice) {
    // An empty context list and a case-list entry make kCase3 a listed case with no pages to
    // restore into.
    fs::create_directories(root / kCase3);
    store.writeList(root / kCase3 / control::kContextFile, {});
    store.editCaseList('A', -1, kCase3);
    const fs::path download = tmp.path() / "download";
    fs::create_directories(download);
    const Lines pages = {"001_C0000001010001A.tif",
                         "002_C0000001020001A.tif",
                         "003_D0000001010001A.tif",
                         "004_B0000001010001A.tif",
                         "005.tif",
                         "006_E0000001010001A.tif"};
    std::multiset<std::string> downloaded;
    for (const std::string& p : pages) {
        // Each file's content is unique to its name, and that content is what reachablePages
        // compares.
        dokarscan::test::writeFileBytes(download / p, "downloaded " + p);
        downloaded.insert("downloaded " + p);
    }
    store.writeList(download / control::kContextFile, pages);
    // One folder per page, in page order: 005.tif, which has no form in its name, goes to
    // S_Attach, and the B page goes to the copy B0000001(1).
    store.writeList(download / control::kDocDirFile,
                    {"C0000001", "C0000001", "D0000001", "B0000001(1)", "S_Attach", "E0000001"});
    // The case's document list, with one copies line per document in the same order.
    store.writeList(download / control::kCaseDocNoFile,
                    {"C0000001", "D0000001", "S_Attach", "B0000001(1)", "E0000001"});
    store.writeList(download / control::kCopiesFile, {"1", "1", "1", "2", "1"});
    Lines digests;
    crashEverywhere(
        [&] { control::CaseRestore(store, lookup, ops, digests).RestoreCaseFromDownload(download, root / kCase3); },
        [&](const std::string& where) {
            expectStoreWhole(where);
            // Cases other than kCase3 must be untouched at every crash point.
            for (const auto& [c, pages] : before) EXPECT_EQ(pagesOfCase(c), pages) << where << ": " << c;
            // Of the download, some pages or all, each once.
            for (const std::string& p : pagesOfCase(kCase3)) EXPECT_TRUE(downloaded.count(p)) << where << ": " << p;
        },
        false);
    // Once complete, kCase3 holds every downloaded page exactly once.
    EXPECT_EQ(pagesOfCase(kCase3), downloaded);
}

// Two documents of an old case taken over: one joins a document the case has, one
// becomes a new copy of a divided document.
TEST_F(CrashSafetyMoveTest, AnOldCaseTakeOverLeavesNoListLineWithoutItsFileNorAPageTwice) {
    const std::string oldNo = "2025010100000009";
    const fs::path oldDir = root / kCase1 / control::kOldCaseFolder / oldNo;
    fs::create_directories(oldDir);
    const Lines pages = {"001_D0000001010001A.tif", "002_D0000001010001A.tif", "003_B0000001010001A.tif",
                         "004_B0000001020001A.tif", "005_C0000001010001A.tif"};
    std::multiset<std::string> taken;
    for (const std::string& p : pages) {
        dokarscan::test::writeFileBytes(oldDir / p, "old " + p);
        // Only the D and B pages are expected in the case, because the C page belongs to a
        // document that is not taken over.
        if (p.find("_C") == std::string::npos) taken.insert("old " + p);
    }
    store.writeList(oldDir / control::kContextFile, pages);
    store.writeList(oldDir / control::kDocDirFile, {"D0000001", "D0000001", "B0000001", "B0000001", "C0000001"});
    store.writeList(oldDir / control::kCaseDocNoFile, {"D0000001", "B0000001", "C0000001"});
    store.writeList(oldDir / control::kCopiesFile, {"1", "2", "1"});
    // The snapshot is taken after the old-case folder is written.
    before = reachablePages();
    crashEverywhere(
        [&] {
            OldCaseTakeOver(parts, "").run(kCase1, oldNo, {"D0000001", "B0000001"}, {"Left half", "Application"});
        },
        [&](const std::string& where) {
            expectStoreWhole(where);
            EXPECT_EQ(pagesOfCase(kCase2), before.at(kCase2)) << where;
            const auto mine = pagesOfCase(kCase1);
            // kCase1 may only grow: all its earlier pages stay, and each new page must be one of
            // the taken pages.
            EXPECT_TRUE(std::includes(mine.begin(), mine.end(), before.at(kCase1).begin(), before.at(kCase1).end()))
                << where;
            for (const std::string& p : mine)
                EXPECT_TRUE(before.at(kCase1).count(p) || taken.count(p)) << where << ": " << p;
        });
    // After the full run, kCase1 has gained exactly the four taken pages.
    EXPECT_EQ(pagesOfCase(kCase1).size(), before.at(kCase1).size() + taken.size());
}

}  // namespace
}  // namespace dokarscan::workspace::test::crash
