#include "workspace/pages/PageClassification.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTable.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/PageMove.h"
#include "control/store/StoreFiles.h"
#include "control/store/WarehouseScope.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/pages/PageClassificationPort.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::createFolder;
using control::existsAtAll;
using support::FormatMsg;
using support::GetMsg;

PageClassification::PageClassification(PageClassificationPort& port) : port_(port) {}

std::vector<std::string> PageClassification::offeredRows() const {
    std::vector<std::string> rows;
    const control::ServerTable& forms = port_.formTable();
    const std::string pageForm = control::formCodeOfFile(port_.currentPageFile());
    for (int r = 1; r <= forms.rowCount(); ++r) {
        const std::string id = control::GetTableValue(forms, "T1.FORM_ID", r);
        if (!port_.scope().isDocInWarehouseScope(id) || id == pageForm) continue;
        rows.push_back(id + "#@#" + control::GetTableValue(forms, "T1.FORM_DESC", r));
    }
    return rows;
}

int PageClassification::attachLevelToRestore() const {
    const DocTreeNode* doc = port_.node(port_.selection().FDocNode);
    if (!doc || !control::isAttachFolder(doc->docDir)) return 0;
    const DocTreeNode* s = port_.selectedNode();
    return s && (s->level == NodeLevel::Document || s->level == NodeLevel::Form) ? s->levelNo() : 0;
}

void PageClassification::movePage(const std::string& page, const std::string& docDir, const std::string& name) {
    const std::string& caseNo = port_.selection().FCurCaseNo;
    // Only pages of the selected case are moved, each as one step for the store.
    const control::PageMove move(port_.store());
    control::PageMove::Plan plan;
    plan.targetCase = caseNo;
    plan.targetDoc = docDir.empty() ? port_.attachDir() : docDir;
    plan.pages.push_back(move.pageAt(page, caseNo));
    plan.pages.back().newName = name;
    move.run(plan);
}

void PageClassification::finish(const std::vector<std::string>& marked, int attachLevel) {
    const std::string caseNo = port_.selection().FCurCaseNo;
    const fs::path caseFolder = port_.store().caseFolder(caseNo);
    for (const std::string& p : marked) {
        try {
            if (support::isInsideRoot(p, caseFolder)) port_.ops().renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            port_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    port_.rebuildCaseKeepingSelection(port_.selection().FCaseNode, caseNo);
    port_.clearCheckResults(caseNo, port_.selection().FCaseNode);
    if (attachLevel) port_.selectAttachNode(attachLevel);
    port_.showSelection();
}

void PageClassification::PM601Click() {
    const int attachLevel = attachLevelToRestore();
    // 1.
    port_.showBusy(true, GetMsg("文件歸類中,請稍候"));
    port_.log("縮圖  歸類開始");
    // 2.
    const DocChoice choice = port_.chooseForm(offeredRows());
    if (choice.ok && !choice.formId.empty()) {
        const std::string caseNo = port_.selection().FCurCaseNo;
        const fs::path caseFolder = port_.store().caseFolder(caseNo);
        // 3.
        const std::string& f = choice.formId;
        const std::string n = port_.lookup().docNoOfForm(f);
        const std::vector<std::string> marked = port_.markedPageFiles();
        // 4.
        try {
            for (const std::string& p : marked) {
                const std::string s = port_.ops().getDocDirByPath(fs::path(p).parent_path(), caseNo);
                std::string t = control::baseDocDir(s) == n ? s : port_.ops().findDocDir(caseNo, n);
                if (port_.lookup().isDocDivided(n)) {
                    // Each copy of a divided document has a folder of its own.
                    bool newCopy = t.empty();
                    if (!newCopy && control::formPartOfCode(f) == "01" && port_.ops().getDocPageCount(caseNo, t) > 0)
                        newCopy = true;
                    if (!newCopy) {
                        const auto pages = port_.store().readList(port_.store().contextFile(caseNo, t));
                        newCopy =
                            !pages.empty() && support::isPlainComponent(pages.front()) &&
                            port_.lookup().isExistingServerImage(port_.store().docFolder(caseNo, t) / pages.front());
                    }
                    if (newCopy) t = port_.ops().makeUniqueDirName(caseFolder, n);
                } else {
                    t = n;
                }
                const fs::path folder = port_.store().docFolder(caseNo, t);
                if (!existsAtAll(folder) && t != port_.attachDir())
                    port_.store().editCaseDocList('A', -1, "1", t, caseNo);
                port_.log("縮圖  FormID=" + f);
                if (!existsAtAll(folder)) createFolder(folder);
                port_.setContextList(port_.store().readList(folder / control::kContextFile));
                const std::string name =
                    control::makePageFileName(static_cast<long long>(port_.selection().FContextList.size()) + 1, f,
                                              fs::path(p).extension().string());
                movePage(p, t, name);
            }
        } catch (const std::exception& e) {
            port_.reportError(GetMsg("部分影像未歸類"), e);
        }
        // 5.
        finish(marked, attachLevel);
    }
    // 6.
    port_.showBusy(false, {});
}

void PageClassification::PM602Click() {
    const int attachLevel = attachLevelToRestore();
    const std::string caseNo = port_.selection().FCurCaseNo;
    // 1.
    std::string name;
    if (!port_.inputQuery(GetMsg("輸入其他文件名稱"), GetMsg("文件名稱"), name)) return;
    try {
        const fs::path caseFolder = port_.store().caseFolder(caseNo);
        // 2.
        if (port_.customDocs().nameExists(caseFolder, name)) {
            port_.tell(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
            return;
        }
        // 3.
        const std::string s = port_.customDocs().add(caseFolder, name);
        if (s.empty()) return;
        // 4.
        port_.log("縮圖 歸類自訂文件 DocDir=" + s);
        const fs::path folder = port_.store().docFolder(caseNo, s);
        if (!existsAtAll(folder)) createFolder(folder);
        port_.store().editCaseDocList('A', -1, "1", s, caseNo);
        std::vector<std::string> list = port_.store().readList(folder / control::kContextFile);
        // 5.
        const std::string formId = port_.customDocs().formId(caseFolder, s);
        const std::vector<std::string> marked = port_.markedPageFiles();
        try {
            for (const std::string& p : marked) {
                const std::string page = control::makePageFileName(static_cast<long long>(list.size()) + 1, formId,
                                                                   fs::path(p).extension().string());
                movePage(p, s, page);
                list.push_back(page);
            }
        } catch (const std::exception& e) {
            port_.reportError(GetMsg("部分影像未歸類"), e);
        }
        // 6.
        finish(marked, attachLevel);
        port_.expandCase(port_.selection().FCaseNode);
    } catch (const std::exception& e) {
        port_.reportError(GetMsg("自訂文件未建立"), e);
    }
}

}  // namespace dokarscan::workspace
