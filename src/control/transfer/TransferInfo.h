#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace dokarscan::support {
class ReplyMemo;
}

namespace dokarscan::control {

struct ServerSession;

// How the server wants one case to travel, asked right before each case upload
// and download.
struct TransferInfo {
    enum Mode : std::uint8_t { Http = 0, Ftp = 1, NothingToSend = 2 };

    std::uint8_t transferMode = Http;
    std::string ftpImagePath;  // remote folder of the case archive; also sent with the upload
    // Connection data of the FTP(S) server, from the reply of the same request
    // only: a reply without them leaves them empty.
    bool ftpUseTls = true;  // implicit TLS unless the server says "ftp"
    std::string ftpHost;
    int ftpPort = 0;
    std::string ftpUser;
    std::string ftpPassword;

    bool hasConnectionData() const { return !ftpHost.empty(); }
    void clearConnectionData();
};

// Connection data that cannot be deciphered or read (too few fields, a port
// that is no number). The message never holds the data.
class TransferInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// POSTs product, case_no, department and action ("upload" or "download") to
// the transfer-information service and reads its reply into `info`. False with
// the reason in session.lastError on a failed request, a refusal, an expired
// login or an unknown first line; `info` is then left as it was. A reply "1"
// "nodata" means nothing to send. The enciphered connection data are hidden in
// the session's reply memo once read. Throws TransferInfoError for connection
// data that cannot be read.
bool RequestCaseFtpsInfo(ServerSession& session, TransferInfo& info, const std::string& caseNo,
                         const std::string& action, const std::string& userUnit);

// Deciphers "ftps|ftp!@!host!@!port!@!user!@!password" with the cipher key and
// sets the connection fields. Nothing for an empty text; a first field other
// than "ftps" or "ftp" leaves the TLS choice as it was.
void ParseFtpConnectInfo(TransferInfo& info, const std::string& cipherText, const std::string& key);

// Hands the connection data to the FTP(S) unit: TLS as the info says, the data
// channel protected, passive mode, the base folder "/", and `log` as its log.
void SetupFtpsClient(const TransferInfo& info, support::ReplyMemo& log);

}  // namespace dokarscan::control
