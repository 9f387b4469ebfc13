#include "CrashFixture.h"
#include "control/store/PageMove.h"

// A drag, a renumbering of pages, a form identifier replaced and a case
// renumbered, each on a disk that fills at every point of it: the work is done
// whole or not at all, the store is whole at once, the work of the session
// goes on, and the next start-up carries out nothing of it.
namespace dokarscan::workspace::test::crash {
namespace {

using Answer = platform::ui::PromptService::Answer;
using Listing = std::map<std::pair<std::string, std::string>, Lines>;

class CrashSafetyDiskFullTest : public CrashSafetyOperatorTest {
protected:
    // Every page list of every listed case, by case and document folder.
    Listing listing() const {
        Listing out;
        for (const std::string& c : cases())
            for (const std::string& d : listedFolders(c))
                out[{c, d}] = store.readList(root / c / d / control::kContextFile);
        return out;
    }
    std::multiset<std::string> pagesOfCase(const std::string& c) const {
        const auto now = reachablePages();
        return now.count(c) ? now.at(c) : std::multiset<std::string>{};
    }
    // No list names a missing file, and no page is reachable twice or lost.
    void expectWholeWithoutMending(const std::string& where, const std::multiset<std::string>& expected) {
        for (const std::string& c : cases()) {
            for (const std::string& d : store.readList(root / c / control::kCaseDocNoFile))
                EXPECT_TRUE(control::isDirectoryNotLink(root / c / d)) << where << ": " << c << "/" << d;
            for (const std::string& d : listedFolders(c))
                for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                    EXPECT_TRUE(control::isRegularNotLink(root / c / d / p))
                        << where << ": " << c << "/" << d << "/" << p;
        }
        const auto now = allReachablePages();
        for (auto it = now.begin(); it != now.end(); it = now.upper_bound(*it))
            if (now.count(*it) > expected.count(*it)) {
                ADD_FAILURE() << where << ": \"" << *it << "\" is listed " << now.count(*it) << " times";
                ++twice;
            }
        if (!std::includes(now.begin(), now.end(), expected.begin(), expected.end())) {
            ADD_FAILURE() << where << ": a page is lost";
            ++lost;
        }
    }
    int twice = 0, lost = 0;

    // Journal files of renamings and moves anywhere in the case root.
    Lines journalsLeft() const {
        Lines out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with("Renaming.dat") || name.ends_with("RenamingUndo.dat") ||
                name == control::PageMove::kJournalFile || name == control::PageMove::kUndoJournalFile)
                out.push_back(e.path().string());
        }
        return out;
    }

    // Runs `work` on a disk full from every one of its file calls on. At once
    // the store is whole with no journal left and `atOnce` holds; the room
    // comes back, `more` work is done, and the next start-up changes nothing.
    void fullAtEveryLevel(const char* scenario, const std::function<void()>& work,
                          const std::function<void(const std::string&)>& atOnce, const std::function<void()>& more) {
        const fs::path saved = snapshot.path() / "store";
        fs::remove_all(saved);
        fs::copy(tmp.path(), saved, fs::copy_options::recursive);
        auto restore = [&] {
            fs::remove_all(tmp.path());
            fs::copy(saved, tmp.path(), fs::copy_options::recursive);
            mended.clear();
            wholeChecks = 0;
        };
        auto run = [&](int fullFrom) {
            dokarscan::test::crash::armFull(fullFrom);
            try {
                work();
            } catch (const std::exception&) {
                // Told to the operator; what counts is what the disk holds.
            }
            return dokarscan::test::crash::disarm();
        };
        const int total = run(-1);
        ASSERT_GT(total, 0);
        restore();
        pagesAtStart = allReachablePages();
        const std::multiset<std::string> all = pagesAtStart;
        twice = lost = 0;
        int tried = 0, inconsistent = 0, replayed = 0;
        for (int level = 0; level < total; ++level) {
            const std::string where = std::string(scenario) + ", the disk full from file call " +
                                      std::to_string(level) + " of " + std::to_string(total);
            SCOPED_TRACE(where);
            const int failuresBefore = failureCount();
            ++tried;
            run(level);
            expectWholeWithoutMending(where, all);
            EXPECT_EQ(journalsLeft(), Lines{});
            atOnce(where);

            more();
            const Listing worked = listing();
            fs::create_directories(root);
            const auto report = control::StoreRecovery::run(tmp.path(), store);
            EXPECT_EQ(report.renamingsFinished, 0);
            EXPECT_EQ(report.pagesMended, Lines{});
            if (listing() != worked) {
                ADD_FAILURE() << "the start-up changed the lists";
                ++replayed;
            }
            expectStoreWhole(where);
            if (failureCount() == failuresBefore) expectNextWorkSucceeds(where);
            if (failureCount() != failuresBefore && ++inconsistent >= 5) break;
            restore();
        }
        std::printf(
            "disk-full points, %s: %d file-changing calls, %d levels tried, %d left the store inconsistent, "
            "%d a page in two places, %d lost a page, %d replayed by the start-up\n",
            scenario, total, tried, inconsistent, twice, lost, replayed);
    }
    // One page more scanned into the case.
    void scanInto(const std::string& caseNo, const char* form) {
        state = ScanState{};
        state.kind = ScanKind::AddPages;
        state.caseNo = caseNo;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        fileOne(filing, {form});
    }
};

TEST_F(CrashSafetyDiskFullTest, ADragOnAFullDiskIsWholeAtOnceAndNeverCarriedOutLater) {
    // Three more pages of the first case; four of its pages, of three documents, go.
    state = ScanState{};
    state.kind = ScanKind::AddPages;
    state.caseNo = kCase1;
    {
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        for (const char* form : {"C0000001010001A", "D0000001010001A"}) fileOne(filing, {form});
    }
    before = reachablePages();
    Lines marked;
    for (const std::string& d : listedFolders(kCase1))
        for (const std::string& p : store.readList(root / kCase1 / d / control::kContextFile))
            if (d == "C0000001" || d == "S_Attach" || p.rfind("002", 0) == 0)
                marked.push_back((root / kCase1 / d / p).string());
    ASSERT_EQ(marked.size(), 4u);
    std::multiset<std::string> all;
    for (const auto& [c, pages] : before) all.insert(pages.begin(), pages.end());

    const fs::path saved = snapshot.path() / "store";
    fs::copy(tmp.path(), saved, fs::copy_options::recursive);
    auto restore = [&] {
        fs::remove_all(tmp.path());
        fs::copy(saved, tmp.path(), fs::copy_options::recursive);
        mended.clear();
        wholeChecks = 0;
    };
    auto drag = [&](int fullFrom) {
        OperatorTree tree(controlState);
        tree.select(tree.node(kCase1, "C0000001", "C0000001010001A"));
        tree.ui.marked = marked;
        dokarscan::test::crash::armFull(fullFrom);
        tree.ws.handlers().TreeView1DragDrop(tree.node(kCase2, "E0000001", "E0000001010001A")->id);
        return dokarscan::test::crash::disarm();
    };
    const int total = drag(-1);
    ASSERT_GT(total, 0);
    restore();
    pagesAtStart = allReachablePages();
    int tried = 0, inconsistent = 0, replayed = 0, moved = 0;
    for (int level = 0; level < total; ++level) {
        const std::string where =
            "the disk full from file call " + std::to_string(level) + " of " + std::to_string(total);
        SCOPED_TRACE(where);
        const int failuresBefore = failureCount();
        ++tried;
        drag(level);
        // At once: every page in one place, the move whole or not begun, no journal to carry out.
        expectWholeWithoutMending(where, all);
        const std::size_t arrived = pagesOfCase(kCase2).size() - before.at(kCase2).size();
        EXPECT_TRUE(arrived == 0 || arrived == marked.size()) << arrived << " moved";
        if (arrived) ++moved;
        EXPECT_FALSE(fs::exists(root / control::PageMove::kJournalFile));
        EXPECT_FALSE(fs::exists(root / control::PageMove::kUndoJournalFile));

        // The room comes back; the operator deletes the target's own page and scans one more into it.
        const fs::path targetDoc = root / kCase2 / "E0000001";
        const Lines targetPages = store.readList(targetDoc / control::kContextFile);
        ASSERT_FALSE(targetPages.empty());
        ops.deletePageFile(targetDoc, targetPages.front(), kCase2);
        state = ScanState{};
        state.kind = ScanKind::AddPages;
        state.caseNo = kCase2;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        fileOne(filing, {"E0000001010001A"});
        const Listing worked = listing();

        // The next start-up mends nothing: no move of the session is carried out over the work.
        fs::create_directories(root);
        const auto report = control::StoreRecovery::run(tmp.path(), store);
        EXPECT_EQ(report.renamingsFinished, 0);
        EXPECT_EQ(report.pagesMended, Lines{});
        if (listing() != worked) {
            ADD_FAILURE() << "the start-up changed the lists";
            ++replayed;
        }
        expectStoreWhole(where);
        if (failureCount() == failuresBefore) expectNextWorkSucceeds(where);
        if (failureCount() != failuresBefore && ++inconsistent >= 5) break;
        restore();
    }
    std::printf(
        "disk-full points: %d file-changing calls, %d levels tried, %d moved whole, %d left the store inconsistent, "
        "%d a page in two places, %d lost a page, %d replayed by the start-up, %d cases sent without pages\n",
        total, tried, moved, inconsistent, twice, lost, replayed, emptyCasesSent);
}

// The pages of a document renumbered: the new names and the new list, or the old ones.
TEST_F(CrashSafetyDiskFullTest, RenumberingPagesOnAFullDiskIsWholeAtOnceAndNeverCarriedOutLater) {
    const fs::path folder = root / kCase1 / "C0000001";
    Lines names = store.readList(folder / control::kContextFile);
    for (int k : {3, 5, 7}) {
        names.push_back(support::ZeroPad(k, 3) + "_C0000001010001A.tif");
        dokarscan::test::writeFileBytes(folder / names.back(), "gap page " + std::to_string(k));
    }
    store.writeList(folder / control::kContextFile, names);
    const fs::path gaps = snapshot.path() / "gaps";
    fs::copy(folder, gaps, fs::copy_options::recursive);
    ops.renumberPages(folder);
    const Lines renumbered = store.readList(folder / control::kContextFile);
    ASSERT_NE(renumbered, names);
    fs::remove_all(folder);
    fs::rename(gaps, folder);

    fullAtEveryLevel(
        "renumbering pages", [&] { ops.renumberPages(folder); },
        [&](const std::string& where) {
            const Lines now = store.readList(folder / control::kContextFile);
            EXPECT_TRUE(now == names || now == renumbered) << where << ": " << ::testing::PrintToString(now);
        },
        [&] {
            // The room is back: the operator deletes the document's last page and scans one more.
            const Lines now = store.readList(folder / control::kContextFile);
            ops.deletePageFile(folder, now.back(), kCase1);
            scanInto(kCase1, "C0000001010001A");
        });
}

// A form identifier replaced: its pages renamed in every document, the
// document folder named after it renamed with its line.
TEST_F(CrashSafetyDiskFullTest, ReplacingAFormIdentifierOnAFullDiskIsWholeAtOnceAndNeverCarriedOutLater) {
    fullAtEveryLevel(
        "replacing a form identifier", [&] { ops.replaceFormIdInCase(kCase1, "C0000001010001A", "G0000001010001A"); },
        [&](const std::string& where) {
            const Lines docs = store.readList(root / kCase1 / control::kCaseDocNoFile);
            EXPECT_NE(support::ListContains(docs, "C0000001"), support::ListContains(docs, "G0000001")) << where;
        },
        [&] { scanInto(kCase1, "B0000001010001A"); });
}

// A case renumbered from the tree: whole under its old or its new number.
TEST_F(CrashSafetyDiskFullTest, RenumberingACaseOnAFullDiskIsWholeAtOnceAndNeverCarriedOutLater) {
    fullAtEveryLevel(
        "renumbering a case",
        [&] {
            OperatorTree tree(controlState);
            tree.select(tree.node(kCase1));
            tree.prompts.inputAnswers = {kCase3};
            tree.prompts.confirmAnswers = {Answer::Yes};
            tree.ws.menu().PM102Click();
        },
        [&](const std::string& where) {
            const Lines listed = cases();
            EXPECT_NE(support::ListContains(listed, kCase1), support::ListContains(listed, kCase3)) << where;
        },
        [&] { scanInto(support::ListContains(cases(), kCase1) ? kCase1 : kCase3, "B0000001010001A"); });
}

}  // namespace
}  // namespace dokarscan::workspace::test::crash
