/*
 * Crash-tests tree deletes of documents, copy folders and thumbnails, attachment removal, a root
 * import opening a new case, the settings install and the writing of check results. The deletion
 * tests put in mayGo the page contents that may vanish, and expectAtMostLost allows only those to
 * go. CrashSafetySettingsTest serves two versions of twelve form files from the download back
 * office and checks that the folder holds one version together with its matching stamp. The
 * check-result test reads the INI file back and checks its count against its records.
 */
#include "CrashFixture.h"
#include "control/startup/SettingsArchives.h"
#include "services/DownloadServices.h"
#include "support/IniFile.h"
#include "support/TimeHelpers.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/import/Attachments.h"
#include "workspace/pages/PageCommands.h"

namespace dokarscan::workspace::test::crash {
namespace {

// The tree's delete on a first copy keeps its folder and list line and takes
// the pages the server lacks; on a further copy ("(n)") the folder goes too.
TEST_F(CrashSafetyOperatorTest, DeletingADocumentFromTheTreeLeavesNoListLineWithoutItsFile) {
    // Only the pages of document C0000001 in kCase1 may be lost at any crash point.
    const auto mayGo = pagesOf(kCase1, {"C0000001"});
    crashEverywhere([&] { operatorDelete(controlState, kCase1, "C0000001"); },
                    [&](const std::string& where) { expectAtMostLost(where, mayGo); });
    const Lines docs = store.readList(root / kCase1 / control::kCaseDocNoFile);
    // Once finished, the case's document list no longer names C0000001.
    EXPECT_FALSE(support::ListContains(docs, "C0000001"));
}

TEST_F(CrashSafetyOperatorTest, DeletingACopyFolderFromTheTreeLeavesNoListLineWithoutItsFolder) {
    const std::string copy = "B0000001(1)";
    // The ASSERT stops the test early if kCase1 does not already list the copy B0000001(1).
    ASSERT_TRUE(support::ListContains(store.readList(root / kCase1 / control::kCaseDocNoFile), copy));
    allowedAside = Aside::Folders;  // a folder cut short in its deletion goes aside whole
    const auto mayGo = pagesOf(kCase1, {copy});
    crashEverywhere([&] { operatorDelete(controlState, kCase1, copy); },
                    [&](const std::string& where) { expectAtMostLost(where, mayGo); });
    // The finished delete removes the copy's folder from disk.
    EXPECT_FALSE(fs::exists(root / kCase1 / copy));
}

// Marked thumbnails of two documents deleted, then both folders renumbered.
TEST_F(CrashSafetyOperatorTest, DeletingThumbnailsLeavesNoListLineWithoutItsFile) {
    // Three pages of C and two of D; the first of each goes.
    state = ScanState{};
    state.kind = ScanKind::AddPages;
    state.caseNo = kCase1;
    PageFiling filing{state, store, lookup, ops, scope, filingSettings};
    for (const char* code : {"C0000001010001A", "D0000001010001A", "C0000001010001A"}) fileOne(filing, {code});
    before = reachablePages();
    const fs::path c = root / kCase1 / "C0000001", d = root / kCase1 / "D0000001";
    // The first listed page of each folder is marked, and mayGo holds their contents because pages
    // are compared by content.
    const Lines marked = {(c / store.readList(c / control::kContextFile).front()).string(),
                          (d / store.readList(d / control::kContextFile).front()).string()};
    const std::multiset<std::string> mayGo = {dokarscan::test::readFileBytes(marked[0]),
                                              dokarscan::test::readFileBytes(marked[1])};
    crashEverywhere(
        [&] {
            QuietTreeUi ui;
            platform::ui::ScriptedPromptService prompts;
            TreeWorkspace ws(controlState, prompts, ui);
            // The case list is loaded into the tree, and the kCase1 node is selected and clicked
            // before the delete runs.
            ws.builder().RefreshCaseList();
            for (auto& n : ws.tree.root()->children)
                if (n->caseNo == kCase1) ws.tree.select(n.get());
            ws.handlers().TreeView1Click();
            // The Yes is queued before deleteMarkedPages runs.
            prompts.confirmAnswers = {platform::ui::PromptService::Answer::Yes};
            PageCommands(ws.ports()).deleteMarkedPages(marked);
        },
        [&](const std::string& where) { expectAtMostLost(where, mayGo); });
    // Exactly the two marked pages are gone from kCase1.
    EXPECT_EQ(reachablePages().at(kCase1).size(), before.at(kCase1).size() - 2);
}

TEST_F(CrashSafetyOperatorTest, RemovingAttachmentsLeavesNoListLineWithoutItsFile) {
    platform::ui::ScriptedPromptService prompts;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) {
        // Each attachment's content holds its name, and editAttContext lists it in kCase1's
        // attachment list.
        dokarscan::test::writeFileBytes(root / kCase1 / name, std::string("%PDF ") + name);
        store.editAttContext('A', 0, name, kCase1);
    }
    crashEverywhere(
        [&] {
            platform::ui::ScriptedPromptService quiet;
            // a.pdf and c.pdf go, while b.pdf, which lies between them, must stay listed at every
            // crash point.
            Attachments(store, quiet).remove(kCase1, {"a.pdf", "c.pdf"});
        },
        [&](const std::string& where) {
            expectListedCasesAsBefore(where);
            EXPECT_TRUE(support::ListContains(store.readList(root / kCase1 / control::kAttContextFile), "b.pdf"))
                << where;
        });
    EXPECT_EQ(store.readList(root / kCase1 / control::kAttContextFile), Lines{"b.pdf"});
}

// A file imported on the root opens a case the store has not got.
TEST_F(CrashSafetyOperatorTest, AnImportOnTheRootListsTheCaseBeforeItsPage) {
    const fs::path file = snapshot.path() / "new-case.tif";
    // kCase3 is not in the store, so this divider opens a new case.
    barcodeTiff(file, {"A0000001010001A", kCase3});
    crashEverywhere([&] { importFile(parts, controlState, file, ImportTarget::Root, ""); },
                    [&](const std::string& where) {
                        expectStoreWhole(where);
                        auto now = reachablePages();
                        // Existing cases must stay exactly as before; operator[] gives an empty
                        // set for any missing case, so a lost case fails here.
                        for (const auto& [c, pages] : before) EXPECT_EQ(now[c], pages) << where << ": " << c;
                        // kCase3 may be absent, listed with no pages, or holding its one page, but
                        // never more.
                        EXPECT_LE(now[kCase3].size(), 1u) << where;
                    });
    EXPECT_EQ(reachablePages()[kCase3].size(), 1u) << ::testing::PrintToString(cases());
}

// The settings install swaps in a whole new set: never some files old and some new.
class CrashSafetySettingsTest : public CrashSafetyTest {
protected:
    static std::string archive(const std::string& version) {
        std::vector<fakeserver::DownloadBackOffice::Entry> files;
        for (int i = 1; i <= 12; ++i)
            files.push_back({(i > 6 ? "forms/" : "") + std::to_string(10000000 + i) + "011112A.xml",
                             "<form v='" + version + "'/>"});
        return fakeserver::DownloadBackOffice::zip(files);
    }
    bool download() {
        // A ServerClock over the system clock and a steady clock fixed at its epoch, set to stamp,
        // so the stamp file records the stamp the test chose.
        session.clock =
            control::ServerClock(support::Clock::system(), [] { return std::chrono::steady_clock::time_point{}; });
        session.clock.set(stamp);
        return control::SettingsArchives(session).DownloadOmrSettings(folder);
    }
    // The versions the twelve files hold.
    std::set<std::string> versions() const {
        std::set<std::string> out;
        // Collects distinct file contents, so a mix of old and new files gives a set of two.
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.path().extension() == ".xml") out.insert(dokarscan::test::readFileBytes(e.path()));
        return out;
    }
    int xmlCount() const {
        int n = 0;
        for (const auto& e : fs::recursive_directory_iterator(folder)) n += e.path().extension() == ".xml";
        return n;
    }
    fs::path folder = tmp.path() / "OMRSITE";
    std::string stamp = "20240102100130";
};

TEST_F(CrashSafetySettingsTest, ASettingsInstallIsAllOldOrAllNew) {
    fs::create_directories(folder);
    auto& office = fakeserver::DownloadBackOffice::of(backOffice.config());
    office.putSettings("3", archive("1"), "20240101120000");
    startServer();
    // The first install, under stamp 20240102100130, lays down version 1 before any crash.
    ASSERT_TRUE(download()) << session.lastError;
    office.putSettings("3", archive("2"), "20240102110000");
    backOffice.stop();
    startServer();
    // The second install runs under a later stamp, so the stamp file shows which set is in place.
    stamp = "20240102120000";
    crashEverywhere(
        [&] { download(); },
        [&](const std::string& where) {
            expectStoreWhole(where);
            EXPECT_EQ(xmlCount(), 12) << where;
            const auto v = versions();
            EXPECT_EQ(v.size(), 1u) << where << ": " << ::testing::PrintToString(v);
            const std::string stampNow = dokarscan::test::readFileBytes(folder / control::SettingsArchives::kStampFile);
            // If version 2 is present the file must hold the new stamp, otherwise the stamp of the
            // first install; either way it ends in CRLF.
            EXPECT_EQ(stampNow, v.count("<form v='2'/>") ? "20240102120000\r\n" : "20240102100130\r\n") << where;
        },
        false);
    // The finished install leaves only version 2.
    EXPECT_EQ(versions(), std::set<std::string>{"<form v='2'/>"});
}

// Each check record is written whole, with its count, or not at all.
TEST_F(CrashSafetyOperatorTest, WritingCheckResultsLeavesNoRecordWithoutItsReason) {
    const fs::path caseFolder = root / kCase1;
    // The first record is written before the crashes, so Count is at least 1 at every point.
    CheckResultFiles::AddCheckResult(caseFolder, {"first reason", "f1", "1@2", "", "", "ANCHOR", "", false, true},
                                     true);
    crashEverywhere(
        [&] {
            for (const char* reason : {"second reason", "third reason"})
                CheckResultFiles::AddCheckResult(caseFolder,
                                                 {reason, "f", "1@2", "r", "3@4", "NONE", "FRAME", false, false}, true);
        },
        [&](const std::string& where) {
            expectListedCasesAsBefore(where);
            const support::IniFile ini(CheckResultFiles::folderOf(caseFolder) / control::kCheckErrFile);
            const long long count = ini.readInteger("OMRCount", "Count", 0);
            EXPECT_GE(count, 1) << where;
            // Each section except OMRCount is a record numbered no higher than Count, with all
            // nine keys and a non-empty Reason; stoll throws on a section name that is not a
            // number.
            for (const std::string& section : ini.readSections()) {
                if (section == "OMRCount") continue;
                EXPECT_LE(std::stoll(section), count) << where << ": a record beyond the count";
                EXPECT_EQ(ini.readSection(section).size(), 9u) << where << ": record " << section;
                EXPECT_FALSE(ini.readString(section, "Reason", "").empty()) << where << ": record " << section;
            }
            const auto records = CheckResultFiles::records(caseFolder);
            // records() must return as many records as Count states.
            EXPECT_EQ(records.size(), static_cast<size_t>(count)) << where;
        },
        false);
}

}  // namespace
}  // namespace dokarscan::workspace::test::crash
