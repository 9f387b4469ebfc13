#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "BackOfficeProcess.h"
#include "BarcodeTestPages.h"
#include "ChildProcess.h"
#include "FileCallCounter.h"
#include "control/server/ServerSession.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseWholeness.h"
#include "control/store/PageRenaming.h"
#include "control/store/PendingPageNames.h"
#include "control/store/StoreFiles.h"
#include "control/store/StoreRecovery.h"
#include "control/store/UnlistedPages.h"
#include "control/transfer/CaseUploader.h"
#include "control/transfer/UploadFolder.h"
#include "imaging/TTiffGraphic.h"
#include "platform/ui/PromptService.h"
#include "services/UploadServices.h"
#include "support/ReplyMemo.h"
#include "support/StringHelpers.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/Patience.h"
#include "workspace/ScanningFixture.h"
#include "workspace/import/FileImport.h"
#include "workspace/import/FileImportUi.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

// Each operation runs in a child process that is killed just before its n-th
// file-changing call, for every n the operation makes (sampled when there are
// many); the store it leaves, after the next start-up's mending, must keep
// every page it listed and every case whole and listed, or gone; no list may
// name a missing file or folder, no page may lie outside every list unless
// the mending moved it aside and said so, and the next tree load, filing and
// upload must go through.
namespace dokarscan::workspace::test::crash {

inline const char* const kCase1 = "2026121200000001";
inline const char* const kCase2 = "2026121200000002";
inline const char* const kCase3 = "2026121200000003";
inline constexpr int kMaxPoints = 150;

// What the mending may move aside after a crash of the operation under test.
enum class Aside {
    Nothing,  // the operation leaves nothing unlisted at any point
    Pages,    // single page files (a page written or deleted at the kill)
    Folders,  // also whole document folders (a folder being deleted)
};

// The window around the tree; it answers nothing and keeps the log.
struct QuietTreeUi : TreeUi {
    void resetForRefresh() override {}
    void clearViewers() override {}
    void setCaseHelpVisible(bool) override {}
    void applyClick(const TreeClickView&) override {}
    void showBusy(bool, const std::string&) override {}
    std::string currentPageFile() const override { return ""; }
    std::vector<std::string> markedPageFiles() const override { return marked; }
    DocChoice chooseDoc(const std::vector<std::string>&, bool) override { return choice; }
    bool inputQuery(const std::string&, const std::string&, std::string& text) override {
        if (!input) return false;
        text = *input;
        return true;
    }
    void log(const support::LogText& line) override { lines.push_back(line.text()); }
    std::vector<std::string> lines;
    std::vector<std::string> marked;   // the marked thumbnails' pages
    DocChoice choice;                  // what the document-choice dialog answers
    std::optional<std::string> input;  // what the input query answers; none: cancelled
};

// The tree as the operator finds it after a start-up.
struct OperatorTree {
    explicit OperatorTree(control::ControlState& state) : ws(state, prompts, ui) { ws.builder().RefreshCaseList(); }
    // The node of a case, of a document of it, or of a form of that document.
    DocTreeNode* node(const std::string& caseNo, const std::string& docDir = "", const std::string& formCode = "") {
        for (auto& c : ws.tree.root()->children) {
            if (c->caseNo != caseNo) continue;
            if (docDir.empty()) return c.get();
            for (auto& d : c->children) {
                if (d->docDir != docDir) continue;
                if (formCode.empty()) return d.get();
                for (auto& f : d->children)
                    if (f->formCode == formCode) return f.get();
            }
        }
        return nullptr;
    }
    void select(DocTreeNode* n) {
        ws.tree.select(n);
        ws.handlers().TreeView1Click();
    }
    QuietTreeUi ui;
    platform::ui::ScriptedPromptService prompts;
    TreeWorkspace ws;
};

struct QuietImportUi : FileImportUi {
    void setBusyText(const std::string&) override {}
    void clearViewers() override {}
    void addCaseNode(const std::string&) override {}
    void processEvents() override {}
    void showMessage(const std::string&) override {}
};

// The transfer's window drawn from the case list; it answers nothing.
class StoreUploadUi : public control::UploadUi {
public:
    explicit StoreUploadUi(const control::CaseStore& store) : store_(store) {}
    void prepareForTransfer() override {}
    bool hasNoUnassignedCase() const override { return true; }
    bool hasNoUnclassifiedDoc() const override { return true; }
    std::vector<CaseNode> caseNodes() const override {
        std::vector<CaseNode> nodes;
        for (const std::string& c : store_.readList(store_.caseListFile())) nodes.push_back({c + "-0"});
        return nodes;
    }
    void showBusy(bool, const std::string&) override {}
    void refreshCaseList() override {}
    void fireClosePage() override {}
    void log(const support::LogText& line) override { lines.push_back(line.text()); }
    std::vector<std::string> lines;

private:
    const control::CaseStore& store_;
};

struct PassingChecks : control::CaseChecks {
    bool CheckUploadAnchors(const std::string&) override { return true; }
    bool CheckCaseBeforeUpload(const std::string&) override { return true; }
    std::vector<std::string> CollectAllCheckReasons() override { return {}; }
    void recordRefusal(const std::string&, const std::string&) override {}
};

// A one-page TIFF file with Code 39 symbols, one under the other.
inline void barcodeTiff(const fs::path& file, const Lines& texts) {
    imaging::Page page(760, 200 + 150 * static_cast<int>(texts.size()), imaging::PixelFormat::Bw1, 200, 200);
    int y = 60;
    for (const std::string& text : texts) {
        dokarscan::test::paintSymbol(page, dokarscan::test::code39Modules(text), 40, y, 1, 80);
        y += 150;
    }
    imaging::TTiffGraphic tiff;
    tiff.Assign(page);
    tiff.SaveToFile(file);
}

inline void importFile(control::CaseParts& parts, const control::ControlState& state, const fs::path& file,
                       ImportTarget target, const std::string& caseNo) {
    QuietImportUi ui;
    FileImportSettings settings;
    settings.filing = filingSettingsOf(state);
    FileImport(parts, ui, settings).importFile(file, target, caseNo, "", "");
}

// The operator's delete on a node: the root (empty caseNo), a case, or a
// document of a case, confirmed.
inline void operatorDelete(control::ControlState& state, const std::string& caseNo, const std::string& docDir = "") {
    QuietTreeUi ui;
    platform::ui::ScriptedPromptService prompts;
    TreeWorkspace ws(state, prompts, ui);
    ws.builder().RefreshCaseList();
    DocTreeNode* node = ws.tree.root();
    for (auto& c : ws.tree.root()->children) {
        if (c->caseNo != caseNo) continue;
        node = c.get();
        for (auto& d : c->children)
            if (!docDir.empty() && d->docDir == docDir) node = d.get();
    }
    ws.tree.select(node);
    ws.handlers().TreeView1Click();
    prompts.confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    ws.menu().PM101Click();
}

class CrashSafetyTest : public ScanningFixture {
protected:
    void SetUp() override {
        props.workNo = props.userUnit = "W1";
        props.data = "data";
        props.verify = "verify";
    }

    void fileOne(PageFiling& filing, const Lines& codes) {
        state.barcodeInfo = barcodes(codes);
        std::vector<ScanAction> actions;
        filing.PrepareScannedPageTarget(actions);
        if (state.targetPath.empty()) return;
        const std::string tag = state.caseNo + "/" + state.docDir + "/" + std::to_string(++written);
        dokarscan::test::writeFileBytes(state.targetPath, tag);
        filing.commitPage();
        ++state.pageCount;
    }

    // Two cases filed by a scan: the first with a divider, two documents, a divided
    // document's copy folder, an unclassified page and a fourth document.
    void fileTwoCases() {
        fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"B0000001010001A"}, {}, {"D0000001010001A"}});
        fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
    }
    void fileRun(const std::vector<Lines>& pages, ScanKind kind = ScanKind::NewCase) {
        state = ScanState{};
        state.kind = kind;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        for (const Lines& codes : pages) fileOne(filing, codes);
    }

    Lines cases() const { return store.readList(root / control::kCaseListFile); }

    // The listed folders of a case: its document list and the unclassified folders.
    Lines listedFolders(const std::string& c) const {
        Lines folders = store.readList(root / c / control::kCaseDocNoFile);
        for (const char* attach : {"Attach", "S_Attach"})
            if (fs::is_directory(root / c / attach)) folders.push_back(attach);
        return folders;
    }

    // Page contents reachable from the case list, by case.
    std::map<std::string, std::multiset<std::string>> reachablePages() const {
        std::map<std::string, std::multiset<std::string>> pages;
        for (const std::string& c : cases())
            for (const std::string& d : listedFolders(c))
                for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                    pages[c].insert(dokarscan::test::readFileBytes(root / c / d / p));
        return pages;
    }

    // Page and pending files lying in the case folders that no list reaches.
    Lines unlistedPageFiles() const {
        Lines out;
        const Lines listedCases = cases();
        for (const auto& c : fs::directory_iterator(root)) {
            const std::string caseNo = c.path().filename().string();
            if (!c.is_directory() || caseNo.front() == '.' || caseNo == control::UnlistedPages::kFolderName) continue;
            const bool listed = support::ListContains(listedCases, caseNo);
            const Lines folders = listed ? listedFolders(caseNo) : Lines{};
            for (const auto& d : fs::directory_iterator(c.path())) {
                const std::string docDir = d.path().filename().string();
                if (!d.is_directory() || docDir == control::UploadFolder::kFolderName || docDir == "Download") continue;
                const Lines pages =
                    support::ListContains(folders, docDir) ? store.readList(d.path() / control::kContextFile) : Lines{};
                for (const auto& f : fs::directory_iterator(d.path())) {
                    const std::string name = f.path().filename().string();
                    const bool pageLike = control::UnlistedPages::isPageName(name) || control::isPendingPageName(name);
                    if (pageLike && !support::ListContains(pages, name)) out.push_back(f.path().string());
                }
            }
        }
        return out;
    }

    // What holds after any crash once the start-up has mended the store.
    void expectStoreWhole(const std::string& where) {
        SCOPED_TRACE(where);
        fs::create_directories(root);  // as the start-up makes it before the mending
        control::StoreRecovery::Report report;
        EXPECT_NO_THROW(report = control::StoreRecovery::run(tmp.path(), store));
        mended.insert(mended.end(), report.pagesMended.begin(), report.pagesMended.end());
        // Taking a folderless case or document off its list mends earlier versions' damage, never this one's.
        EXPECT_EQ(report.unlisted, Lines{});
        // Right after the mending, before any further work: no page in two places.
        if (wholeChecks++ == 0) expectNoPageTwice();
        for (const std::string& c : cases()) {
            EXPECT_EQ(control::CaseWholeness(store).fault(c), "");
            // No list line names a missing file or folder.
            for (const std::string& d : store.readList(root / c / control::kCaseDocNoFile))
                EXPECT_TRUE(control::isDirectoryNotLink(root / c / d)) << c << "/" << d;
            for (const std::string& d : listedFolders(c))
                for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                    EXPECT_TRUE(control::isRegularNotLink(root / c / d / p)) << c << "/" << d << "/" << p;
            for (const std::string& a : store.readList(root / c / control::kAttContextFile))
                EXPECT_TRUE(control::isRegularNotLink(root / c / a)) << c << "/" << a;
        }
        // No page outside every list, unless moved aside and told.
        EXPECT_EQ(unlistedPageFiles(), Lines{});
        const fs::path aside = root / control::UnlistedPages::kFolderName;
        if (fs::exists(aside)) {
            for (const auto& e : fs::recursive_directory_iterator(aside)) {
                if (!e.is_regular_file()) continue;
                const bool told = std::any_of(mended.begin(), mended.end(), [&](const std::string& line) {
                    for (fs::path p = e.path(); p != aside && p.has_relative_path(); p = p.parent_path())
                        if (line.find(std::string("\"").append(p.string()).append("\"")) != std::string::npos)
                            return true;
                    return false;
                });
                EXPECT_TRUE(told) << e.path() << " moved aside without a word";
            }
        }
        for (const std::string& line : mended) {
            if (allowedAside == Aside::Nothing) ADD_FAILURE() << "moved aside: " << line;
            if (allowedAside == Aside::Pages &&
                (line.rfind("case folder", 0) == 0 || line.rfind("document folder", 0) == 0))
                ADD_FAILURE() << "a whole folder moved aside: " << line;
            if (allowedAside == Aside::Folders && line.rfind("case folder", 0) == 0)
                ADD_FAILURE() << "a whole case moved aside: " << line;
        }
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(control::StoreRecovery::isLeftoverName(name, e.is_directory())) << e.path();
            EXPECT_NE(name, control::PageRenaming::kJournalFile) << e.path();
        }
    }

    // Every page content reachable from the lists, over all cases.
    std::multiset<std::string> allReachablePages() const {
        std::multiset<std::string> all;
        for (const auto& [c, pages] : reachablePages()) all.insert(pages.begin(), pages.end());
        return all;
    }

    // No page is listed more often than it was before the operation.
    void expectNoPageTwice() {
        const std::multiset<std::string> all = allReachablePages();
        bool twice = false;
        for (auto it = all.begin(); it != all.end(); it = all.upper_bound(*it)) {
            if (all.count(*it) <= std::max<std::size_t>(1, pagesAtStart.count(*it))) continue;
            ADD_FAILURE() << "the page \"" << *it << "\" is listed " << all.count(*it) << " times";
            twice = true;
        }
        if (twice) ++duplicatedPoints;
    }

    // After the mending the work goes on: the tree loads every listed case and
    // document without a complaint, a page is filed, and the upload sends
    // every case that has a page and keeps only those that have none.
    void expectNextWorkSucceeds(const std::string& where) {
        SCOPED_TRACE(where + ", then the next work");
        {
            QuietTreeUi ui;
            platform::ui::ScriptedPromptService prompts;
            TreeWorkspace ws(controlState, prompts, ui);
            EXPECT_NO_THROW(ws.builder().RefreshCaseList());
            for (const std::string& line : ui.lines)
                EXPECT_TRUE(line.find("not renumbered") == std::string::npos &&
                            line.find("not shown") == std::string::npos)
                    << line;
            for (const std::string& c : cases()) {
                const DocTreeNode* caseNode = nullptr;
                for (auto& n : ws.tree.root()->children)
                    if (n->caseNo == c) caseNode = n.get();
                ASSERT_NE(caseNode, nullptr) << c;
                for (const std::string& d : store.readList(root / c / control::kCaseDocNoFile))
                    EXPECT_TRUE(std::any_of(caseNode->children.begin(), caseNode->children.end(),
                                            [&](const auto& n) { return n->docDir == d; }))
                        << c << "/" << d << " has no node";
            }
        }
        if (cases().empty()) return;
        state = ScanState{};
        state.kind = ScanKind::AddPages;
        state.caseNo = cases().front();
        state.caseNodeSelected = true;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        EXPECT_NO_THROW(fileOne(filing, {"C0000001010001A"}));
        EXPECT_TRUE(control::isRegularNotLink(state.targetPath)) << state.targetPath;
        // A case listed before its first page (the kill came between) is kept, never sent.
        Lines empty;
        const auto pages = reachablePages();
        for (const std::string& c : cases())
            if (!pages.count(c)) empty.push_back(c);
        const auto result = upload();
        expectNoEmptyCaseReceived();
        EXPECT_TRUE(result.finished) << ::testing::PrintToString(messages);
        // A case a kill left listed without a page is never sent: it stays, named.
        EXPECT_EQ(cases(), result.withoutPages);
        EXPECT_EQ(cases(), empty);
    }

    void startServer() {
        if (backOffice.running()) return;
        backOffice.start();
        session.url = backOffice.baseUrl() + "/";
        session.workNo = "W1";
        session.client.socketTimeout = dokarscan::test::kPatience;
    }

    control::CaseUploader::RunResult upload() {
        startServer();
        support::ReplyMemo ftpLog;
        StoreUploadUi ui(store);
        platform::ui::ScriptedPromptService prompts;
        PassingChecks checks;
        control::UploadEnvironment env{session,       props, controlState.params, tables, store, lookup, customDocs,
                                       parts.useCase, ops,   lastInitFormIds,     ftpLog, true};
        const auto result = control::CaseUploader(env, ui, prompts, checks).TransBtnClick();
        messages = prompts.messages;
        uploadLog = ui.lines;
        return result;
    }

    // Every case the back office received since the last look holds a page.
    void expectNoEmptyCaseReceived() {
        for (const auto& got : backOffice.received(emptyChecked)) {
            ++emptyChecked;
            const fs::path file = snapshot.path() / "received-pages.zip";
            dokarscan::test::writeFileBytes(file, got.archive);
            const Lines entries = control::UploadFolder::archiveEntryNames(file);
            const bool hasPage = std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
                return e.size() > 4 &&
                       (e.compare(e.size() - 4, 4, ".tif") == 0 || e.compare(e.size() - 4, 4, ".jpg") == 0);
            });
            if (hasPage) continue;
            ++emptyCasesSent;
            ADD_FAILURE() << "the case " << got.caseNo << " was sent without pages";
        }
    }

    // Runs op in a child killed before each of its file-changing calls; after
    // each, the store is mended and checked, the next work is tried, and the
    // store is laid back as it was. Prints the points tried and the points
    // that left the store inconsistent.
    void crashEverywhere(const std::function<void()>& op, const std::function<void(const std::string&)>& check,
                         bool nextWork = true) {
        const fs::path saved = snapshot.path() / "store";
        fs::copy(tmp.path(), saved, fs::copy_options::recursive);
        const int total = runChild(op, -1);
        ASSERT_GT(total, 0);
        // The counting run changed the store: every crash starts from the same one.
        auto restore = [&] {
            fs::remove_all(tmp.path());
            fs::copy(saved, tmp.path(), fs::copy_options::recursive);
            mended.clear();
            wholeChecks = 0;
        };
        restore();
        pagesAtStart = allReachablePages();
        duplicatedPoints = lostPoints = emptyCasesSent = 0;
        std::set<int> points;
        for (int i = 0; i < kMaxPoints; ++i)
            points.insert(static_cast<int>(static_cast<long long>(i) * total / kMaxPoints));
        points.insert(total - 1);
        int tried = 0, inconsistent = 0;
        for (int at : points) {
            const std::string where = "killed before file call " + std::to_string(at) + " of " + std::to_string(total);
            const int failuresBefore = failureCount();
            ++tried;
            EXPECT_EQ(runChild(op, at), -1) << where;
            check(where);
            if (nextWork && failureCount() == failuresBefore) expectNextWorkSucceeds(where);
            if (failureCount() != failuresBefore && ++inconsistent >= 5) break;  // enough to see the fault
            restore();
        }
        std::printf(
            "crash points: %d file-changing calls, %d points tried, %d left the store inconsistent, %d a page in two "
            "places, %d lost a page, %d cases sent without pages\n",
            total, tried, inconsistent, duplicatedPoints, lostPoints, emptyCasesSent);
        if (inconsistent > 0) return;
        restore();
        // And once without a crash.
        EXPECT_EQ(runChild(op, -1), total);
        check("not killed");
    }

    static int failureCount() {
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int n = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            if (result->GetTestPartResult(i).failed()) ++n;
        return n;
    }

    // The number of calls a finished child counted; -1 when it was killed.
    static int runChild(const std::function<void()>& op, int crashAt) {
        using namespace dokarscan::test::crash;
        if (threadCount() != 1) {
            ADD_FAILURE() << "the test process runs " << threadCount() << " threads; it forks only with one";
            return -5;
        }
        Child child;
        try {
            child = forkChild([&](int reportFd) {
                arm(crashAt);
                try {
                    op();
                } catch (const std::exception&) {
                }
                const int calls = disarm();
                (void)!write(reportFd, &calls, sizeof calls);
            });
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what() << " (killed before file call " << crashAt << ")";
            return -6;
        }
        // A hang fails the point instead of the whole run.
        int status = 0;
        if (!waitForChild(child.pid, status, std::chrono::minutes(5))) {
            close(child.report);
            ADD_FAILURE() << "the child stopped answering (killed before file call " << crashAt << ")\n"
                          << whereItWaits(child.pid);
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            return -4;
        }
        int calls = -1;
        const bool finished = readReport(child, calls);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
        return finished ? calls : -3;
    }

    dokarscan::test::TempDir snapshot;
    int written = 0;
    Aside allowedAside = Aside::Pages;
    std::vector<std::string> mended;  // what the mending said since the last crash point
    int wholeChecks = 0;              // store checks since the last crash point
    std::multiset<std::string> pagesAtStart;
    int duplicatedPoints = 0;  // crash points that left a page listed twice
    int lostPoints = 0;        // crash points after which a page that must stay was gone (checks that count it)
    int emptyCasesSent = 0;    // cases the back office received without a page
    std::size_t emptyChecked = 0;

    BackOfficeProcess backOffice;
    control::ServerSession session;
    control::ControlProperties& props = controlState.props;
    Lines lastInitFormIds;
    Lines messages;   // what the last upload told the operator
    Lines uploadLog;  // what the last upload logged
};

// Two cases filed by a scan: the first with a divider, two documents, a
// divided document's copy folder, an unclassified page and a fourth document.
class CrashSafetyOperatorTest : public CrashSafetyTest {
protected:
    void SetUp() override {
        CrashSafetyTest::SetUp();
        fileTwoCases();
        before = reachablePages();
    }
    // Each case still listed has all the pages it had.
    void expectListedCasesAsBefore(const std::string& where) {
        expectStoreWhole(where);
        for (const auto& [c, pages] : reachablePages()) EXPECT_EQ(pages, before.at(c)) << where << ": " << c;
    }
    // The contents of the pages of some documents of a case.
    std::multiset<std::string> pagesOf(const std::string& c, const Lines& docDirs) const {
        std::multiset<std::string> out;
        for (const std::string& d : docDirs)
            for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                out.insert(dokarscan::test::readFileBytes(root / c / d / p));
        return out;
    }
    // Each case kept its pages but those of `mayGo` (pages of kCase1).
    void expectAtMostLost(const std::string& where, const std::multiset<std::string>& mayGo) {
        expectStoreWhole(where);
        auto now = reachablePages();
        for (const auto& [c, pages] : before) {
            EXPECT_TRUE(std::includes(pages.begin(), pages.end(), now[c].begin(), now[c].end())) << where << ": " << c;
            for (const std::string& p : pages)
                if (!now[c].count(p)) {
                    EXPECT_TRUE(c == kCase1 && mayGo.count(p)) << where << ": lost " << p;
                }
        }
    }
    std::map<std::string, std::multiset<std::string>> before;
};

}  // namespace dokarscan::workspace::test::crash
