/*
 * Runs the document tree's context menu over the shared TreeWorkspace. popupInput gathers from the
 * selection and the store what the menu rules need, and the click handlers delete, renumber,
 * reclassify or recount whatever the selected node stands for. The handlers read the workspace
 * selection, ask through its prompts, change the case store and its lists, and rebuild the
 * affected branch through the builder. Document and form deletions rebuild the branch on failure
 * as well as on success, then let the error reach PM101Click, which reports it.
 */
#include "workspace/tree/TreeMenu.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseRemoval.h"
#include "control/store/StoreFiles.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/pages/PageClassification.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::existsAtAll;
using platform::ui::PromptService;
using support::FormatMsg;
using support::GetMsg;

namespace {

// A whole decimal number with an optional sign; false for anything else.
bool parseInteger(const std::string& text, long long& value) {
    // Example: " +42 " trims to "+42", loses its sign and parses to 42. "++1" still starts with
    // '+' after one is dropped, so it fails, because from_chars takes a leading '-' but never a
    // '+'.
    std::string t = support::TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty() || t.front() == '+') return false;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value);
    // The parse must use the whole text and fit a long long: "1.5" stops at the dot and
    // "99999999999999999999" is out of range, so both give false.
    return ec == std::errc() && ptr == end;
}

}  // namespace

TreeMenu::TreeMenu(TreeWorkspace& w) : w_(w) {}

TreeMenuInput TreeMenu::popupInput() const {
    TreeMenuInput in;
    const auto& props = w_.state.props;
    const TreeSelection& sel = w_.sel;
    in.mode = props.mode;
    in.modeName = props.modeName;
    in.imgDelete = props.imgDelete;
    // Read here so the rules compare the mode name with the same language text the case check
    // uses.
    in.changeModeName = GetMsg("異動件");
    const DocTreeNode* node = w_.tree.selected();
    if (!node) return in;
    in.hasSelection = true;
    in.level = node->level;
    // Sample scan and the root get only the selection and level; the store is not read for them.
    if (in.mode == control::ScanMode::SampleScan || node->level == NodeLevel::Root) return in;
    const fs::path caseFolder = w_.store.caseFolder(sel.FCurCaseNo);
    if (node->level == NodeLevel::Case) {
        in.caseNotQuoted = w_.useCase.isCaseNotQuoted(sel.FCurCaseNo, caseFolder);
        return in;
    }
    in.docHandedOn = !w_.useCase.read('T', caseFolder, sel.FCurDocDir).empty();
    in.curDocNo = sel.FCurDocNo;
    in.docCopies = w_.store.getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    in.docDivided = w_.lookup.isDocDivided(sel.FCurDocNo);
    in.formPages = control::CaseCounts::countFormPages(sel.FContextList, sel.FCurFormID);
    return in;
}

void TreeMenu::PM101Click() {
    w_.log("Tree 按下刪除");
    const DocTreeNode* node = w_.tree.selected();
    if (!node) return;
    // Failures of the four deletions are reported here as one delete error, including those that
    // the document and form deletions rethrow after refreshing the tree. Exceptions not derived
    // from std::exception pass on.
    try {
        switch (node->level) {
            case NodeLevel::Root:
                deleteAllCases();
                break;
            case NodeLevel::Case:
                deleteCase();
                break;
            case NodeLevel::Document:
                deleteDocument();
                break;
            case NodeLevel::Form:
                deleteForm();
                break;
        }
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("刪除時發生錯誤"), e);
    }
}

void TreeMenu::deleteAllCases() {
    w_.log("Tree 全部刪除");
    if (w_.prompts.confirm(GetMsg("是否刪除所有案件?")) != PromptService::Answer::Yes) return;
    w_.ui.clearViewers();
    w_.ui.processEvents();
    // Case by case, each whole and listed or on its way out (CaseRemoval), then the rest.
    for (const std::string& c : w_.store.readList(w_.store.caseListFile()))
        if (support::isPlainComponent(c)) control::CaseRemoval(w_.store).remove(c);
    // Entries of the case list that are not one plain folder name are skipped rather than removed.
    // Whatever remains under the case root, listed or not, goes with the whole folder.
    support::DeleteDirectory(w_.caseRoot().string());
    // In Escan mode the page's own case must exist afterwards, so its folder and initial files are
    // made again.
    if (w_.state.props.mode == control::ScanMode::Escan) {
        const std::string& caseId = w_.state.props.caseId;
        fs::create_directories(w_.store.caseFolder(caseId));
        w_.store.initCaseFiles(caseId);
    }
    w_.builder().RefreshCaseList();
    w_.prompts.showMessage(GetMsg("刪除完成"));
}

void TreeMenu::deleteCase() {
    TreeSelection& sel = w_.sel;
    const std::string cur = sel.FCurCaseNo;
    w_.log("Tree 案件編號刪除 NowCaseno=" + cur);
    if (w_.prompts.confirm(FormatMsg(GetMsg("編號(%s)是否刪除?"), {cur})) != PromptService::Answer::Yes) return;
    w_.ui.clearViewers();
    w_.ui.processEvents();
    const bool escan = w_.state.props.mode == control::ScanMode::Escan;
    const fs::path caseFolder = w_.store.caseFolder(cur);
    // Outside Escan the whole case goes through CaseRemoval. In Escan, a case node not found in
    // the tree leaves the files untouched, though the check results below are still cleared.
    if (!escan) {
        control::CaseRemoval(w_.store).remove(cur);
    } else if (const DocTreeNode* caseNode = w_.tree.find(sel.FCaseNode)) {
        // The page's own case stays: only its documents go.
        std::vector<std::string> folders;
        for (const auto& d : caseNode->children) folders.push_back(d->docDir);
        for (const std::string& d : folders) {
            // Off the list before the folder goes: what a crash leaves behind is unlisted and mended.
            w_.store.editCaseDocList('D', -1, "", d, cur);
            support::DeleteDirectory(w_.store.docFolder(cur, d).string());
            // Each removed folder also gets a 'D' mark in the case's use marks. A custom document
            // (base number starting ZZZZZ) also loses its entry in the custom document list.
            w_.useCase.write('D', caseFolder, d, "", "");
            const std::string base = control::baseDocDir(d);
            if (control::startsWith(base, "ZZZZZ")) w_.customDocs.remove(caseFolder, base);
        }
    }
    w_.ClearCaseCheckResults(cur, sel.FCaseNode);
    if (escan) {
        const std::string& caseId = w_.state.props.caseId;
        // Made again only when missing, so deleting some other case in Escan leaves the page's
        // case as it is.
        if (!existsAtAll(w_.store.caseFolder(caseId))) {
            fs::create_directories(w_.store.caseFolder(caseId));
            w_.store.initCaseFiles(caseId);
        }
    }
    w_.builder().RefreshCaseList();
}

// Rebuilds the selected case's branch from the store and refreshes the captions and check state.
// The deletions call it on failure too, so the tree shows whatever part of a deletion was done.
void TreeMenu::afterPagesDeleted() {
    TreeSelection& sel = w_.sel;
    DocTreeNode* caseNode = w_.tree.find(sel.FCaseNode);
    w_.builder().BuildDocTree(caseNode, sel.FCurCaseNo);
    w_.builder().UpdateCaseCaption(caseNode);
    w_.ClearCaseCheckResults(sel.FCurCaseNo, sel.FCaseNode);
    w_.builder().UpdateCaseListCaption();
}

void TreeMenu::deleteDocument() {
    TreeSelection& sel = w_.sel;
    const std::string cur = sel.FCurCaseNo;
    if (w_.prompts.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {w_.lookup.getDocName(cur, sel.FCurDocNo)})) !=
        PromptService::Answer::Yes)
        return;
    w_.ui.clearViewers();
    w_.ui.processEvents();
    w_.log("Tree 文件層號刪除 NowDocDir=" + sel.FCurDocDir);
    const fs::path caseFolder = w_.store.caseFolder(cur);
    try {
        // Only a folder named by exactly kDocNoLength characters, or the unclassified folder,
        // takes the branch that keeps the folder. Any other folder is taken off the case list and
        // then deleted whole.
        if (sel.FCurDocDir.size() == control::kDocNoLength || sel.FCurDocDir == w_.attachDir()) {
            // The first copy keeps its folder; only pages the server lacks go.
            w_.ops.deleteDocPagesNotOnServer(cur, sel.FCurDocDir);
        } else {
            w_.store.editCaseDocList('D', -1, "", sel.FCurDocDir, cur);
            support::DeleteDirectory(w_.store.docFolder(cur, sel.FCurDocDir).string());
        }
        // The 'D' mark is written whether the folder was kept or deleted.
        w_.useCase.write('D', caseFolder, sel.FCurDocDir, "", "");
        if (control::startsWith(sel.FCurDocNo, "ZZZZZ")) w_.customDocs.remove(caseFolder, sel.FCurDocNo);
    } catch (...) {
        afterPagesDeleted();
        throw;
    }
    afterPagesDeleted();
}

void TreeMenu::deleteForm() {
    TreeSelection& sel = w_.sel;
    if (w_.prompts.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {sel.FCurFormCode})) != PromptService::Answer::Yes)
        return;
    w_.log("Tree FormID層號刪除 NowFormCode=" + sel.FCurFormID);
    try {
        w_.ops.deleteFormPages(sel.FCurCaseNo, sel.FCurDocDir, sel.FCurFormID);
        w_.store.editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    } catch (...) {
        afterPagesDeleted();
        throw;
    }
    afterPagesDeleted();
}

void TreeMenu::PM102Click() {
    TreeSelection& sel = w_.sel;
    w_.ui.singleViewerFitWidth();
    const std::string answer = w_.prompts.inputBox(GetMsg("修改案件編號"), GetMsg("新案件編號"), "");
    if (answer.empty()) return;
    const int32_t wanted = control::caseNoLengthOf(w_.state.props);
    // The new number names a folder: it must be one plain folder name.
    if (support::Utf8Length(answer) != static_cast<size_t>(wanted) || !support::isPlainComponent(answer)) {
        w_.prompts.showMessage(GetMsg("輸入格式錯誤"));
        return;
    }
    // Refused when anything by that name exists under the case root, checked before the
    // confirmation.
    if (existsAtAll(w_.caseRoot() / answer)) {
        w_.prompts.showMessage(answer + GetMsg("己存在,無法修改"));
        return;
    }
    DocTreeNode* caseNode = w_.tree.find(sel.FCaseNode);
    if (!caseNode) return;
    const std::string old = caseNode->caseNo;
    if (w_.prompts.confirm(FormatMsg(GetMsg("是否將%s改為%s"), {old, answer})) != PromptService::Answer::Yes) return;
    w_.ui.clearViewers();
    const fs::path from = w_.store.caseFolder(old), to = w_.store.caseFolder(answer);
    try {
        control::renameNoReplace(from, to);
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("案件編號未修改"), e);
        return;
    }
    try {
        const std::vector<std::string> cases = w_.store.readList(w_.store.caseListFile());
        auto it = std::find(cases.begin(), cases.end(), old);
        // The case list entry is replaced in place at the old number's index ('E'), which keeps
        // the list order. A number not on the list counts as a failure.
        if (it == cases.end()) throw std::runtime_error("the case list does not hold \"" + old + "\"");
        w_.store.editCaseList('E', static_cast<int>(it - cases.begin()), answer);
    } catch (const std::exception& e) {
        try {
            // Undo the folder rename so folder and list agree. An error of the undo is ignored,
            // and the list error is the one reported.
            control::renameNoReplace(to, from);
        } catch (const std::exception&) {
        }
        w_.reportError(GetMsg("案件編號未修改"), e);
        return;
    }
    // Only after both steps succeed does the tree change: the node is renamed and its branch
    // rebuilt from the new folder.
    caseNode->caseNo = answer;
    caseNode->name = answer;
    w_.builder().UpdateCaseCaption(caseNode);
    w_.builder().BuildDocTree(caseNode, answer);
    // The selection follows the new number.
    sel.FCurCaseNo = answer;
    sel.FCurCaseDir = w_.caseDirText(answer);
    w_.prompts.showMessage(GetMsg("修改完成"));
}

void TreeMenu::PM108Click() {
    TreeSelection& sel = w_.sel;
    w_.log("Tree 歸類開始");
    const DocChoice choice = w_.ui.chooseDoc(w_.classification().offeredRows(), true);
    if (!choice.ok) return;
    const std::string cur = sel.FCurCaseNo;
    const fs::path caseFolder = w_.store.caseFolder(cur);
    const std::string busyText = GetMsg("歸類中,請稍侯");
    const std::string fromName = w_.lookup.getFormName(cur, sel.FCurFormID);
    try {
        // A custom target needs a non-blank name not yet used in the case. It is added to the
        // case's custom documents, and the number add returns, plus kCustomFormSuffix, becomes the
        // target form ID.
        if (choice.customDoc) {
            const std::string& name = choice.customName;
            if (support::TrimBlanks(name).empty()) {
                w_.prompts.showMessage(GetMsg("未輸入文件名稱"));
                return;
            }
            if (w_.customDocs.nameExists(caseFolder, name)) {
                w_.prompts.showMessage(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
                return;
            }
            if (w_.prompts.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""), {fromName, name})) !=
                PromptService::Answer::Yes)
                return;
            const std::string s = w_.customDocs.add(caseFolder, name);
            w_.log("Tree 歸類到自訂文件 CustomDocNo=" + s);
            w_.ui.showBusy(true, busyText);
            w_.ops.moveFormPages(cur, sel.FCurDocDir, s + std::string(control::kCustomFormSuffix), sel.FCurFormID);
        } else {
            const std::string& id = choice.formId;
            if (w_.prompts.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""),
                                             {fromName, w_.lookup.getFormName(cur, id)})) != PromptService::Answer::Yes)
                return;
            w_.ui.showBusy(true, busyText);
            w_.log("Tree 歸類到既有文件 NewFormID=" + id);
            w_.ops.moveFormPages(cur, sel.FCurDocDir, id, sel.FCurFormID);
        }
    } catch (const std::exception& e) {
        w_.ui.showBusy(false, {});
        w_.reportError(GetMsg("影像未歸類"), e);
    }
    // Early returns above skip this. After a move or a failure, the check results are cleared, the
    // branch rebuilt and the case node selected, and TreeView1Click then runs as for a click on
    // it.
    w_.ClearCaseCheckResults(cur, sel.FCaseNode);
    DocTreeNode* caseNode = w_.tree.find(sel.FCaseNode);
    w_.builder().BuildDocTree(caseNode, cur);
    w_.ui.showBusy(false, {});
    w_.tree.select(caseNode);
    w_.handlers().TreeView1Click();
}

void TreeMenu::PM111Click() {
    TreeSelection& sel = w_.sel;
    const int copies = w_.store.getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    const std::string answer =
        w_.prompts.inputBox(GetMsg("修改份數"), GetMsg("請輸入修改後的份數"), std::to_string(copies));
    long long value = 0;
    // Text that is not a whole number is an input error, and a number outside 1 to 9999 is a range
    // error: "0" and "10000" give the second, "2x" the first.
    if (!parseInteger(answer, value)) {
        w_.prompts.showMessage(GetMsg("輸入錯誤"));
        return;
    }
    if (value < 1 || value > 9999) {
        w_.prompts.showMessage(GetMsg("輸入範圍錯誤"));
        return;
    }
    if (value == copies) return;
    // Lowering a divided document to one copy needs a further confirmation; other changes need
    // none.
    if (value == 1 && w_.lookup.isDocDivided(sel.FCurDocNo) &&
        w_.prompts.confirm(GetMsg("修改至1份後此文件將無法再進行份數修改,是否確定??")) != PromptService::Answer::Yes)
        return;
    try {
        // The count is stored and the folder marked edited with 'A'. If either step throws, the
        // tree is left as it was.
        w_.store.setDocCopies(sel.FCurCaseNo, sel.FCurDocDir, static_cast<int>(value));
        w_.store.editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("份數未修改"), e);
        return;
    }
    w_.builder().BuildDocTree(w_.tree.find(sel.FCaseNode), sel.FCurCaseNo);
    w_.prompts.showMessage(GetMsg("修改完成"));
}

}  // namespace dokarscan::workspace
