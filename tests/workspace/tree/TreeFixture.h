/*
 * Provides a gtest fixture that builds a case store in a temporary data folder, loads server
 * tables describing plain, divided and warehouse documents, and creates a TreeWorkspace over them
 * with scripted prompts and a recording UI. RecordingTreeUi stands in for the window: it appends
 * each request it gets to lists the tests read back, and it answers the document chooser and input
 * box from fields a test fills beforehand. A test first writes cases and documents with addCase
 * and makeDoc, then calls refresh so the tree is rebuilt from disk. It then finds nodes with
 * caseNode, docNode or formNode and drives them through click, which the workspace's menu actions
 * need because they act on the current selection.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/properties/ControlState.h"
#include "control/server/ServerTables.h"
#include "control/store/FileDigest.h"
#include "control/store/ListFile.h"
#include "platform/ui/PromptService.h"
#include "support/LocalSettings.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/ControlStateSetup.h"
#include "testsupport/TempDir.h"
#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeMenu.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Records what the tree asks of its window and answers its dialogs from queues.
class RecordingTreeUi : public TreeUi {
public:
    // These two only append their names to calls, so a test can check whether and in what order
    // the tree asked for them.
    void resetForRefresh() override { calls.push_back("resetForRefresh"); }
    void clearViewers() override { calls.push_back("clearViewers"); }
    void setCaseHelpVisible(bool v) override { caseHelpVisible = v; }
    // Every click view is kept, so a test can inspect the last one. Case-help visibility follows
    // the view only when it carries a node; otherwise the previous value stays.
    void applyClick(const TreeClickView& v) override {
        clicks.push_back(v);
        if (v.hasNode) caseHelpVisible = v.showCaseHelp;
    }
    // Records "busy:" plus the text when turned on and "busy off" when turned off, so a test can
    // check that a long action ends with the indicator cleared.
    void showBusy(bool on, const std::string& text) override { calls.push_back(on ? "busy:" + text : "busy off"); }
    std::string currentPageFile() const override { return currentPage; }
    std::vector<std::string> markedPageFiles() const override { return marked; }
    // Keeps the rows and the custom flag it was offered, and returns whatever docChoice the test
    // preset. A default DocChoice is what a test uses to act as a cancelled dialog.
    DocChoice chooseDoc(const std::vector<std::string>& rows, bool offerCustom) override {
        offeredRows = rows;
        offeredCustom = offerCustom;
        return docChoice;
    }
    // With no queued answer this returns false as a cancel would, and leaves value untouched.
    // Otherwise it writes the answer and returns true. The answer is not consumed, so repeated
    // calls get the same one.
    bool inputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
        calls.push_back("inputQuery:" + caption);
        if (!queryAnswer) return false;
        value = *queryAnswer;
        return true;
    }
    void log(const support::LogText& text) override { logs.push_back(text.text()); }
    void treeChanged() override { ++treeChanges; }

    // True if any stored log line contains part as a substring; false when nothing has been
    // logged.
    bool logged(const std::string& part) const {
        return std::any_of(logs.begin(), logs.end(), [&](const auto& l) { return l.find(part) != std::string::npos; });
    }

    // Public so tests read and preset them directly; nothing here is ever cleared except by the
    // test itself.
    std::vector<std::string> calls, logs, marked, offeredRows;
    std::vector<TreeClickView> clicks;
    std::string currentPage;
    bool caseHelpVisible = false;
    bool offeredCustom = false;
    int treeChanges = 0;
    DocChoice docChoice;
    // Empty by default, so every inputQuery cancels until a test sets an answer.
    std::optional<std::string> queryAnswer;
};

// A case store in a temporary data folder, server tables with documents of
// every kind, and a tree workspace over them with scripted prompts.
//
// Documents: D1000001 plain (forms A1, A2 of version 1112A and A9 of another
// version), K0000001 divided (forms 01 and 02), W0000001 in the warehouse.
class TreeFixture : public ::testing::Test {
protected:
    // Each form ID starts with its document number and ends with the version given for it in the
    // form table built by setTables. kA3 is listed there, but no test page uses it unless a test
    // reclassifies into it.
    static constexpr const char* kA1 = "D1000001011112A";
    static constexpr const char* kA2 = "D1000001021112A";
    static constexpr const char* kA3 = "D1000001031112A";
    static constexpr const char* kA9 = "D1000001010002A";
    static constexpr const char* kK1 = "K0000001010001A";
    static constexpr const char* kK2 = "K0000001020001A";
    static constexpr const char* kW1 = "W0000001010001A";

    // The order matters. Local data is pointed at the temporary folder before anything reads
    // settings, and the scan root and page mode come next. The server tables are loaded before the
    // workspace is created, so the workspace is built over a fully prepared state, prompts and UI.
    TreeFixture() {
        localData_.use(tmp.path());
        root = dokarscan::test::scanTempRoot(tmp.path(), "NSCAN");
        dokarscan::test::setPageMode(state, root, "NSCAN", "新件");
        // The renumbering tests rely on this default length: the 16-character number passes and
        // the 15-character one is refused.
        state.props.caseNoLen = control::kDefaultCaseNoLength;
        // With "Y", the rules table shows the delete item at case level; with "N" it hides it.
        state.props.imgDelete = "Y";
        setTables();
        ws = std::make_unique<TreeWorkspace>(state, prompts, ui);
    }

    // Fills the document table and the form table, one header line plus rows whose fields are
    // separated by "!@!". The last two fields of each document row are what set plain, divided and
    // warehouse documents apart. The form table lists seven forms, four of them under D1000001.
    void setTables() {
        dokarscan::test::setServerTables(
            state.tables,
            Lines{
                dokarscan::test::kDocInfHeader,
                "W1!@!D1000001!@!Plain doc!@!1!@!1112A!@!2!@!!@!!@!N!@!N",
                "W1!@!K0000001!@!Divided doc!@!1!@!0001A!@!2!@!!@!!@!Y!@!N",
                "W1!@!W0000001!@!Warehouse doc!@!1!@!0001A!@!1!@!!@!!@!N!@!Y",
            },
            Lines{
                "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION",
                std::string("W1!@!") + kA1 + "!@!D1000001!@!1112A!@!F!@!Plain first!@!NSCAN",
                std::string("W1!@!") + kA2 + "!@!D1000001!@!1112A!@!F!@!Plain second!@!",
                std::string("W1!@!") + kA3 + "!@!D1000001!@!1112A!@!F!@!Plain third!@!",
                std::string("W1!@!") + kA9 + "!@!D1000001!@!0002A!@!F!@!Plain old!@!",
                std::string("W1!@!") + kK1 + "!@!K0000001!@!0001A!@!F!@!Divided first!@!",
                std::string("W1!@!") + kK2 + "!@!K0000001!@!0001A!@!F!@!Divided second!@!",
                std::string("W1!@!") + kW1 + "!@!W0000001!@!0001A!@!F!@!Warehouse form!@!",
            });
    }

    fs::path caseDir(const std::string& c) const { return root / c; }
    fs::path docDir(const std::string& c, const std::string& d) const { return root / c / d; }

    // Reads the case list, appends the case without checking for duplicates, writes it back in
    // CP950 and creates the case folder.
    void addCase(const std::string& c) {
        Lines cases = lines(root / "CaseList.dat");
        cases.push_back(c);
        control::writeListFile(root / "CaseList.dat", cases, "CP950");
        fs::create_directories(caseDir(c));
    }
    // Page files (content = their tag) and the folder's Context.dat; listed in
    // the case's document list unless it is an unclassified folder.
    void makeDoc(const std::string& c, const std::string& d, const Lines& pages, const std::string& copies = "1") {
        // Each page is written with its tag "doc/page" as content, so pageTag can later show where
        // a moved page came from.
        fs::create_directories(docDir(c, d));
        for (const auto& p : pages) writePage(docDir(c, d) / p, d + "/" + p);
        control::writeListFile(docDir(c, d) / "Context.dat", pages, "CP950");
        // Attach and S_Attach get their pages and Context.dat, but no line in the case's document
        // list.
        if (d == "Attach" || d == "S_Attach") return;
        // Copies defaults to one. That puts a "1" line into the case's copies list for each
        // document listed.
        dokarscan::test::listDocInCase(caseDir(c), d, copies);
    }
    // Overwrites CustomDocNo.ini with a single custom entry, so a case holds at most one custom
    // document made this way. For section "ZZZZZ001" the form ID written is "ZZZZZ001010101A".
    void makeCustomDoc(const std::string& c, const std::string& section, const std::string& name, const Lines& pages) {
        std::string ini =
            "[CustomCount]\r\nCount=1\r\n[" + section + "]\r\nFormID=" + section + "010101A\r\nName=" + name + "\r\n";
        dokarscan::test::writeFileBytes(caseDir(c) / "CustomDocNo.ini", ini);
        makeDoc(c, section, pages);
    }
    static void writePage(const fs::path& file, const std::string& tag) { dokarscan::test::writePage(file, tag); }
    static std::string pageTag(const fs::path& file) { return dokarscan::test::pageTag(file); }
    static Lines lines(const fs::path& file) { return dokarscan::test::listLines(file); }
    static Lines filesIn(const fs::path& folder) { return dokarscan::test::filesIn(folder); }
    // The server holds this page from now on.
    void serverHolds(const fs::path& page) { state.existImgList.push_back(control::GetFileMD5(page)); }

    // Rebuilds the whole tree from disk; needed after a test writes files directly, since the tree
    // does not watch the folder.
    void refresh() { builder().RefreshCaseList(); }
    DocTreeBuilder& builder() { return ws->builder(); }
    DocTree& tree() { return ws->tree; }
    const TreeSelection& sel() const { return ws->sel; }

    // One line per node: indentation by level, caption and image.
    std::string dump() const {
        std::string out;
        ws->tree.forEach([&](const DocTreeNode& n) {
            out += std::string(2 * static_cast<size_t>(n.levelNo()), ' ') + n.caption + " [" + std::to_string(n.image) +
                   "]\n";
        });
        return out;
    }
    // Searches only the root's direct children; returns null when no case node has that number.
    DocTreeNode* caseNode(const std::string& c) const {
        for (auto& n : ws->tree.root()->children)
            if (n->caseNo == c) return n.get();
        return nullptr;
    }
    // A missing case gives null here too, so a chain of these lookups never dereferences null.
    DocTreeNode* docNode(const std::string& c, const std::string& d) const {
        DocTreeNode* cn = caseNode(c);
        if (!cn) return nullptr;
        for (auto& n : cn->children)
            if (n->docDir == d) return n.get();
        return nullptr;
    }
    DocTreeNode* formNode(const std::string& c, const std::string& d, const std::string& code) const {
        DocTreeNode* dn = docNode(c, d);
        if (!dn) return nullptr;
        for (auto& n : dn->children)
            if (n->formCode == code) return n.get();
        return nullptr;
    }
    // Selects the node and runs the selection handler, as a click does.
    void click(DocTreeNode* n);

    // Declared first, so the temporary folder exists before the constructor body uses its path.
    dokarscan::test::TempDir tmp;
    fs::path root;
    control::ControlState state;
    platform::ui::ScriptedPromptService prompts;
    RecordingTreeUi ui;
    // Declared after state, prompts and ui, so it is destroyed before them and never outlives the
    // objects it was built over.
    std::unique_ptr<TreeWorkspace> ws;

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::workspace::test
