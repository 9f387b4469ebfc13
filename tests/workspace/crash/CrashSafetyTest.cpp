#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "../ScanningFixture.h"
#include "BarcodeTestPages.h"
#include "FileCallCounter.h"
#include "control/CaseFileNames.h"
#include "control/CaseRemoval.h"
#include "control/CaseUploader.h"
#include "control/CaseWholeness.h"
#include "control/PageRenaming.h"
#include "control/StoreFiles.h"
#include "control/StoreRecovery.h"
#include "control/ServerSession.h"
#include "control/UploadFolder.h"
#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "services/UploadServices.h"
#include "support/ReplyMemo.h"
#include "support/StringHelpers.h"
#include "imaging/TTiffGraphic.h"
#include "platform/ui/PromptService.h"
#include "testsupport/CaseStoreFiles.h"
#include "workspace/DocTreeBuilder.h"
#include "workspace/FileImport.h"
#include "workspace/FileImportUi.h"
#include "workspace/TreeMenu.h"
#include "workspace/TreeViewHandlers.h"
#include "workspace/TreeWorkspace.h"

// Each operation runs in a child process that is killed just before its n-th
// file-changing call, for every n the operation makes (sampled when there are
// many); the store it leaves, after the next start-up's mending, must keep
// every page it listed and every case whole and listed, or gone.
namespace dokarscan::workspace::test {
namespace {

const char* const kCase1 = "2026121200000001";
const char* const kCase2 = "2026121200000002";
constexpr int kMaxPoints = 150;

class CrashSafetyTest : public ScanningFixture {
protected:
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

    void fileRun(const std::vector<Lines>& pages, ScanKind kind = ScanKind::NewCase) {
        state = ScanState{};
        state.kind = kind;
        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
        for (const Lines& codes : pages) fileOne(filing, codes);
    }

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
        for (const std::string& c : store.readList(root / control::kCaseListFile))
            for (const std::string& d : listedFolders(c))
                for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                    pages[c].insert(dokarscan::test::readFileBytes(root / c / d / p));
        return pages;
    }

    // What holds after any crash once the start-up has mended the store.
    void expectStoreWhole(const std::string& where) {
        SCOPED_TRACE(where);
        EXPECT_NO_THROW(control::StoreRecovery::run(tmp.path(), store));
        const Lines cases = store.readList(root / control::kCaseListFile);
        for (const std::string& c : cases) {
            EXPECT_EQ(control::CaseWholeness(store).fault(c), "");
            for (const std::string& d : listedFolders(c))
                for (const std::string& p : store.readList(root / c / d / control::kContextFile))
                    EXPECT_TRUE(control::isRegularNotLink(root / c / d / p)) << c << "/" << d << "/" << p;
        }
        for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
            const std::string name = e.path().filename().string();
            EXPECT_FALSE(control::StoreRecovery::isLeftoverName(name, e.is_directory())) << e.path();
            EXPECT_NE(name, control::PageRenaming::kJournalFile) << e.path();
        }
    }

    // Runs op in a child killed before each of its file-changing calls; after
    // each, the store is mended and checked, then laid back as it was.
    void crashEverywhere(const std::function<void()>& op, const std::function<void(const std::string&)>& check) {
        const fs::path saved = snapshot.path() / "store";
        fs::copy(tmp.path(), saved, fs::copy_options::recursive);
        const int total = runChild(op, -1);
        ASSERT_GT(total, 0);
        // The counting run changed the store: every crash starts from the same one.
        fs::remove_all(tmp.path());
        fs::copy(saved, tmp.path(), fs::copy_options::recursive);
        std::printf("%d file-changing calls\n", total);
        std::set<int> points;
        for (int i = 0; i < kMaxPoints; ++i) points.insert(static_cast<int>(static_cast<long long>(i) * total / kMaxPoints));
        points.insert(total - 1);
        for (int at : points) {
            const std::string where = "killed before file call " + std::to_string(at) + " of " + std::to_string(total);
            EXPECT_EQ(runChild(op, at), -1) << where;
            check(where);
            if (::testing::Test::HasFailure()) return;
            fs::remove_all(tmp.path());
            fs::copy(saved, tmp.path(), fs::copy_options::recursive);
        }
        // And once without a crash.
        EXPECT_EQ(runChild(op, -1), total);
        check("not killed");
    }

    // The number of calls a finished child counted; -1 when it was killed.
    static int runChild(const std::function<void()>& op, int crashAt) {
        int fds[2];
        if (pipe(fds) != 0) return -2;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            dokarscan::test::crash::arm(crashAt);
            try {
                op();
            } catch (const std::exception&) {
            }
            const int calls = dokarscan::test::crash::disarm();
            (void)!write(fds[1], &calls, sizeof calls);
            _exit(0);
        }
        close(fds[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        int calls = -1;
        const bool finished = read(fds[0], &calls, sizeof calls) == static_cast<ssize_t>(sizeof calls);
        close(fds[0]);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
        return finished ? calls : -3;
    }

    dokarscan::test::TempDir snapshot;
    int written = 0;
};

// Twenty pages with dividers and divided documents, into two cases.
const std::vector<Lines> kBatch = {
    {"A0000001010001A", kCase1}, {"B0000001010001A"}, {"B0000001020001A"}, {"C0000001010001A"}, {},
    {"D0000001010001A"},        {"B0000001010001A"}, {"B0000001020001A"}, {"E0000001010001A"}, {"XYZ"},
    {"A0000001010001A", kCase2}, {"C0000001010001A"}, {"C0000001020001A"}, {"B0000001010001A"}, {},
    {"D0000001010001A"},        {"E0000001010001A"}, {"B0000001010001A"}, {"C0000001010001A"}, {"G0000001010001A"},
};

TEST_F(CrashSafetyTest, FilingABatchLeavesEveryFiledPageReachable) {
    crashEverywhere([&] { fileRun(kBatch); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        // Every folder that holds listed pages is reachable from the case list.
                        const Lines cases = store.readList(root / control::kCaseListFile);
                        for (const auto& c : fs::directory_iterator(root)) {
                            if (!c.is_directory()) continue;
                            const std::string name = c.path().filename().string();
                            for (const auto& d : fs::directory_iterator(c.path())) {
                                if (!d.is_directory() || store.readList(d.path() / control::kContextFile).empty())
                                    continue;
                                EXPECT_NE(std::find(cases.begin(), cases.end(), name), cases.end()) << where;
                                const Lines folders = listedFolders(name);
                                EXPECT_NE(std::find(folders.begin(), folders.end(), d.path().filename().string()),
                                          folders.end())
                                    << where << ": " << d.path();
                            }
                        }
                        // Filing goes on after the start-up, into the same documents.
                        state = ScanState{};
                        state.kind = ScanKind::AddPages;
                        if (store.readList(root / control::kCaseListFile).empty()) return;
                        state.caseNo = store.readList(root / control::kCaseListFile).front();
                        state.caseNodeSelected = true;
                        PageFiling filing{state, store, lookup, ops, scope, filingSettings};
                        EXPECT_NO_THROW(fileOne(filing, {"C0000001010001A"})) << where;
                        EXPECT_NO_THROW(fileOne(filing, {"B0000001020001A"})) << where;
                        expectStoreWhole(where + ", then two pages more");
                    });
}

TEST_F(CrashSafetyTest, RenumberingAndMovingPagesLoseNoPage) {
    const fs::path folder = root / kCase1 / "C0000001";
    fs::create_directories(folder);
    Lines names;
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
            ops.movePage(folder, 2, 8);
            ops.movePage(folder, 9, 1);
        },
        [&](const std::string& where) {
            expectStoreWhole(where);
            EXPECT_EQ(reachablePages(), before) << where;
            EXPECT_EQ(store.readList(folder / control::kContextFile).size(), 9u) << where;
        });
}

TEST_F(CrashSafetyTest, AScannedAgainCaseIsWholeOldOrWholeNewOrGone) {
    fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"C0000001020001A"}, {"D0000001010001A"}, {}});
    fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
    const auto before = reachablePages();
    crashEverywhere([&] { fileRun({{"A0000001010001A", kCase1}, {"B0000001010001A"}, {"D0000001010001A"}}); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        const auto now = reachablePages();
                        EXPECT_EQ(now.count(kCase2) ? now.at(kCase2) : std::multiset<std::string>{},
                                  before.at(kCase2))
                            << where;
                        // The old case is whole or gone: never a part of it.
                        if (now.count(kCase1)) {
                            std::multiset<std::string> old;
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
    crashEverywhere([&] { control::CaseRemoval(store).remove(kCase1); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        const auto now = reachablePages();
                        EXPECT_EQ(now.at(kCase2), before.at(kCase2)) << where;
                        if (now.count(kCase1)) {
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
                        EXPECT_EQ(reachablePages(), before) << where;
                    });
    const Lines docs = store.readList(root / kCase1 / control::kCaseDocNoFile);
    EXPECT_NE(std::find(docs.begin(), docs.end(), "G0000001"), docs.end());
}

// The window around the tree, answering nothing.
struct QuietTreeUi : TreeUi {
    void resetForRefresh() override {}
    void clearViewers() override {}
    void setCaseHelpVisible(bool) override {}
    void applyClick(const TreeClickView&) override {}
    void showBusy(bool, const std::string&) override {}
    std::string currentPageFile() const override { return ""; }
    std::vector<std::string> markedPageFiles() const override { return {}; }
    DocChoice chooseDoc(const std::vector<std::string>&, bool) override { return {}; }
    bool inputQuery(const std::string&, const std::string&, std::string&) override { return false; }
    void log(const std::string&) override {}
};

// The operator's delete on the case node of `caseNo`, or on the root when it is empty.
void operatorDelete(control::ControlState& state, const std::string& caseNo) {
    QuietTreeUi ui;
    platform::ui::ScriptedPromptService prompts;
    TreeWorkspace ws(state, prompts, ui);
    ws.builder().RefreshCaseList();
    DocTreeNode* node = ws.tree.root();
    for (auto& n : ws.tree.root()->children)
        if (n->caseNo == caseNo) node = n.get();
    ws.tree.select(node);
    ws.handlers().TreeView1Click();
    prompts.confirmAnswers = {platform::ui::PromptService::Answer::Yes};
    ws.menu().PM101Click();
}

class CrashSafetyOperatorTest : public CrashSafetyTest {
protected:
    void SetUp() override {
        fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"B0000001010001A"}, {}, {"D0000001010001A"}});
        fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
        before = reachablePages();
    }
    // Each case still listed has all the pages it had.
    void expectListedCasesAsBefore(const std::string& where) {
        expectStoreWhole(where);
        for (const auto& [c, pages] : reachablePages()) EXPECT_EQ(pages, before.at(c)) << where << ": " << c;
    }
    Lines cases() const { return store.readList(root / control::kCaseListFile); }
    std::map<std::string, std::multiset<std::string>> before;
};

TEST_F(CrashSafetyOperatorTest, DeletingACaseFromTheTreeLeavesItWholeOrGone) {
    crashEverywhere([&] { operatorDelete(controlState, kCase1); },
                    [&](const std::string& where) { expectListedCasesAsBefore(where); });
    EXPECT_EQ(cases(), Lines{kCase2});
}

TEST_F(CrashSafetyOperatorTest, DeletingAllCasesFromTheTreeLeavesNoListedHalfCase) {
    crashEverywhere([&] { operatorDelete(controlState, ""); },
                    [&](const std::string& where) { expectListedCasesAsBefore(where); });
    EXPECT_EQ(cases(), Lines{});
}

struct QuietImportUi : FileImportUi {
    void setBusyText(const std::string&) override {}
    void clearViewers() override {}
    void addCaseNode(const std::string&) override {}
    void processEvents() override {}
    void showMessage(const std::string&) override {}
};

// A one-page TIFF file with Code 39 symbols, one under the other.
void barcodeTiff(const fs::path& file, const Lines& texts) {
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

void importFile(control::CaseParts& parts, const control::ControlState& state, const fs::path& file,
                ImportTarget target, const std::string& caseNo) {
    QuietImportUi ui;
    FileImportSettings settings;
    settings.filing = filingSettingsOf(state);
    FileImport(parts, ui, settings).importFile(file, target, caseNo, "", "");
}

// A file imported on the root whose dividing page names a listed case replaces it.
TEST_F(CrashSafetyOperatorTest, AnImportReplacingACaseLeavesTheOldOneWholeOrGone) {
    const fs::path file = snapshot.path() / "divider.tif";
    barcodeTiff(file, {"A0000001010001A", kCase1});
    crashEverywhere(
        [&] { importFile(parts, controlState, file, ImportTarget::Root, ""); },
        [&](const std::string& where) {
            expectStoreWhole(where);
            const auto now = reachablePages();
            EXPECT_EQ(now.at(kCase2), before.at(kCase2)) << where;
            if (now.count(kCase1) && now.at(kCase1).size() > 1) {
                EXPECT_EQ(now.at(kCase1), before.at(kCase1)) << where;
            }
        });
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
                        for (const auto& [c, pages] : before)
                            EXPECT_TRUE(std::includes(now[c].begin(), now[c].end(), pages.begin(), pages.end()))
                                << where << ": " << c;
                        // The import goes on after the start-up and its page is reachable.
                        importFile(parts, controlState, file, ImportTarget::Case, kCase1);
                        expectStoreWhole(where + ", then imported again");
                        EXPECT_GE(reachablePages().at(kCase1).size(), before.at(kCase1).size() + 1) << where;
                    });
}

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
    void log(const std::string&) override {}

private:
    const control::CaseStore& store_;
};

struct PassingChecks : control::CaseChecks {
    bool CheckUploadAnchors(const std::string&) override { return true; }
    bool CheckCaseBeforeUpload(const std::string&) override { return true; }
    std::string CollectAllCheckReasons() override { return ""; }
    void recordRefusal(const std::string&, const std::string&) override {}
};

// An upload sends each case to the back office on loopback, then deletes it locally.
class CrashSafetyUploadTest : public CrashSafetyTest {
protected:
    void SetUp() override {
        fileRun({{"A0000001010001A", kCase1}, {"C0000001010001A"}, {"B0000001010001A"}, {}, {"D0000001010001A"}});
        fileRun({{"A0000001010001A", kCase2}, {"E0000001010001A"}});
        before = reachablePages();
        fakeserver::ServiceRegistry::installAll(server, {});
        // Every send is taken as new, so a case sent before a crash can be sent again.
        server.handle("GET", "/service/dokarc/DOKARC05/isnew", [](auto&) { return fakeserver::Reply::text("0\r\n0\r\n"); });
        server.start();
        session.url = server.baseUrl() + "/";
        session.workNo = "W1";
        session.client.socketTimeout = std::chrono::milliseconds(5000);
        props.mode = "NSCAN";
        props.workNo = props.userUnit = "W1";
        props.data = "data";
        props.verify = "verify";
    }

    control::CaseUploader::RunResult upload() {
        support::ReplyMemo ftpLog;
        StoreUploadUi ui(store);
        platform::ui::ScriptedPromptService prompts;
        PassingChecks checks;
        control::UploadEnvironment env{session, props, controlState.params, tables, store, lookup, customDocs,
                                       parts.useCase, ops, lastInitFormIds, ftpLog, true};
        const auto result = control::CaseUploader(env, ui, prompts, checks).TransBtnClick();
        messages = prompts.messages;
        return result;
    }

    // Every case the back office holds has all the pages it had when the upload began.
    void expectNoPartialCaseReceived(const std::string& where) {
        for (const auto& got : fakeserver::UploadBackOffice::of(server).received()) {
            const fs::path file = snapshot.path() / "received.zip";
            dokarscan::test::writeFileBytes(file, got.archive);
            const Lines entries = control::UploadFolder::archiveEntryNames(file);
            const auto pages = std::count_if(entries.begin(), entries.end(), [](const std::string& e) {
                return e.size() > 4 && e.compare(e.size() - 4, 4, ".tif") == 0;
            });
            EXPECT_EQ(static_cast<size_t>(pages), before.at(got.caseNo).size()) << where << ": " << got.caseNo;
        }
    }

    fakeserver::FakeServer server;
    control::ServerSession session;
    control::ControlProperties& props = controlState.props;
    Lines lastInitFormIds;
    Lines messages;  // what the last upload told the operator
    std::map<std::string, std::multiset<std::string>> before;
};

TEST_F(CrashSafetyUploadTest, AnUploadWithTheLocalDeletionLeavesEachCaseWholeOrGoneAndTheNextSendsItWhole) {
    crashEverywhere([&] { upload(); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        for (const auto& [c, pages] : reachablePages()) EXPECT_EQ(pages, before.at(c)) << where;
                        expectNoPartialCaseReceived(where);
                        // The next upload sends what is left, whole, and empties the store.
                        if (store.readList(root / control::kCaseListFile).empty()) return;
                        const auto next = upload();
                        EXPECT_TRUE(next.finished) << where << ": " << ::testing::PrintToString(messages);
                        EXPECT_TRUE(store.readList(root / control::kCaseListFile).empty()) << where;
                        expectNoPartialCaseReceived(where);
                    });
    EXPECT_GE(fakeserver::UploadBackOffice::of(server).received().size(), 2u);
}

}  // namespace
}  // namespace dokarscan::workspace::test
