/*
 * Carries out the tree's popup-menu commands on the selected node: deleting all cases, a case, a
 * document or a form, renumbering a case, moving a form's pages to another form or a new custom
 * document, and changing a document's copies. Each command reads the current case, document and
 * form from the model's selection and asks the operator through prompts_. It then changes the
 * store through its control classes and has the model rebuild the affected part of the tree and
 * its captions. popupInput gathers what the popup menu is shown with. Store errors are caught per
 * command and reported.
 */
#include "workspace/tree/TreeMenu.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "control/properties/ControlProperties.h"
#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseCounts.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseRenumbering.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/tree/FormChoiceRows.h"
#include "workspace/tree/TreePorts.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::existsAtAll;
using support::FormatMsg;
using support::GetMsg;

namespace {

// A whole decimal number with an optional sign; false for anything else.
bool parseInteger(const std::string& text, long long& value) {
    // Examples: "+12" gives 12 and "-3" gives -3. "++12" is refused by the second sign check, and
    // "12a" or "" are refused because from_chars must consume every character. A value beyond long
    // long's range makes from_chars report an error, so the result is false.
    std::string t = support::TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty() || t.front() == '+') return false;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

TreeMenu::TreeMenu(const TreePorts& ports)
    : data_(ports.data), model_(ports.model), window_(ports.window), prompts_(ports.prompts) {}

// Fields stay at their defaults past each early return. With nothing selected, only the mode
// fields are set. In sample scan or on the root, hasSelection and level are also set. On a case
// node, caseNotQuoted is added. Document and form nodes get the document fields, all read from the
// selection's current case, document and form rather than from the node.
TreeMenuInput TreeMenu::popupInput() const {
    TreeMenuInput in;
    const auto& props = data_.props();
    const TreeSelection& sel = model_.selection();
    in.mode = props.mode;
    in.modeName = props.modeName;
    in.imgDelete = props.imgDelete;
    in.changeModeName = GetMsg("異動件");
    const DocTreeNode* node = model_.tree().selected();
    if (!node) return in;
    in.hasSelection = true;
    in.level = node->level;
    if (in.mode == control::ScanMode::SampleScan || node->level == NodeLevel::Root) return in;
    const fs::path caseFolder = data_.store().caseFolder(sel.FCurCaseNo);
    if (node->level == NodeLevel::Case) {
        in.caseNotQuoted = data_.useCase().isCaseNotQuoted(sel.FCurCaseNo, caseFolder);
        return in;
    }
    in.docHandedOn = !data_.useCase().read('T', caseFolder, sel.FCurDocDir).empty();
    in.curDocNo = sel.FCurDocNo;
    in.docCopies = data_.store().getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    in.docDivided = data_.lookup().isDocDivided(sel.FCurDocNo);
    in.formPages = control::CaseCounts::countFormPages(sel.FContextList, sel.FCurFormID);
    return in;
}

// The selected node's level picks the delete. An exception from any of them is reported under the
// delete error message, after the delete's own tree refresh where it has one.
void TreeMenu::PM101Click() {
    prompts_.log("Tree 按下刪除");
    const DocTreeNode* node = model_.tree().selected();
    if (!node) return;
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
        prompts_.reportError(GetMsg("刪除時發生錯誤"), e);
    }
}

void TreeMenu::deleteAllCases() {
    prompts_.log("Tree 全部刪除");
    if (!prompts_.confirm(GetMsg("是否刪除所有案件?"))) return;
    window_.clearViewers();
    window_.processEvents();
    // Case by case, each whole and listed or on its way out (CaseRemoval), then the rest.
    for (const std::string& c : data_.store().readList(data_.store().caseListFile()))
        if (support::isPlainComponent(c)) control::CaseRemoval(data_.store()).remove(c);
    support::DeleteDirectory(data_.caseRoot().string());
    // In Escan mode the configured case id gets its folder and initial files again, so that case
    // exists after the delete.
    if (data_.props().mode == control::ScanMode::Escan) {
        const std::string& caseId = data_.props().caseId;
        fs::create_directories(data_.store().caseFolder(caseId));
        data_.store().initCaseFiles(caseId);
    }
    model_.rebuildAllCases();
    prompts_.tell(GetMsg("刪除完成"));
}

void TreeMenu::deleteCase() {
    const TreeSelection& sel = model_.selection();
    const std::string cur = sel.FCurCaseNo;
    prompts_.log("Tree 案件編號刪除 NowCaseno=" + cur);
    if (!prompts_.confirm(FormatMsg(GetMsg("編號(%s)是否刪除?"), {cur}))) return;
    window_.clearViewers();
    window_.processEvents();
    const bool escan = data_.props().mode == control::ScanMode::Escan;
    const fs::path caseFolder = data_.store().caseFolder(cur);
    // Outside Escan the whole case goes. In Escan only its documents go, and only when the
    // selected case node is still in the tree.
    if (!escan) {
        control::CaseRemoval(data_.store()).remove(cur);
    } else if (const DocTreeNode* caseNode = model_.tree().find(sel.FCaseNode)) {
        // The page's own case stays: only its documents go.
        std::vector<std::string> folders;
        // The document folders are collected from the node's children before any store change.
        for (const auto& d : caseNode->children) folders.push_back(d->docDir);
        for (const std::string& d : folders) {
            // Off the list before the folder goes: what a crash leaves behind is unlisted and mended.
            data_.store().editCaseDocList('D', -1, "", d, cur);
            support::DeleteDirectory(data_.store().docFolder(cur, d).string());
            // Each folder gets a D use-case mark. A folder whose base doc dir starts with ZZZZZ is
            // also removed from the custom documents.
            data_.useCase().write('D', caseFolder, d, "", "");
            const std::string base = control::baseDocDir(d);
            if (control::startsWith(base, "ZZZZZ")) data_.customDocs().remove(caseFolder, base);
        }
    }
    // Check results are cleared in both modes, even when no document was removed.
    model_.clearCheckResults(cur, sel.FCaseNode);
    if (escan) {
        const std::string& caseId = data_.props().caseId;
        // The configured case is recreated only when its folder is missing.
        if (!existsAtAll(data_.store().caseFolder(caseId))) {
            fs::create_directories(data_.store().caseFolder(caseId));
            data_.store().initCaseFiles(caseId);
        }
    }
    model_.rebuildAllCases();
}

// Runs after a page delete whether or not it threw. The case is rebuilt before its caption is
// recounted; then check results are cleared and the root caption is recounted. The selection is
// read again on each call.
void TreeMenu::afterPagesDeleted() {
    const TreeSelection& sel = model_.selection();
    const NodeId caseNode = sel.FCaseNode;
    model_.rebuildCase(caseNode, sel.FCurCaseNo);
    model_.updateCaseCaption(caseNode);
    model_.clearCheckResults(sel.FCurCaseNo, sel.FCaseNode);
    model_.updateRootCaption();
}

// The tree is refreshed both on success and on any exception, and the exception is then rethrown
// so that PM101Click reports it.
void TreeMenu::deletePages(const std::function<void()>& remove) {
    try {
        remove();
    } catch (...) {
        afterPagesDeleted();
        throw;
    }
    afterPagesDeleted();
}

void TreeMenu::deleteDocument() {
    const TreeSelection& sel = model_.selection();
    const std::string cur = sel.FCurCaseNo;
    if (!prompts_.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {data_.lookup().getDocName(cur, sel.FCurDocNo)})))
        return;
    window_.clearViewers();
    window_.processEvents();
    prompts_.log("Tree 文件層號刪除 NowDocDir=" + sel.FCurDocDir);
    const fs::path caseFolder = data_.store().caseFolder(cur);
    deletePages([&] {
        // A document folder whose name has exactly kDocNoLength bytes, or the attach folder
        // itself, keeps its folder and list line, and only pages not on the server are deleted.
        // Other folders are taken off the case's document list before the folder is deleted.
        if (sel.FCurDocDir.size() == control::kDocNoLength || sel.FCurDocDir == data_.attachDir()) {
            // The first copy keeps its folder; only pages the server lacks go.
            data_.ops().deleteDocPagesNotOnServer(cur, sel.FCurDocDir);
        } else {
            data_.store().editCaseDocList('D', -1, "", sel.FCurDocDir, cur);
            support::DeleteDirectory(data_.store().docFolder(cur, sel.FCurDocDir).string());
        }
        data_.useCase().write('D', caseFolder, sel.FCurDocDir, "", "");
        // The use-case mark and custom-document removal run for both branches. The custom check
        // here tests the document number, not the folder.
        if (control::startsWith(sel.FCurDocNo, "ZZZZZ")) data_.customDocs().remove(caseFolder, sel.FCurDocNo);
    });
}

void TreeMenu::deleteForm() {
    const TreeSelection& sel = model_.selection();
    if (!prompts_.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {sel.FCurFormCode}))) return;
    prompts_.log("Tree FormID層號刪除 NowFormCode=" + sel.FCurFormID);
    deletePages([&] {
        data_.ops().deleteFormPages(sel.FCurCaseNo, sel.FCurDocDir, sel.FCurFormID);
        // After the form's pages go, the document folder is marked edited with 'A'.
        data_.store().editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    });
}

void TreeMenu::PM102Click() {
    const TreeSelection& sel = model_.selection();
    // The page at full width while the number is asked, the operator's layout again afterwards.
    window_.singleViewerFitWidth();
    // LayoutBack restores the viewer layout on every return below, and also when an exception
    // leaves the method.
    struct LayoutBack {
        TreeUi& window;
        ~LayoutBack() { window.restoreViewerLayout(); }
    } layoutBack{window_};
    const std::string answer = prompts_.askText(GetMsg("修改案件編號"), GetMsg("新案件編號"), "");
    if (answer.empty()) return;
    const int32_t wanted = control::caseNoLengthOf(data_.props());
    // The new number names a folder: it must be one plain folder name.
    if (support::Utf8Length(answer) != static_cast<size_t>(wanted) || !support::isPlainComponent(answer)) {
        prompts_.tell(GetMsg("輸入格式錯誤"));
        return;
    }
    // Any existing entry under the new number refuses it.
    if (existsAtAll(data_.caseRoot() / answer)) {
        prompts_.tell(answer + GetMsg("己存在,無法修改"));
        return;
    }
    const NodeId caseNode = sel.FCaseNode;
    const DocTreeNode* node = model_.tree().find(caseNode);
    // The case node is found by the selection's id after the prompts. When it is gone, the command
    // stops.
    if (!node) return;
    const std::string old = node->caseNo;
    if (!prompts_.confirm(FormatMsg(GetMsg("是否將%s改為%s"), {old, answer}))) return;
    window_.clearViewers();
    try {
        // Folder and list line change as one step: a crash leaves the case under one number.
        control::CaseRenumbering(data_.store()).run(old, answer);
    } catch (const std::exception& e) {
        prompts_.reportError(GetMsg("案件編號未修改"), e);
        return;
    }
    // On a renumbering failure the method returned above with the tree untouched. Here the model
    // follows the case node to its new number before it is selected again.
    model_.followRenumberedCase(caseNode, answer);
    // The case is shown again under its new number, as the tree selects it.
    model_.tree().select(caseNode);
    model_.showSelection();
    prompts_.tell(GetMsg("修改完成"));
}

void TreeMenu::PM108Click() {
    const TreeSelection& sel = model_.selection();
    prompts_.log("Tree 歸類開始");
    const DocChoice choice =
        window_.chooseDoc(formChoiceRows(data_.tables().formInf, data_.scope(), window_.currentPageFile()), true);
    if (!choice.ok) return;
    const std::string cur = sel.FCurCaseNo;
    const fs::path caseFolder = data_.store().caseFolder(cur);
    const std::string busyText = GetMsg("歸類中,請稍侯");
    const std::string fromName = data_.lookup().getFormName(cur, sel.FCurFormID);
    try {
        if (choice.customDoc) {
            const std::string& name = choice.customName;
            // A custom name that TrimBlanks leaves empty, or a name the case already has, is
            // refused before anything changes.
            if (support::TrimBlanks(name).empty()) {
                prompts_.tell(GetMsg("未輸入文件名稱"));
                return;
            }
            if (data_.customDocs().nameExists(caseFolder, name)) {
                prompts_.tell(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
                return;
            }
            if (!prompts_.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""), {fromName, name}))) return;
            const std::string s = data_.customDocs().add(caseFolder, name);
            prompts_.log("Tree 歸類到自訂文件 CustomDocNo=" + s);
            window_.showBusy(true, busyText);
            // The pages move to a form id made of the new custom document number plus
            // kCustomFormSuffix.
            data_.ops().moveFormPages(cur, sel.FCurDocDir, s + std::string(control::kCustomFormSuffix), sel.FCurFormID);
        } else {
            const std::string& id = choice.formId;
            if (!prompts_.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""),
                                            {fromName, data_.lookup().getFormName(cur, id)})))
                return;
            window_.showBusy(true, busyText);
            prompts_.log("Tree 歸類到既有文件 NewFormID=" + id);
            data_.ops().moveFormPages(cur, sel.FCurDocDir, id, sel.FCurFormID);
        }
    } catch (const std::exception& e) {
        // A failed move is reported, and the case is still rebuilt below so the tree shows the
        // store as it is. Cancelled prompts return before the rebuild.
        window_.showBusy(false, {});
        prompts_.reportError(GetMsg("影像未歸類"), e);
    }
    model_.clearCheckResults(cur, sel.FCaseNode);
    const NodeId caseNode = sel.FCaseNode;
    model_.rebuildCase(caseNode, cur);
    window_.showBusy(false, {});
    model_.tree().select(caseNode);
    model_.showSelection();
}

void TreeMenu::PM111Click() {
    const TreeSelection& sel = model_.selection();
    const int copies = data_.store().getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    // The current copies are the default answer. Examples: "3" is stored as 3; "0" or "10000" gets
    // the range message; "abc" gets the input message; the current value changes nothing.
    const std::string answer =
        prompts_.askText(GetMsg("修改份數"), GetMsg("請輸入修改後的份數"), std::to_string(copies));
    long long value = 0;
    if (!parseInteger(answer, value)) {
        prompts_.tell(GetMsg("輸入錯誤"));
        return;
    }
    if (value < 1 || value > 9999) {
        prompts_.tell(GetMsg("輸入範圍錯誤"));
        return;
    }
    if (value == copies) return;
    // Dropping a divided document to one copy needs a second confirmation.
    if (value == 1 && data_.lookup().isDocDivided(sel.FCurDocNo) &&
        !prompts_.confirm(GetMsg("修改至1份後此文件將無法再進行份數修改,是否確定??")))
        return;
    try {
        data_.store().setDocCopies(sel.FCurCaseNo, sel.FCurDocDir, static_cast<int>(value));
        data_.store().editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    } catch (const std::exception& e) {
        prompts_.reportError(GetMsg("份數未修改"), e);
        return;
    }
    // The case is rebuilt only after a successful store change.
    model_.rebuildCase(sel.FCaseNode, sel.FCurCaseNo);
    prompts_.tell(GetMsg("修改完成"));
}

}  // namespace dokarscan::workspace
