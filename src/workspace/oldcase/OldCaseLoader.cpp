/*
 * Loads one old case into a folder under the current case's old-case folder, for the old-case
 * dialog. load refuses a number that cannot name a folder and takes the data and verify values of
 * the matching old-case info entry. It downloads only when the folder has no page list yet,
 * clearing what a failed load left. It then checks the lists, refuses a case without pages,
 * applies the form replacement when it applies and lists the documents offered. Each failure,
 * returned or thrown, ends as the Result's message with ok false.
 */
#include "workspace/oldcase/OldCaseLoader.h"

#include <algorithm>

#include "control/oldcase/OldCaseDownload.h"
#include "control/oldcase/OldCaseFormReplacement.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ServerFileNames.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "control/transfer/CaseRestore.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::GetMsg;

// The store, marks, client and memo are held by reference, so they must outlive the loader.
OldCaseLoader::OldCaseLoader(Environment env) : env_(std::move(env)) {}

fs::path OldCaseLoader::oldDir(const std::string& oldCaseNo) const {
    return folderOf(env_.store.caseFolder(env_.caseNo), oldCaseNo);
}

fs::path OldCaseLoader::folderOf(const fs::path& caseFolder, const std::string& oldCaseNo) {
    return caseFolder / control::kOldCaseFolder / oldCaseNo;
}

std::string OldCaseLoader::refusalOf(const std::string& oldCaseNo) {
    // Old cases live in a folder of their own, so only the name itself matters.
    if (control::isDownloadedName(oldCaseNo)) return {};
    return support::FormatMsg(GetMsg("簽報書編號%s不能作為資料夾名稱,無法載入"), {oldCaseNo});
}

void OldCaseLoader::requirePlainLists(const fs::path& oldDir, const control::CaseStore& store) {
    // The same reading and the same rule as for the case's own download.
    control::NormalizeDownloadListNames(oldDir);
    control::CheckDownloadLists(oldDir, store);
    // Taking over a document listed twice would copy its pages twice.
    control::RequireDocumentsListedOnce(oldDir, store);
}

OldCaseLoader::Result OldCaseLoader::load(const std::string& oldCaseNo, const std::string& workNo,
                                          const std::string& isOld) {
    Result r;
    // The number is refused before any path is built from it or anything touches the disk.
    if (r.message = refusalOf(oldCaseNo); !r.message.empty()) return r;
    std::string data, verify;
    // With several entries for the number the last one's values are used; with none, both stay
    // empty and go to the download as they are.
    for (const control::OldCaseInfo& old : control::parseOldCaseInfo(env_.oldCaseInfo)) {
        if (old.caseNo != oldCaseNo) continue;
        data = old.data;
        verify = old.verify;
    }
    const fs::path dir = oldDir(oldCaseNo);
    try {
        // The page list file marks a finished earlier download; when it is there, nothing is
        // downloaded again.
        if (!control::isFile(dir / control::kContextFile)) {
            // What an earlier, failed load left behind.
            if (control::existsAtAll(dir)) support::RemoveTreeInsideRoot(dir, env_.store.caseFolder(env_.caseNo));
            // The parent is made first because the case's old-case folder may not exist yet.
            control::createFolder(dir.parent_path());
            control::createFolder(dir);
            if (env_.showBusy) env_.showBusy(GetMsg("影像下載中"));
            control::OldCaseDownload download({env_.client, env_.url, env_.rewrite, env_.memo});
            // A failed download leaves no page list file, so the next load clears the folder and
            // downloads again.
            if (!download.download(dir, oldCaseNo, data, verify)) {
                r.message = oldCaseNo + GetMsg("載入異動影像時,網路發生錯誤") + download.error();
                return r;
            }
        }
        requirePlainLists(dir, env_.store);
        // The server had no archive ("NO_FILE"), or one without pages.
        const std::vector<std::string> pages = env_.store.readList(dir / control::kContextFile);
        // An empty list also counts here, since all_of is true on no elements.
        if (std::all_of(pages.begin(), pages.end(), [](const std::string& p) { return p.empty(); })) {
            r.message = support::FormatMsg(GetMsg("簽報書編號%s沒有影像"), {oldCaseNo});
            return r;
        }
        if (control::OldCaseFormReplacement::applies(workNo, support::AsciiUpper(isOld)))
            control::OldCaseFormReplacement::run(dir);
        r.docs = OldCaseDocuments::list(dir, env_.scope, env_.store, env_.marks);
    } catch (const std::exception& e) {
        r.message = oldCaseNo + GetMsg("錯誤原因:") + e.what();
        return r;
    }
    // Reached only after every step has passed.
    r.ok = true;
    return r;
}

}  // namespace dokarscan::workspace
