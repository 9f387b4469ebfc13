/*
 * Moves the marked thumbnail pages of the selected case into another document: either an in-scope
 * form of the form table or a custom document the operator names. Each page is copied into its
 * target folder under the next position name and then deleted from its source. Afterwards the
 * source folders are renumbered, the document tree is rebuilt and the case check results are
 * cleared. The attach node selection is restored when it was on one, and the tree click handler
 * runs again.
 */
#include "workspace/pages/PageClassification.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTable.h"
#include "control/store/CaseFileNames.h"
#include "control/store/StoreFiles.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::createFolder;
using control::existsAtAll;
using support::FormatMsg;
using support::GetMsg;

PageClassification::PageClassification(TreeWorkspace& w) : w_(w) {}

// Rows are read 1-based and formatted "id#@#description"; the current page's own form is left out
// so a page is not offered the form it already has.
std::vector<std::string> PageClassification::offeredRows() const {
    std::vector<std::string> rows;
    const control::ServerTable& forms = w_.state.tables.formInf;
    const std::string pageForm = control::formCodeOfFile(w_.ui.currentPageFile());
    for (int r = 1; r <= forms.rowCount(); ++r) {
        const std::string id = control::GetTableValue(forms, "T1.FORM_ID", r);
        if (!w_.scope.isDocInWarehouseScope(id) || id == pageForm) continue;
        rows.push_back(id + "#@#" + control::GetTableValue(forms, "T1.FORM_DESC", r));
    }
    return rows;
}

// Returns 0, meaning nothing to restore, unless the selected document node is an attach folder and
// the selected node is at document or form level; both handlers take it before moving so finish
// can reselect it after the rebuild.
int PageClassification::attachLevelToRestore() const {
    const DocTreeNode* doc = w_.tree.find(w_.sel.FDocNode);
    if (!doc || !TreeWorkspace::isAttachFolder(doc->docDir)) return 0;
    const DocTreeNode* s = w_.tree.selected();
    return s && (s->level == NodeLevel::Document || s->level == NodeLevel::Form) ? s->levelNo() : 0;
}

void PageClassification::movePage(const std::string& page, const std::string& docDir, const std::string& name) {
    const std::string& caseNo = w_.sel.FCurCaseNo;
    const fs::path source(page);
    // Only pages of the selected case are moved.
    if (!support::isInsideRoot(source, w_.store.caseFolder(caseNo)))
        throw std::runtime_error("the page \"" + page + "\" is not a page of the case \"" + caseNo + "\"");
    w_.handlers().copyPageInto(page, caseNo, docDir, name);
    w_.ops.deletePageFile(source.parent_path(), source.filename().string(), caseNo);
}

void PageClassification::finish(const std::vector<std::string>& marked, int attachLevel) {
    const std::string caseNo = w_.sel.FCurCaseNo;
    const fs::path caseFolder = w_.store.caseFolder(caseNo);
    // A failure in one folder is logged and the other folders are still renumbered; a folder
    // holding several marked pages is renumbered once for each of them.
    for (const std::string& p : marked) {
        try {
            if (support::isInsideRoot(p, caseFolder)) w_.ops.renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            w_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    w_.builder().BuildDocTree(w_.tree.find(w_.sel.FCaseNode), caseNo);
    w_.ClearCaseCheckResults(caseNo, w_.sel.FCaseNode);
    if (attachLevel) w_.builder().SelectAttachNode(attachLevel);
    w_.handlers().TreeView1Click();
}

void PageClassification::PM601Click() {
    const int attachLevel = attachLevelToRestore();
    // 1.
    w_.ui.showBusy(true, GetMsg("文件歸類中,請稍候"));
    w_.log("縮圖  歸類開始");
    // 2.
    const DocChoice choice = w_.ui.chooseDoc(offeredRows(), false);
    if (choice.ok && !choice.formId.empty()) {
        const std::string caseNo = w_.sel.FCurCaseNo;
        const fs::path caseFolder = w_.store.caseFolder(caseNo);
        // 3.
        const std::string& f = choice.formId;
        const std::string n = w_.lookup.docNoOfForm(f);
        const std::vector<std::string> marked = w_.ui.markedPageFiles();
        // 4.
        try {
            for (const std::string& p : marked) {
                const std::string s = w_.ops.getDocDirByPath(fs::path(p).parent_path(), caseNo);
                // A page already in a folder of the chosen document stays in that folder;
                // otherwise an existing folder of the document is looked up, which may give an
                // empty name.
                std::string t = control::baseDocDir(s) == n ? s : w_.ops.findDocDir(caseNo, n);
                if (w_.lookup.isDocDivided(n)) {
                    // Each copy of a divided document has a folder of its own.
                    bool newCopy = t.empty();
                    // A divided document gets a new copy folder when none was found, when the form
                    // part is "01" and the found folder already has pages, or when the found
                    // folder's first listed page is already an image on the server.
                    if (!newCopy && control::formPartOfCode(f) == "01" && w_.ops.getDocPageCount(caseNo, t) > 0)
                        newCopy = true;
                    if (!newCopy) {
                        const auto pages = w_.store.readList(w_.store.contextFile(caseNo, t));
                        newCopy = !pages.empty() && support::isPlainComponent(pages.front()) &&
                                  w_.lookup.isExistingServerImage(w_.store.docFolder(caseNo, t) / pages.front());
                    }
                    if (newCopy) t = w_.ops.makeUniqueDirName(caseFolder, n);
                } else {
                    t = n;
                }
                const fs::path folder = w_.store.docFolder(caseNo, t);
                // Only a folder not yet on disk is added to the case document list, and the attach
                // folder is never added.
                if (!existsAtAll(folder) && t != w_.attachDir()) w_.store.editCaseDocList('A', -1, "1", t, caseNo);
                w_.log("縮圖  FormID=" + f);
                if (!existsAtAll(folder)) createFolder(folder);
                // The list is read again for every page, so the name takes the position one past
                // what the folder lists at that moment; for example, 4 listed pages give position
                // 5.
                w_.sel.FContextList = w_.store.readList(folder / control::kContextFile);
                const std::string name = control::makePageFileName(
                    static_cast<long long>(w_.sel.FContextList.size()) + 1, f, fs::path(p).extension().string());
                movePage(p, t, name);
            }
        } catch (const std::exception& e) {
            w_.reportError(GetMsg("部分影像未歸類"), e);
        }
        // 5.
        finish(marked, attachLevel);
    }
    // 6.
    w_.ui.showBusy(false, {});
}

void PageClassification::PM602Click() {
    const int attachLevel = attachLevelToRestore();
    const std::string caseNo = w_.sel.FCurCaseNo;
    // 1.
    std::string name;
    if (!w_.ui.inputQuery(GetMsg("輸入其他文件名稱"), GetMsg("文件名稱"), name)) return;
    try {
        const fs::path caseFolder = w_.store.caseFolder(caseNo);
        // 2.
        if (w_.customDocs.nameExists(caseFolder, name)) {
            w_.prompts.showMessage(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
            return;
        }
        // 3.
        const std::string s = w_.customDocs.add(caseFolder, name);
        if (s.empty()) return;
        // 4.
        w_.log("縮圖 歸類自訂文件 DocDir=" + s);
        const fs::path folder = w_.store.docFolder(caseNo, s);
        if (!existsAtAll(folder)) createFolder(folder);
        w_.store.editCaseDocList('A', -1, "1", s, caseNo);
        // The list is kept here and grown for each moved page, so with 2 listed pages the marked
        // pages get positions 3, 4 and so on.
        std::vector<std::string> list = w_.store.readList(folder / control::kContextFile);
        // 5.
        const std::string formId = w_.customDocs.formId(caseFolder, s);
        const std::vector<std::string> marked = w_.ui.markedPageFiles();
        try {
            for (const std::string& p : marked) {
                const std::string page = control::makePageFileName(static_cast<long long>(list.size()) + 1, formId,
                                                                   fs::path(p).extension().string());
                movePage(p, s, page);
                list.push_back(page);
            }
        } catch (const std::exception& e) {
            w_.reportError(GetMsg("部分影像未歸類"), e);
        }
        // 6.
        finish(marked, attachLevel);
        if (DocTreeNode* c = w_.tree.find(w_.sel.FCaseNode)) DocTree::expandAll(c);
        w_.ui.treeChanged();
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("自訂文件未建立"), e);
    }
}

}  // namespace dokarscan::workspace
