#include "workspace/scan/PageFiling.h"

#include <algorithm>
#include <system_error>

#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseStore.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/PageCommit.h"
#include "control/store/PendingPageNames.h"
#include "control/store/WarehouseScope.h"
#include "support/FolderHelpers.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/scan/FreePageName.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::GetMsg;

PageFiling::PageFiling(ScanState& state, control::CaseStore& store, const control::FormLookup& lookup,
                       control::DocOperations& ops, const control::WarehouseScope& scope, FilingSettings settings)
    : s_(state), store_(store), lookup_(lookup), ops_(ops), scope_(scope), settings_(std::move(settings)) {}

std::string PageFiling::GetFormIDBarcode() const {
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i) {
        const std::string& t = info.Texts[static_cast<std::size_t>(i)];
        if (static_cast<int>(t.size()) == settings_.formIdLen && scope_.isDocInWarehouseScope(t) &&
            lookup_.isFormValid(t, false, 0))
            return t;
    }
    return {};
}

std::string PageFiling::GetCaseNoBarcode() const {
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i) {
        const std::string& t = info.Texts[static_cast<std::size_t>(i)];
        // The number names the case folder: only a plain folder name will do.
        if (static_cast<int>(t.size()) == settings_.caseNoLen && support::isPlainComponent(t)) return t;
    }
    return {};
}

bool PageFiling::HasNoSaveFormBarcode() const {
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i)
        if (std::find(settings_.noSaveFormIds.begin(), settings_.noSaveFormIds.end(),
                      info.Texts[static_cast<std::size_t>(i)]) != settings_.noSaveFormIds.end())
            return true;
    return false;
}

void PageFiling::PrepareScannedPageTarget(std::vector<ScanAction>& actions) {
    switch (s_.kind) {
        case ScanKind::NewCase:
            fileNewCase(actions);
            break;
        case ScanKind::AddPages:
            fileAddPages(actions);
            break;
        case ScanKind::Template:
            fileTemplate(actions);
            break;
        case ScanKind::ReplacePage:
            s_.pageFile.clear();
            s_.targetPath.clear();
            break;
    }
}

std::string PageFiling::dividedDocDir(const std::string& found, const std::string& docNo, const std::string& formId) {
    if (found.empty() || (control::formPartOfCode(formId) == "01" && ops_.getDocPageCount(s_.caseNo, found) > 0))
        return ops_.makeUniqueDirName(store_.caseFolder(s_.caseNo), docNo);
    return found;
}

void PageFiling::enterDocFolder(const std::string& docDir, bool listIt) {
    s_.docDir = docDir;
    if (s_.firstDocDir.empty()) s_.firstDocDir = docDir;
    const fs::path folder = store_.docFolder(s_.caseNo, docDir);
    s_.docPath = folder / "";
    fs::create_directories(folder);
    // Whether to list it is read from the list, not from the folder: a folder
    // that a crash left unlisted is listed by the next page, before that page
    // is written, so every filed page stays reachable from the document list.
    if (!listIt) return;
    const std::vector<std::string> docs = store_.readList(store_.caseDocNoFile(s_.caseNo));
    if (std::find(docs.begin(), docs.end(), docDir) == docs.end())
        store_.editCaseDocList('A', 0, "1", docDir, s_.caseNo);
}

bool PageFiling::choosePageFile(const std::string& formId, std::vector<ScanAction>& actions) {
    const FreePageName::Result name =
        FreePageName::choose(store_.readList(store_.contextFile(s_.caseNo, s_.docDir)), formId, settings_.imageExt);
    if (!name.ok()) {
        actions.emplace_back(ScanAction::Kind::Message, name.refusal);
        return false;
    }
    s_.pageFile = name.name;
    return true;
}

void PageFiling::fileNewCase(std::vector<ScanAction>& actions) {
    s_.pageFile.clear();
    s_.targetPath.clear();
    std::string formId = GetFormIDBarcode();
    if (lookup_.isDivPageForm(formId)) s_.dividerFormId = formId;
    if (lookup_.isGuideForm(formId)) s_.guideFormId = formId;
    const bool dividing = lookup_.isFormInScanMode(formId);
    // A page without a dividing form of its own belongs to the guide form seen last.
    if (!dividing && !s_.guideFormId.empty()) formId = s_.guideFormId;
    const std::string docNo = lookup_.docNoOfForm(formId);
    // The first page of a dividing form after a divider opens a case.
    if (!formId.empty() && lookup_.isFormInScanMode(formId) && !s_.dividerFormId.empty()) {
        s_.pageCount = 0;
        actions.emplace_back(ScanAction::Kind::ClearViewers);
        // Only the radio group is cleared: every case of the run keeps the
        // current answer, which the filing writes into its CaseIndex.dat.
        actions.emplace_back(ScanAction::Kind::ResetAddCredit);
        s_.caseNo = GetCaseNoBarcode();
        s_.guideFormId.clear();
        s_.dividerFormId.clear();
    }
    // Without a number the case is an unassigned one; when those have run
    // out the page is refused rather than filed without a case.
    if (s_.caseNo.empty() && !store_.newUnassignedCaseNo(s_.caseNo)) {
        s_.caseNo.clear();
        actions.emplace_back(ScanAction::Kind::Message, GetMsg("未配號案件編號已用完,此頁未存檔"));
        return;
    }
    // A case scanned again replaces its local copy.
    const fs::path caseFolder = store_.caseFolder(s_.caseNo);
    std::error_code ec;
    if (s_.pageCount == 0 && fs::exists(caseFolder, ec)) control::CaseRemoval(store_).remove(s_.caseNo);
    fs::create_directories(caseFolder);
    // The document's folder (a copy folder for a divided one), or the
    // attachment folder for a page of no document.
    std::string docDir;
    if (!docNo.empty()) {
        const std::string found = ops_.findDocDir(s_.caseNo, docNo);
        docDir = lookup_.isDocDivided(docNo) ? dividedDocDir(found, docNo, formId) : docNo;
    } else {
        docDir = settings_.attachDir;
    }
    enterDocFolder(docDir, docDir != settings_.attachDir);
    // The name never lands on a listed page.
    if (!choosePageFile(formId, actions)) {
        s_.pageFile.clear();
        return;
    }
    if (HasNoSaveFormBarcode()) return;
    // The case's first page lists the case and shows its node.
    if (s_.pageCount == 0) {
        store_.editCaseList('A', 0, s_.caseNo);
        store_.saveCaseIndex(caseFolder);
        actions.emplace_back(ScanAction::Kind::AddCaseNode, s_.caseNo);
    }
    // Written under the pending name; the list gives it its name (commitPage).
    s_.targetPath = control::pendingPagePath(s_.docPath, s_.pageFile);
}

void PageFiling::fileAddPages(std::vector<ScanAction>& actions) {
    s_.pageFile.clear();
    s_.targetPath.clear();
    support::requirePlainComponent(s_.caseNo, "案件編號");
    std::string formId = GetFormIDBarcode();
    if (lookup_.isGuideForm(formId)) s_.guideFormId = formId;
    if (!s_.guideFormId.empty()) formId = s_.guideFormId;
    const std::string docNo = lookup_.docNoOfForm(formId);
    std::string docDir = docNo.empty() ? std::string() : ops_.findDocDir(s_.caseNo, docNo);
    if (settings_.mode == control::ScanMode::Escan && settings_.modeName == GetMsg("補件掃描") && !docNo.empty())
        docDir = ops_.findDocDirWithRoom(s_.caseNo, docNo);
    if (!docNo.empty() && lookup_.isDocDivided(docNo)) {
        if (s_.caseNodeSelected) {
            const std::string chosen = dividedDocDir(docDir, docNo, formId);
            if (chosen != docDir) s_.pageCount = 0;
            docDir = chosen;
        } else if (docDir.empty()) {
            // No copy of the document yet: a first copy folder, as from the case node.
            docDir = ops_.makeUniqueDirName(store_.caseFolder(s_.caseNo), docNo);
        }
    } else if (!docNo.empty()) {
        docDir = docNo;
    } else {
        docDir = settings_.attachDir;
    }
    enterDocFolder(docDir, !control::isAttachFolder(docDir));
    if (!choosePageFile(formId, actions)) return;
    s_.targetPath = control::pendingPagePath(s_.docPath, s_.pageFile);
}

void PageFiling::fileTemplate(std::vector<ScanAction>& actions) {
    if (s_.pageCount != 0) return;  // later pages go into the same file
    const fs::path file = s_.docPath / s_.pageFile;
    std::error_code ec;
    fs::remove(file, ec);
    s_.targetPath = file;
    std::string texts;
    for (int i = 0; i < s_.barcodeInfo.Count; ++i) texts += s_.barcodeInfo.Texts[static_cast<std::size_t>(i)];
    actions.emplace_back(ScanAction::Kind::Message, GetMsg("辨識到的BarCode:") + "\r" + texts);
}

void PageFiling::commitPage() {
    if (s_.kind != ScanKind::NewCase && s_.kind != ScanKind::AddPages) return;
    if (s_.targetPath.empty()) return;
    control::PageCommit(store_).commit(s_.caseNo, s_.docDir, s_.pageFile);
    s_.targetPath = s_.docPath / s_.pageFile;
}

}  // namespace dokarscan::workspace
