/*
 * Downloads one case archive from an HTTP service into a folder, then unpacks it and its inner
 * archives. The reply memo filled by the download decides the outcome, and the checks run in this
 * order: transport failure, then refusal (a first line of "1"), then the login page. Only after
 * these is the archive unpacked. The zip is discarded after a transport failure, the login page or
 * a failed unpack.
 */
#include "control/transfer/CaseArchiveFetch.h"

#include "control/server/ReplyConventions.h"
#include "control/store/ServerFileNames.h"
#include "control/store/StoreFiles.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

bool FetchCaseArchive(const CaseArchiveService& from, const fs::path& dir, const std::string& caseNo,
                      const std::string& data, const std::string& verify, const std::vector<InnerArchive>& inner,
                      std::string& error) {
    // This is checked first because the case number becomes the archive's file name inside dir.
    if (!support::isPlainComponent(caseNo)) {
        error = GetMsg("錯誤原因:") + "\"" + caseNo + "\" is not a plain case number.";
        return false;
    }
    const fs::path archive = dir / (caseNo + ".zip");
    const std::string query =
        support::HttpQuery({{"data", data}, {"verify", verify}, {"case_no", caseNo}, {"file", ""}});
    if (!support::HttpDownloadFile(from.client, from.url, std::string(from.service), query, archive, from.rewrite,
                                   from.memo)) {
        error = TransportErrorText(" ");
        discardFile(archive);  // an error page is no case archive
        return false;
    }
    if (from.memo.line(0) == "1") {
        error = RefusalText(from.memo) + std::string(from.refusalEnd);
        return false;
    }
    if (ReplyHoldsTag(from.memo, from.loginTag)) {
        error = LoginExpiredText();
        discardFile(archive);
        return false;
    }
    std::error_code ec;
    // A reply that wrote no file still returns true, so the caller goes on without the server's
    // pages.
    if (!fs::exists(archive, ec)) {
        error = GetMsg("找不到影像");
        return true;
    }
    try {
        support::UnzipFile(archive, dir, true);
        for (const InnerArchive& a : inner) {
            const fs::path file = findServerFile(dir, a.name);
            // An inner archive that the case lacks is skipped and is not an error.
            if (file.empty()) continue;
            fs::path target = dir;
            if (!a.folder.empty()) {
                target /= a.folder;
                fs::create_directories(target);
            }
            support::UnzipFile(file, target, false);
        }
    } catch (const std::exception& e) {
        // A failed unpack may mean the login page was saved as the archive, so the file is
        // searched for the tag before the unpack's own reason is shown.
        error = FileHoldsTag(archive, from.loginTag, kLoginPageSearch) ? LoginExpiredText()
                                                                       : GetMsg("錯誤原因:") + e.what();
        discardFile(archive);  // no upload may take it for the case as first downloaded
        return false;
    }
    return true;
}

}  // namespace dokarscan::control
