/*
 * Fetches a case that lives on the server into its download folder. DownloadCase checks the case
 * number, asks the server for transfer information (kept in transfer_), then picks the HTTP(S) or
 * FTP(S) road from its transferMode; any other mode counts as success with nothing fetched.
 * Failures end in downloadError_: the HTTP road reports through the session's lastError, which
 * DownloadCase copies over, while the FTP road writes downloadError_ itself. The HTTP road keeps
 * its outer archive and unpacks the inner "img.zip" and "att.zip" from it; the FTP road unpacks
 * one flat archive and then deletes it.
 */
#include "control/CaseDownload.h"

#include "control/ReplyConventions.h"
#include "control/ServerFileNames.h"
#include "control/ServerSession.h"
#include "support/FormatMsg.h"
#include "support/FtpTransfer.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

namespace {

// Errors go into the error_code, so cleaning up a file that may not exist never throws or hides
// the failure being reported.
void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

CaseDownload::CaseDownload(Environment env) : env_(std::move(env)) {}

void CaseDownload::busy(const std::string& text) const {
    if (env_.showBusy) env_.showBusy(text);
}

bool CaseDownload::DownloadCase(const fs::path& downloadDir, const std::string& caseNo) {
    downloadError_.clear();
    // The case number becomes a file name inside downloadDir, so anything that is not a plain path
    // component is refused before the server is asked.
    if (!support::isPlainComponent(caseNo)) {
        downloadError_ = GetMsg("錯誤原因:") + "\"" + caseNo + "\" is not a plain case number.";
        return false;
    }
    ServerSession& session = env_.session;
    bool informed = false;
    // A thrown TransferInfoError is turned into session.lastError, so a thrown failure and a
    // returned false end in the same message below.
    try {
        informed = RequestCaseFtpsInfo(session, transfer_, caseNo, "download", env_.userUnit);
    } catch (const TransferInfoError& e) {
        session.lastError = GetMsg("錯誤原因:") + e.what();
    }
    if (!informed) {
        downloadError_ = GetMsg("取案件下載資訊失敗,") + session.lastError;
        return false;
    }
    // transfer_ was just filled by RequestCaseFtpsInfo; its mode alone decides the road.
    switch (transfer_.transferMode) {
        case TransferInfo::Http:
            busy(GetMsg("案件下載中(Http),請稍候"));
            // A failed fetch stops the start-up like a failed FTP(S) fetch: going
            // on would leave the operator a case without the server's pages.
            if (!DownloadCaseHttp(downloadDir, caseNo)) {
                // DownloadCaseHttp leaves its reason in session.lastError, not in downloadError_,
                // so it is copied here.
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
    // Checked again because DownloadCaseHttp is public and can be called without DownloadCase.
    if (!support::isPlainComponent(caseNo)) {
        session.lastError = GetMsg("錯誤原因:") + "\"" + caseNo + "\" is not a plain case number.";
        return false;
    }
    const fs::path archive = downloadDir / (caseNo + ".zip");
    const std::string query =
        support::HttpQuery({{"data", env_.data}, {"verify", env_.verify}, {"case_no", caseNo}, {"file", ""}});
    if (!support::HttpDownloadFile(session.client, session.url, kCaseService, query, archive, session.rewrite,
                                   session.memo)) {
        session.lastError = TransportErrorText(" ");
        removeQuietly(archive);  // an error page is no case archive
        return false;
    }
    // A reply memo whose first line is "1" is the server's refusal; RefusalText builds the message
    // from that memo.
    if (session.memo.line(0) == "1") {
        session.lastError = RefusalText(session.memo) + "。";
        return false;
    }
    // A reply holding the login-page tag means the session has expired; the saved file is that
    // page, not an archive, so it is removed.
    if (ReplyHoldsTag(session.memo, kCaseLoginPageTag)) {
        session.lastError = LoginExpiredText();
        removeQuietly(archive);
        return false;
    }
    std::error_code ec;
    // A successful request with no archive on disk means the server has no file for the case:
    // lastError gets the not-found text, but true is returned so the start-up goes on.
    if (!fs::exists(archive, ec)) {
        session.lastError = GetMsg("找不到影像");
        return true;
    }
    try {
        // The outer archive must be unpacked first, because findServerFile only finds "img.zip"
        // and "att.zip" after that; the outer one is unpacked with true, the inner ones with
        // false.
        support::UnzipFile(archive, downloadDir, true);
        if (fs::path inner = findServerFile(downloadDir, "img.zip"); !inner.empty())
            support::UnzipFile(inner, downloadDir, false);
        if (fs::path inner = findServerFile(downloadDir, "att.zip"); !inner.empty()) {
            const fs::path attDir = downloadDir / "AttFile";
            fs::create_directories(attDir);
            support::UnzipFile(inner, attDir, false);
        }
    } catch (const std::exception& e) {
        // An unpacking failure may come from a login page saved under the archive's name, so the
        // file is searched for the tag to report an expired login instead of an unzip error.
        session.lastError = FileHoldsTag(archive, kCaseLoginPageTag, kLoginPageSearch) ? LoginExpiredText()
                                                                                       : GetMsg("錯誤原因:") + e.what();
        removeQuietly(archive);  // no upload may take it for the case as first downloaded
        return false;
    }
    return true;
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
        // The connection is closed even when connecting failed.
        support::FtpDisconnect();
        return false;
    }
    const fs::path archive = downloadDir / (caseNo + ".zip");
    const bool fetched = support::FtpDownload(transfer_.ftpImagePath, caseNo + ".zip", archive, env_.ftpLog);
    // Closed before the result is checked or anything is unpacked, so no path leaves the
    // connection open.
    support::FtpDisconnect();
    if (!fetched) {
        downloadError_ = support::FormatMsg(GetMsg("錯誤原因:%s"), {support::FtpLastMessage});
        removeQuietly(archive);
        return false;
    }
    try {
        support::UnzipFile(archive, downloadDir, false);
    } catch (const std::exception& e) {
        downloadError_ = GetMsg("錯誤原因:") + e.what();
        removeQuietly(archive);
        return false;
    }
    // Unlike the HTTP road, the FTP archive is deleted once it is unpacked.
    removeQuietly(archive);
    return true;
}

}  // namespace dokarscan::control
