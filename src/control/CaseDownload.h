#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "control/transfer/TransferInfo.h"

namespace dokarscan::support {
class ReplyMemo;
}

namespace dokarscan::control {

struct ServerSession;

// The fetch of a case that already lives on the server, into the case's
// download folder, over HTTP(S) or FTP(S) as the server's transfer information
// says. Over HTTP(S) the reply is an archive holding "img.zip" (pages and list
// files) and "att.zip" (attachments); over FTP(S) it is the flat "<case>.zip".
// Every archive is checked entry by entry before anything of it is written.
class CaseDownload {
public:
    struct Environment {
        ServerSession& session;
        std::string data;      // the `data` property, sent percent-encoded
        std::string verify;    // the `verify` property
        std::string userUnit;  // the `userunit` property, for the transfer information
        support::ReplyMemo& ftpLog;
        // Shows the busy panel with a text; may be empty.
        std::function<void(const std::string&)> showBusy;
    };

    explicit CaseDownload(Environment env);

    // Asks how the case travels, then fetches and unpacks it into
    // `downloadDir`. False with the reason in downloadError() when the
    // transfer information, the transfer or the unpacking failed, or when an
    // archive was refused as unsafe. A server that has no file for the case
    // (HTTP) or nothing to send is no failure: the folder then stays as it was.
    bool DownloadCase(const std::filesystem::path& downloadDir, const std::string& caseNo);

    // The HTTP(S) road alone: GET of the case archive into
    // downloadDir/<case>.zip (kept), unpacked with its folders, then its
    // "img.zip" unpacked flat into downloadDir and its "att.zip" flat into
    // downloadDir/AttFile. False with the reason in the session's lastError.
    // True with lastError "找不到影像" when the server has no file.
    bool DownloadCaseHttp(const std::filesystem::path& downloadDir, const std::string& caseNo);

    const std::string& downloadError() const { return downloadError_; }
    const TransferInfo& transferInfo() const { return transfer_; }

    static constexpr const char* kCaseService = "service/dokarc/DOKARC04/case";

private:
    bool downloadOverFtp(const std::filesystem::path& downloadDir, const std::string& caseNo);
    void busy(const std::string& text) const;

    Environment env_;
    TransferInfo transfer_;
    std::string downloadError_;
};

}  // namespace dokarscan::control
