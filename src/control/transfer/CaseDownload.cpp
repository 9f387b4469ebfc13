/*
 * Fetches a case's files from the server into a download folder. DownloadCase asks the server how
 * to transfer the case, which fills transfer_. It then takes either the HTTP path through
 * FetchCaseArchive or the FTP(S) path; any other mode fetches nothing. Failures end in
 * downloadError_, which the HTTP path fills from session.lastError. Busy text shows only when a
 * showBusy callback is set.
 */
#include "control/transfer/CaseDownload.h"

#include "control/server/ReplyConventions.h"
#include "control/server/ServerSession.h"
#include "control/store/CaseWorkFolders.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/CaseArchiveFetch.h"
#include "support/FormatMsg.h"
#include "support/FtpTransfer.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

CaseDownload::CaseDownload(Environment env) : env_(std::move(env)) {}

void CaseDownload::busy(const std::string& text) const {
    if (env_.showBusy) env_.showBusy(text);
}

bool CaseDownload::DownloadCase(const fs::path& downloadDir, const std::string& caseNo) {
    // This is cleared first so an error from an earlier call never outlives a successful one.
    downloadError_.clear();
    if (!support::isPlainComponent(caseNo)) {
        downloadError_ = GetMsg("錯誤原因:") + "\"" + caseNo + "\" is not a plain case number.";
        return false;
    }
    ServerSession& session = env_.session;
    bool informed = false;
    try {
        informed = RequestCaseFtpsInfo(session, transfer_, caseNo, "download", env_.userUnit);
    } catch (const TransferInfoError& e) {
        // A thrown transfer-info error is turned into session.lastError, so both ways of failing
        // give the one message below.
        session.lastError = GetMsg("錯誤原因:") + e.what();
    }
    if (!informed) {
        downloadError_ = GetMsg("取案件下載資訊失敗,") + session.lastError;
        return false;
    }
    switch (transfer_.transferMode) {
        case TransferInfo::Http:
            busy(GetMsg("案件下載中(Http),請稍候"));
            // A failed fetch stops the start-up like a failed FTP(S) fetch: going
            // on would leave the operator a case without the server's pages.
            if (!DownloadCaseHttp(downloadDir, caseNo)) {
                downloadError_ = session.lastError;
                return false;
            }
            return true;
        case TransferInfo::Ftp:
            busy(GetMsg("案件下載中(Ftp),請稍候"));
            return downloadOverFtp(downloadDir, caseNo);
        default:
            return true;  // nothing to fetch
    }
}

bool CaseDownload::DownloadCaseHttp(const fs::path& downloadDir, const std::string& caseNo) {
    ServerSession& session = env_.session;
    // The case service answers like the old-case service; a refusal reason gets "。" after it.
    const CaseArchiveService from{.client = session.client,
                                  .url = session.url,
                                  .service = kCaseService,
                                  .rewrite = session.rewrite,
                                  .memo = session.memo,
                                  .loginTag = kCaseLoginPageTag,
                                  .refusalEnd = "。"};
    // img.zip goes into the download folder itself and att.zip into kAttFileFolder. The reason for
    // a failure lands in session.lastError, which DownloadCase copies.
    return FetchCaseArchive(from, downloadDir, caseNo, env_.data, env_.verify,
                            {{"img.zip", ""}, {"att.zip", kAttFileFolder}}, session.lastError);
}

bool CaseDownload::downloadOverFtp(const fs::path& downloadDir, const std::string& caseNo) {
    SetupFtpsClient(transfer_, env_.ftpLog);
    // The log may not outlive this download; nothing is logged without one.
    struct LogOff {
        ~LogOff() { support::FtpLogMemo = nullptr; }
    } logOff;
    if (!support::FtpConnect()) {
        // The server's own answer (a refused login, say) follows on a line of its own.
        downloadError_ = support::FormatMsg(GetMsg("無法連上Ftp主機,錯誤原因:%s") + "\r%s",
                                            {support::FtpLastError, support::FtpLastReply()});
        // The session is ended on this path too, just as after a download.
        support::FtpDisconnect();
        return false;
    }
    const fs::path archive = downloadDir / (caseNo + ".zip");
    const bool fetched = support::FtpDownload(transfer_.ftpImagePath, caseNo + ".zip", archive, env_.ftpLog);
    // The connection is closed before the result is checked, so it ends whether the download
    // worked or not.
    support::FtpDisconnect();
    if (!fetched) {
        downloadError_ = support::FormatMsg(GetMsg("錯誤原因:%s"), {support::FtpLastMessage});
        discardFile(archive);
        return false;
    }
    try {
        // The archive is unpacked with false, unlike the HTTP path's true. The zip is dropped
        // afterward, whereas the HTTP path keeps it.
        support::UnzipFile(archive, downloadDir, false);
    } catch (const std::exception& e) {
        downloadError_ = GetMsg("錯誤原因:") + e.what();
        discardFile(archive);
        return false;
    }
    discardFile(archive);
    return true;
}

}  // namespace dokarscan::control
