/*
 * Loads an earlier case into a subfolder of the current case folder named after its number. The
 * number is first checked against folder-name rules and against names the case already uses. The
 * files are downloaded only when the folder holds no context list yet, then the lists are checked,
 * a form replacement may run, and the documents are listed. Every failure, thrown or returned,
 * ends as a message in the result with ok left false.
 */
#include "workspace/OldCaseLoader.h"

#include <algorithm>

#include "control/CaseFileNames.h"
#include "control/CaseStore.h"
#include "control/OldCaseDownload.h"
#include "control/OldCaseFormReplacement.h"
#include "control/ServerFileNames.h"
#include "control/StoreFiles.h"
#include "control/UseCaseMarks.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::GetMsg;

OldCaseLoader::OldCaseLoader(Environment env) : env_(std::move(env)) {}

fs::path OldCaseLoader::oldDir(const std::string& oldCaseNo) const {
    return env_.store.caseFolder(env_.caseNo) / oldCaseNo;
}

// Returns the refusal text, or an empty string when the number may be used. The comparisons ignore
// ASCII case, so "upload" is refused like "Upload", and a number equal to any document folder
// listed for the current case is refused too.
std::string OldCaseLoader::refusalOf(const std::string& oldCaseNo) const {
    const std::string refused = support::FormatMsg(GetMsg("簽報書編號%s不能作為資料夾名稱,無法載入"), {oldCaseNo});
    if (!support::isPlainComponent(oldCaseNo)) return refused;
    for (const char* reserved : {"Attach", "S_Attach", "Upload", "Download", "AttFile"})
        if (support::EqualsIgnoreAsciiCase(oldCaseNo, reserved)) return refused;
    for (const std::string& docDir : env_.store.readList(env_.store.caseDocNoFile(env_.caseNo)))
        if (support::EqualsIgnoreAsciiCase(oldCaseNo, docDir)) return refused;
    return {};
}

void OldCaseLoader::requirePlainLists(const fs::path& oldDir, const control::CaseStore& store) {
    control::requirePlainLines(store.readList(oldDir / control::kContextFile), control::kContextFile);
    control::requirePlainLines(store.readList(oldDir / control::kDocDirFile), control::kDocDirFile);
    control::requirePlainLines(store.readList(oldDir / control::kCaseDocNoFile), control::kCaseDocNoFile);
}

OldCaseLoader::Result OldCaseLoader::load(const std::string& oldCaseNo, const std::string& workNo,
                                          const std::string& isOld) {
    Result r;
    if (r.message = refusalOf(oldCaseNo); !r.message.empty()) return r;
    std::string data, verify;
    // When several entries carry the number, the last one's data and verify win; when none does,
    // both stay empty and are passed to the download as such.
    for (const control::OldCaseInfo& old : control::parseOldCaseInfo(env_.oldCaseInfo)) {
        if (old.caseNo != oldCaseNo) continue;
        data = old.data;
        verify = old.verify;
    }
    const fs::path dir = oldDir(oldCaseNo);
    try {
        // A present context file marks a finished earlier download, so the folder is reused
        // without going to the network.
        if (!control::isFile(dir / control::kContextFile)) {
            // What an earlier, failed load left behind.
            if (control::existsAtAll(dir)) support::RemoveTreeInsideRoot(dir, env_.store.caseFolder(env_.caseNo));
            control::createFolder(dir);
            if (env_.showBusy) env_.showBusy(GetMsg("影像下載中"));
            control::OldCaseDownload download({env_.client, env_.url, env_.rewrite, env_.memo});
            if (!download.download(dir, oldCaseNo, data, verify)) {
                r.message = oldCaseNo + GetMsg("載入異動影像時,網路發生錯誤") + download.error();
                return r;
            }
        }
        // Runs on reused folders too, so the lists are checked on every load, not only after a
        // download.
        requirePlainLists(dir, env_.store);
        if (control::OldCaseFormReplacement::applies(workNo, support::AsciiUpper(isOld)))
            control::OldCaseFormReplacement::run(dir);
        r.docs = OldCaseDocuments::list(dir, env_.scope, env_.store, env_.marks);
    } catch (const std::exception& e) {
        r.message = oldCaseNo + GetMsg("錯誤原因:") + e.what();
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace dokarscan::workspace
