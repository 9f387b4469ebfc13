/*
 * Asks the server how one case is to be transferred and turns the reply into a TransferInfo
 * holding the mode, the FTP folder and the enciphered connection data, which ParseFtpConnectInfo
 * deciphers and splits. RequestCaseFtpsInfo must run for each case before SetupFtpsClient copies
 * that case's data into the FTP library's shared settings. Once read, the connection line is
 * hidden in the session memo.
 */
#include "control/transfer/TransferInfo.h"

#include "control/properties/ControlProperties.h"
#include "control/server/ReplyConventions.h"
#include "control/server/ServerParameters.h"
#include "control/server/ServerReason.h"
#include "control/server/ServerSession.h"
#include "support/FtpTransfer.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "support/TextCipher.h"

namespace dokarscan::control {

namespace {

constexpr const char* kFtpsService = "service/dokarc/DOKARC02/ftps";
// The reply's fifth line (index 4) holds the enciphered connection data.
constexpr size_t kConnectionLine = 4;

// The memo keeps the reply for the diagnostics; the connection data must not
// show there, not even enciphered.
void hideConnectionLine(support::ReplyMemo& memo) {
    std::vector<std::string> lines = memo.lines();
    // A reply too short to have that line, or with the line empty, is left as it is.
    if (lines.size() <= kConnectionLine || lines[kConnectionLine].empty()) return;
    lines[kConnectionLine] = hiddenValue(lines[kConnectionLine]);
    // The memo is rebuilt line by line, with the hidden value in place of the connection data.
    memo.clear();
    for (const std::string& line : lines) memo.addLine(line);
}

}  // namespace

void TransferInfo::clearConnectionData() {
    // Cleared data default to TLS, so a later parse with an unknown scheme keeps TLS.
    ftpUseTls = true;
    ftpHost.clear();
    ftpPort = 0;
    ftpUser.clear();
    ftpPassword.clear();
}

void ParseFtpConnectInfo(TransferInfo& info, const std::string& cipherText, const std::string& key) {
    // Empty cipher text leaves the info without connection data.
    if (cipherText.empty()) return;
    std::string plain;
    try {
        // The "D" call uses the session's key; any failure becomes a TransferInfoError without the
        // library's text.
        plain = support::EncryptText("D", cipherText, key);
    } catch (const std::exception&) {
        throw TransferInfoError("The server's FTP connection data cannot be deciphered.");
    }
    // The plain text holds scheme, host, port, user and password separated by "!@!", and any
    // fields past the fifth are ignored.
    const std::vector<std::string> fields = support::SplitToNewList("!@!", plain);
    if (fields.size() < 5)
        throw TransferInfoError("The server's FTP connection data hold " + std::to_string(fields.size()) +
                                " fields instead of 5.");
    int port = 0;
    if (!ParseWholeNumber(fields[2], port)) throw TransferInfoError("The server's FTP port is not a number.");
    // Only "ftps" and "ftp" change the TLS choice; any other scheme keeps what the info already
    // had.
    if (fields[0] == "ftps")
        info.ftpUseTls = true;
    else if (fields[0] == "ftp")
        info.ftpUseTls = false;
    info.ftpHost = fields[1];
    info.ftpPort = port;
    info.ftpUser = fields[3];
    info.ftpPassword = fields[4];
}

bool RequestCaseFtpsInfo(ServerSession& session, TransferInfo& info, const std::string& caseNo,
                         const std::string& action, const std::string& userUnit) {
    const support::HttpFields fields = {
        {"product", session.workNo}, {"case_no", caseNo}, {"department", userUnit}, {"action", action}};
    session.memo.clear();
    if (!support::HttpPostMultipart(session.client, session.url + kFtpsService, fields, session.rewrite,
                                    session.memo)) {
        session.lastError = TransportErrorText(",");
        return false;
    }
    const support::ReplyMemo& memo = session.memo;
    const std::string first = memo.line(0);
    // A first line of "1" with "nodata" on the second means the server needs nothing of this case,
    // which counts as success with no folder or connection data; any other "1" is a refusal.
    if (first == "1") {
        if (memo.line(1) == "nodata") {
            info.transferMode = TransferInfo::NothingToSend;
            info.ftpImagePath.clear();
            info.clearConnectionData();
            return true;
        }
        session.lastError = RefusalText(memo);
        return false;
    }
    if (ReplyHoldsTag(memo, kLoginPageTag)) {
        session.lastError = LoginExpiredText();
        return false;
    }
    if (first != "0") {
        session.lastError = support::GetMsg("錯誤原因:") + ServerReason(memo, 0);
        return false;
    }

    // The result is built on a copy and stored only at the end, so a throw from
    // ParseFtpConnectInfo leaves the caller's info as it was.
    TransferInfo next = info;
    // A third line of "Y" selects FTP; anything else, even a missing line, selects HTTP.
    next.transferMode = memo.line(2) == "Y" ? TransferInfo::Ftp : TransferInfo::Http;
    next.ftpImagePath.clear();
    // Connection data of an earlier case never serve this one.
    next.clearConnectionData();
    // The folder and connection data count only when the reply has a fourth line.
    const bool hasFolderLine = memo.lineCount() > 3;
    const std::string folder = memo.line(3);
    // The connection line is read before hideConnectionLine rewrites it in the memo.
    const std::string connection = memo.line(kConnectionLine);
    hideConnectionLine(session.memo);
    if (hasFolderLine) {
        next.ftpImagePath = folder;
        ParseFtpConnectInfo(next, connection, session.cipherKey());
    }
    info = next;
    return true;
}

void SetupFtpsClient(const TransferInfo& info, support::ReplyMemo& log) {
    support::FtpHost = info.ftpHost;
    support::FtpPort = info.ftpPort;
    support::FtpUser = info.ftpUser;
    support::FtpPassword = info.ftpPassword;
    support::FtpBaseDir.clear();
    support::UseSSL = info.ftpUseTls;
    // The data channel is always enciphered and passive mode is always used, whatever the server's
    // scheme.
    support::EncryptDataChannel = true;
    support::PassiveMode = true;
    // The library keeps a pointer to the log, so the memo must outlive the FTP steps that follow.
    support::FtpLogMemo = &log;
}

}  // namespace dokarscan::control
