#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FakeServer.h"

namespace dokarscan::fakeserver {

// The case intake of the demo back office: the new-case test, the transfer
// information, the case upload with its notification after FTP(S), and the
// report of used old cases. It keeps what it received; tests configure it and
// read it through of(server) once the modules are installed.
class UploadBackOffice {
public:
    // An FTP(S) server the transfer information names. Its connection data go
    // out enciphered with the text key of the local settings.
    struct FtpTarget {
        std::string scheme = "ftps";  // "ftps" or "ftp" as the server spells it
        std::string host = "127.0.0.1";
        int port = 21;
        std::string user;
        std::string password;
        std::string imageRoot;            // remote folder; the case goes to imageRoot/product
        std::filesystem::path localRoot;  // the folder the FTP server shows as "/"
    };

    // One case as the back office holds it.
    struct ReceivedCase {
        std::string caseNo;
        std::string via;                  // "http" or "ftp"
        std::vector<RecordedPart> parts;  // the form's parts as they arrived (file part included)
        std::string archive;              // bytes of the case archive
    };

    // The back office installed on `server`. Throws when the module is not installed.
    static UploadBackOffice& of(const FakeServer& server);

    // Configuration.
    void markNotNew(const std::string& caseNo);
    void markNothingToSend(const std::string& caseNo);
    void sendOverFtp(std::optional<FtpTarget> target);

    // What arrived, oldest first.
    std::vector<ReceivedCase> received() const;
    std::vector<RecordedRequest> useOtherReports() const;

    // Handlers (public for the module's installer).
    Reply isNew(const RecordedRequest& r);
    Reply ftps(const RecordedRequest& r);
    Reply caseUpload(const RecordedRequest& r);
    Reply useOther(const RecordedRequest& r);

private:
    mutable std::mutex mutex_;
    std::set<std::string> notNew_;
    std::set<std::string> nothingToSend_;
    std::optional<FtpTarget> ftp_;
    std::vector<ReceivedCase> received_;
    std::vector<RecordedRequest> useOther_;
};

}  // namespace dokarscan::fakeserver
