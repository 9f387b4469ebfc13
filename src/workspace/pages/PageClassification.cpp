/*
 * Moves marked thumbnail pages into another document of the selected case. PM601Click files them
 * into a form chosen from offeredRows in the document-choice dialog, with classifiedDocDir picking
 * each page's target folder; PM602Click first creates a custom document named by the operator and
 * files the pages there. Both name each page after the target's list length, move it as a one-page
 * PageMove plan through movePage, and end in finish, which renumbers the source folders, rebuilds
 * the case, clears its check results and reselects the unclassified node when that was selected.
 */
#include "workspace/pages/PageClassification.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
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
#include "workspace/tree/FormChoiceRows.h"
#include "workspace/tree/TreePorts.h"
#include "workspace/tree/TreeSelectionOwner.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::createFolder;
using control::existsAtAll;
using support::FormatMsg;
using support::GetMsg;

PageClassification::PageClassification(const TreePorts& ports)
    : data_(ports.data), model_(ports.model), window_(ports.window), prompts_(ports.prompts) {}

std::vector<std::string> PageClassification::offeredRows() const {
    return formChoiceRows(data_.tables().formInf, data_.scope(), window_.currentPageFile());
}

int PageClassification::attachLevelToRestore() const {
    // The selection's document node decides: when it is missing or not an unclassified folder, no
    // level is restored.
    const DocTreeNode* doc = model_.tree().find(model_.selection().FDocNode);
    if (!doc || !control::isAttachFolder(doc->docDir)) return 0;
    const DocTreeNode* s = model_.tree().selected();
    // Only a selected Document or Form node gives its level number; any other node gives 0.
    return s && (s->level == NodeLevel::Document || s->level == NodeLevel::Form) ? s->levelNo() : 0;
}

void PageClassification::movePage(const std::string& page, const std::string& docDir, const std::string& name,
                                  bool listDoc) {
    const std::string& caseNo = model_.selection().FCurCaseNo;
    // Only pages of the selected case are moved, each as one step for the store.
    const control::PageMove move(data_.store());
    control::PageMove::Plan plan;
    plan.targetCase = caseNo;
    // An empty folder name files the page into the unclassified folder of the side being scanned.
    plan.targetDoc = docDir.empty() ? data_.attachDir() : docDir;
    plan.listTargetDoc = listDoc;
    plan.pages.push_back(move.pageAt(page, caseNo));
    // The single page keeps the source the store gave for it and takes the new name.
    plan.pages.back().newName = name;
    move.run(plan);
}

void PageClassification::finish(const std::vector<std::string>& marked, int attachLevel) {
    const std::string caseNo = model_.selection().FCurCaseNo;
    const fs::path caseFolder = data_.store().caseFolder(caseNo);
    for (const std::string& p : marked) {
        // A failed renumbering is logged and the loop goes on, so the rebuild below still happens.
        try {
            // A page path outside the case folder leaves its folder unrenumbered.
            if (support::isInsideRoot(p, caseFolder)) data_.ops().renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            prompts_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    // Rebuilding comes first, so clearing the check results and reselecting act on the tree as it
    // is after the moves.
    model_.rebuildCaseKeepingSelection(model_.selection().FCaseNode, caseNo);
    model_.clearCheckResults(caseNo, model_.selection().FCaseNode);
    if (attachLevel) model_.selectAttachNode(attachLevel);
    model_.showSelection();
}

std::string PageClassification::classifiedDocDir(const std::string& page, const std::string& formId,
                                                 const std::string& docNo, const fs::path& caseFolder) const {
    const std::string caseNo = model_.selection().FCurCaseNo;
    const std::string s = data_.ops().getDocDirByPath(fs::path(page).parent_path(), caseNo);
    // When the page's current folder already belongs to docNo, it stays in that copy; otherwise
    // the case's folder of docNo is looked up, which may be empty.
    std::string t = control::baseDocDir(s) == docNo ? s : data_.ops().findDocDir(caseNo, docNo);
    // A document that is not divided always goes to the folder named by its number.
    if (!data_.lookup().isDocDivided(docNo)) return docNo;
    // Each copy of a divided document has a folder of its own.
    bool newCopy = t.empty();
    // A form whose part code is "01" arriving at a copy that already has pages starts a new copy.
    if (!newCopy && control::formPartOfCode(formId) == "01" && data_.ops().getDocPageCount(caseNo, t) > 0)
        newCopy = true;
    if (!newCopy) {
        const auto pages = data_.store().readList(data_.store().contextFile(caseNo, t));
        // A copy whose first listed page the server already holds is also closed; the page goes to
        // a new copy.
        newCopy = !pages.empty() && support::isPlainComponent(pages.front()) &&
                  data_.lookup().isExistingServerImage(data_.store().docFolder(caseNo, t) / pages.front());
    }
    // The new copy's folder name comes from docNo, made unique within the case folder.
    if (newCopy) t = data_.ops().makeUniqueDirName(caseFolder, docNo);
    return t;
}

void PageClassification::PM601Click() {
    const int attachLevel = attachLevelToRestore();
    // The busy panel goes up before the dialog and comes down at the end, whatever the choice.
    window_.showBusy(true, GetMsg("文件歸類中,請稍候"));
    prompts_.log("縮圖  歸類開始");
    const DocChoice choice = window_.chooseDoc(offeredRows(), false);
    // On Cancel, or with no form chosen, nothing is moved and finish is not called.
    if (choice.ok && !choice.formId.empty()) {
        const std::string caseNo = model_.selection().FCurCaseNo;
        const fs::path caseFolder = data_.store().caseFolder(caseNo);
        const std::string& f = choice.formId;
        const std::string n = data_.lookup().docNoOfForm(f);
        const std::vector<std::string> marked = window_.markedPageFiles();
        // Each marked page goes to the end of the chosen form's document.
        try {
            for (const std::string& p : marked) {
                const std::string t = classifiedDocDir(p, f, n, caseFolder);
                const fs::path folder = data_.store().docFolder(caseNo, t);
                prompts_.log("縮圖  FormID=" + f);
                // The selection's page list is read again from the target folder for each page, so
                // its number follows the pages already moved there; a target listing 4 pages names
                // the next page 5.
                model_.selectionOwner().setContextList(data_.store().readList(folder / control::kContextFile));
                const std::string name =
                    control::makePageFileName(static_cast<long long>(model_.selection().FContextList.size()) + 1, f,
                                              fs::path(p).extension().string());
                // A document the case lacks gets its folder, then its list line, within the move.
                movePage(p, t, name, !existsAtAll(folder) && t != data_.attachDir());
            }
        } catch (const std::exception& e) {
            prompts_.reportError(GetMsg("部分影像未歸類"), e);
        }
        finish(marked, attachLevel);
    }
    window_.showBusy(false, {});
}

void PageClassification::PM602Click() {
    const int attachLevel = attachLevelToRestore();
    const std::string caseNo = model_.selection().FCurCaseNo;
    std::string name;
    // Cancel returns before anything is created.
    if (!window_.inputQuery(GetMsg("輸入其他文件名稱"), GetMsg("文件名稱"), name)) return;
    try {
        const fs::path caseFolder = data_.store().caseFolder(caseNo);
        // A name already used is reported, and nothing is created.
        if (data_.customDocs().nameExists(caseFolder, name)) {
            prompts_.tell(FormatMsg(GetMsg("文件名稱:\"%s\"己存在"), {name}));
            return;
        }
        const std::string s = data_.customDocs().add(caseFolder, name);
        // An empty folder name from add ends the command quietly.
        if (s.empty()) return;
        // The new document gets its folder and its line in the case's list.
        prompts_.log("縮圖 歸類自訂文件 DocDir=" + s);
        const fs::path folder = data_.store().docFolder(caseNo, s);
        if (!existsAtAll(folder)) createFolder(folder);
        data_.store().editCaseDocList('A', -1, "1", s, caseNo);
        // The list is kept here and grown by one for each page moved; an empty folder names the
        // first page 1 and the second 2.
        std::vector<std::string> list = data_.store().readList(folder / control::kContextFile);
        const std::string formId = data_.customDocs().formId(caseFolder, s);
        const std::vector<std::string> marked = window_.markedPageFiles();
        try {
            for (const std::string& p : marked) {
                const std::string page = control::makePageFileName(static_cast<long long>(list.size()) + 1, formId,
                                                                   fs::path(p).extension().string());
                // listDoc is false because the folder and the case's list line were made above.
                movePage(p, s, page, false);
                list.push_back(page);
            }
        } catch (const std::exception& e) {
            prompts_.reportError(GetMsg("部分影像未歸類"), e);
        }
        finish(marked, attachLevel);
        // After finish the case node is expanded with all its descendants so the new document
        // shows.
        if (DocTreeNode* c = model_.tree().find(model_.selection().FCaseNode)) DocTree::expandAll(c);
        window_.treeChanged();
    } catch (const std::exception& e) {
        prompts_.reportError(GetMsg("自訂文件未建立"), e);
    }
}

}  // namespace dokarscan::workspace
