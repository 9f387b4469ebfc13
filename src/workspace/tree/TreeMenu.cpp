#include "workspace/tree/TreeMenu.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "control/server/FormIdentifiers.h"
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
#include "workspace/tree/TreeMenuPort.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::existsAtAll;
using support::FormatMsg;
using support::GetMsg;

namespace {

// A whole decimal number with an optional sign; false for anything else.
bool parseInteger(const std::string& text, long long& value) {
    std::string t = support::TrimBlanks(text);
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    if (t.empty() || t.front() == '+') return false;
    const char* end = t.data() + t.size();
    auto [ptr, ec] = std::from_chars(t.data(), end, value);
    return ec == std::errc() && ptr == end;
}

}  // namespace

TreeMenu::TreeMenu(TreeMenuPort& port) : port_(port) {}

TreeMenuInput TreeMenu::popupInput() const {
    TreeMenuInput in;
    const auto& props = port_.props();
    const TreeSelection& sel = port_.selection();
    in.mode = props.mode;
    in.modeName = props.modeName;
    in.imgDelete = props.imgDelete;
    in.changeModeName = GetMsg("異動件");
    const DocTreeNode* node = port_.selectedNode();
    if (!node) return in;
    in.hasSelection = true;
    in.level = node->level;
    if (in.mode == control::ScanMode::SampleScan || node->level == NodeLevel::Root) return in;
    const fs::path caseFolder = port_.store().caseFolder(sel.FCurCaseNo);
    if (node->level == NodeLevel::Case) {
        in.caseNotQuoted = port_.useCase().isCaseNotQuoted(sel.FCurCaseNo, caseFolder);
        return in;
    }
    in.docHandedOn = !port_.useCase().read('T', caseFolder, sel.FCurDocDir).empty();
    in.curDocNo = sel.FCurDocNo;
    in.docCopies = port_.store().getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    in.docDivided = port_.lookup().isDocDivided(sel.FCurDocNo);
    in.formPages = control::CaseCounts::countFormPages(sel.FContextList, sel.FCurFormID);
    return in;
}

void TreeMenu::PM101Click() {
    port_.log("Tree 按下刪除");
    const DocTreeNode* node = port_.selectedNode();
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
        port_.reportError(GetMsg("刪除時發生錯誤"), e);
    }
}

void TreeMenu::deleteAllCases() {
    port_.log("Tree 全部刪除");
    if (!port_.confirm(GetMsg("是否刪除所有案件?"))) return;
    port_.clearViewers();
    port_.processEvents();
    // Case by case, each whole and listed or on its way out (CaseRemoval), then the rest.
    for (const std::string& c : port_.store().readList(port_.store().caseListFile()))
        if (support::isPlainComponent(c)) control::CaseRemoval(port_.store()).remove(c);
    support::DeleteDirectory(port_.caseRoot().string());
    if (port_.props().mode == control::ScanMode::Escan) {
        const std::string& caseId = port_.props().caseId;
        fs::create_directories(port_.store().caseFolder(caseId));
        port_.store().initCaseFiles(caseId);
    }
    port_.rebuildAllCases();
    port_.tell(GetMsg("刪除完成"));
}

void TreeMenu::deleteCase() {
    const TreeSelection& sel = port_.selection();
    const std::string cur = sel.FCurCaseNo;
    port_.log("Tree 案件編號刪除 NowCaseno=" + cur);
    if (!port_.confirm(FormatMsg(GetMsg("編號(%s)是否刪除?"), {cur}))) return;
    port_.clearViewers();
    port_.processEvents();
    const bool escan = port_.props().mode == control::ScanMode::Escan;
    const fs::path caseFolder = port_.store().caseFolder(cur);
    if (!escan) {
        control::CaseRemoval(port_.store()).remove(cur);
    } else if (const DocTreeNode* caseNode = port_.node(sel.FCaseNode)) {
        // The page's own case stays: only its documents go.
        std::vector<std::string> folders;
        for (const auto& d : caseNode->children) folders.push_back(d->docDir);
        for (const std::string& d : folders) {
            // Off the list before the folder goes: what a crash leaves behind is unlisted and mended.
            port_.store().editCaseDocList('D', -1, "", d, cur);
            support::DeleteDirectory(port_.store().docFolder(cur, d).string());
            port_.useCase().write('D', caseFolder, d, "", "");
            const std::string base = control::baseDocDir(d);
            if (control::startsWith(base, "ZZZZZ")) port_.customDocs().remove(caseFolder, base);
        }
    }
    port_.clearCheckResults(cur, sel.FCaseNode);
    if (escan) {
        const std::string& caseId = port_.props().caseId;
        if (!existsAtAll(port_.store().caseFolder(caseId))) {
            fs::create_directories(port_.store().caseFolder(caseId));
            port_.store().initCaseFiles(caseId);
        }
    }
    port_.rebuildAllCases();
}

void TreeMenu::afterPagesDeleted() {
    const TreeSelection& sel = port_.selection();
    const NodeId caseNode = sel.FCaseNode;
    port_.rebuildCase(caseNode, sel.FCurCaseNo);
    port_.updateCaseCaption(caseNode);
    port_.clearCheckResults(sel.FCurCaseNo, sel.FCaseNode);
    port_.updateRootCaption();
}

void TreeMenu::deleteDocument() {
    const TreeSelection& sel = port_.selection();
    const std::string cur = sel.FCurCaseNo;
    if (!port_.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {port_.lookup().getDocName(cur, sel.FCurDocNo)}))) return;
    port_.clearViewers();
    port_.processEvents();
    port_.log("Tree 文件層號刪除 NowDocDir=" + sel.FCurDocDir);
    const fs::path caseFolder = port_.store().caseFolder(cur);
    try {
        if (sel.FCurDocDir.size() == control::kDocNoLength || sel.FCurDocDir == port_.attachDir()) {
            // The first copy keeps its folder; only pages the server lacks go.
            port_.ops().deleteDocPagesNotOnServer(cur, sel.FCurDocDir);
        } else {
            port_.store().editCaseDocList('D', -1, "", sel.FCurDocDir, cur);
            support::DeleteDirectory(port_.store().docFolder(cur, sel.FCurDocDir).string());
        }
        port_.useCase().write('D', caseFolder, sel.FCurDocDir, "", "");
        if (control::startsWith(sel.FCurDocNo, "ZZZZZ")) port_.customDocs().remove(caseFolder, sel.FCurDocNo);
    } catch (...) {
        afterPagesDeleted();
        throw;
    }
    afterPagesDeleted();
}

void TreeMenu::deleteForm() {
    const TreeSelection& sel = port_.selection();
    if (!port_.confirm(FormatMsg(GetMsg("文件(%s)是否刪除?"), {sel.FCurFormCode}))) return;
    port_.log("Tree FormID層號刪除 NowFormCode=" + sel.FCurFormID);
    try {
        port_.ops().deleteFormPages(sel.FCurCaseNo, sel.FCurDocDir, sel.FCurFormID);
        port_.store().editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    } catch (...) {
        afterPagesDeleted();
        throw;
    }
    afterPagesDeleted();
}

void TreeMenu::PM102Click() {
    const TreeSelection& sel = port_.selection();
    port_.singleViewerFitWidth();
    const std::string answer = port_.askText(GetMsg("修改案件編號"), GetMsg("新案件編號"), "");
    if (answer.empty()) return;
    const int32_t wanted = control::caseNoLengthOf(port_.props());
    // The new number names a folder: it must be one plain folder name.
    if (support::Utf8Length(answer) != static_cast<size_t>(wanted) || !support::isPlainComponent(answer)) {
        port_.tell(GetMsg("輸入格式錯誤"));
        return;
    }
    if (existsAtAll(port_.caseRoot() / answer)) {
        port_.tell(answer + GetMsg("己存在,無法修改"));
        return;
    }
    const NodeId caseNode = sel.FCaseNode;
    const DocTreeNode* node = port_.node(caseNode);
    if (!node) return;
    const std::string old = node->caseNo;
    if (!port_.confirm(FormatMsg(GetMsg("是否將%s改為%s"), {old, answer}))) return;
    port_.clearViewers();
    try {
        // Folder and list line change as one step: a crash leaves the case under one number.
        control::CaseRenumbering(port_.store()).run(old, answer);
    } catch (const std::exception& e) {
        port_.reportError(GetMsg("案件編號未修改"), e);
        return;
    }
    port_.followRenumberedCase(caseNode, answer);
    port_.tell(GetMsg("修改完成"));
}

void TreeMenu::PM108Click() {
    const TreeSelection& sel = port_.selection();
    port_.log("Tree 歸類開始");
    const DocChoice choice = port_.chooseClassification();
    if (!choice.ok) return;
    const std::string cur = sel.FCurCaseNo;
    const fs::path caseFolder = port_.store().caseFolder(cur);
    const std::string busyText = GetMsg("歸類中,請稍侯");
    const std::string fromName = port_.lookup().getFormName(cur, sel.FCurFormID);
    try {
        if (choice.customDoc) {
            const std::string& name = choice.customName;
            if (support::TrimBlanks(name).empty()) {
                port_.tell(GetMsg("未輸入文件名稱"));
                return;
            }
            if (port_.customDocs().nameExists(caseFolder, name)) {
                port_.tell(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
                return;
            }
            if (!port_.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""), {fromName, name}))) return;
            const std::string s = port_.customDocs().add(caseFolder, name);
            port_.log("Tree 歸類到自訂文件 CustomDocNo=" + s);
            port_.showBusy(true, busyText);
            port_.ops().moveFormPages(cur, sel.FCurDocDir, s + std::string(control::kCustomFormSuffix), sel.FCurFormID);
        } else {
            const std::string& id = choice.formId;
            if (!port_.confirm(FormatMsg(GetMsg("是否將\"%s\"的所有影像歸類成\"%s\""),
                                         {fromName, port_.lookup().getFormName(cur, id)})))
                return;
            port_.showBusy(true, busyText);
            port_.log("Tree 歸類到既有文件 NewFormID=" + id);
            port_.ops().moveFormPages(cur, sel.FCurDocDir, id, sel.FCurFormID);
        }
    } catch (const std::exception& e) {
        port_.showBusy(false, {});
        port_.reportError(GetMsg("影像未歸類"), e);
    }
    port_.clearCheckResults(cur, sel.FCaseNode);
    const NodeId caseNode = sel.FCaseNode;
    port_.rebuildCase(caseNode, cur);
    port_.showBusy(false, {});
    port_.selectAndShow(caseNode);
}

void TreeMenu::PM111Click() {
    const TreeSelection& sel = port_.selection();
    const int copies = port_.store().getDocCopies(sel.FCurCaseNo, sel.FCurDocDir);
    const std::string answer = port_.askText(GetMsg("修改份數"), GetMsg("請輸入修改後的份數"), std::to_string(copies));
    long long value = 0;
    if (!parseInteger(answer, value)) {
        port_.tell(GetMsg("輸入錯誤"));
        return;
    }
    if (value < 1 || value > 9999) {
        port_.tell(GetMsg("輸入範圍錯誤"));
        return;
    }
    if (value == copies) return;
    if (value == 1 && port_.lookup().isDocDivided(sel.FCurDocNo) &&
        !port_.confirm(GetMsg("修改至1份後此文件將無法再進行份數修改,是否確定??")))
        return;
    try {
        port_.store().setDocCopies(sel.FCurCaseNo, sel.FCurDocDir, static_cast<int>(value));
        port_.store().editEditedDocDir('A', sel.FCurCaseNo, sel.FCurDocDir);
    } catch (const std::exception& e) {
        port_.reportError(GetMsg("份數未修改"), e);
        return;
    }
    port_.rebuildCase(sel.FCaseNode, sel.FCurCaseNo);
    port_.tell(GetMsg("修改完成"));
}

}  // namespace dokarscan::workspace
