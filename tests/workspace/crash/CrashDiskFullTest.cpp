#include "CrashFixture.h"
#include "control/store/PageMove.h"

// A drag onto another case on a disk that fills at every point of it: the
// move is done whole or not at all, the store is whole at once, the work of
// the session goes on, and the next start-up carries out nothing of it.
namespace dokarscan::workspace::test::crash {
namespace {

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

}  // namespace
}  // namespace dokarscan::workspace::test::crash
