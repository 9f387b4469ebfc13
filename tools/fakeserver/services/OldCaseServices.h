#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "FakeServer.h"

namespace dokarscan::fakeserver {

// The old-case service "QELP04/case": the archive of an old case, handed out
// only to a request that carries that old case's own data and verify pair.
// Tests configure it through of(server); archives are made with
// DownloadBackOffice::caseArchive.
class OldCaseBackOffice {
public:
    static OldCaseBackOffice& of(const FakeServer& server);

    // The old case `caseNo` with its pair and its archive bytes.
    void putOldCase(const std::string& caseNo, const std::string& data, const std::string& verify, std::string archive);
    // Any reply for the old case (a refusal, the login page...), whatever the pair.
    void putOldCaseReply(const std::string& caseNo, Reply reply);

    // Fixtures of a data folder: oldcases/<case>/ with the pages and lists, an
    // optional att/ folder, and the file "pair" holding the old case's data
    // (first line) and verify (second line).
    void loadFixtures(const std::filesystem::path& dataDir);

    // Handler (public for the module's installer).
    Reply oldCase(const RecordedRequest& r);

private:
    struct OldCase {
        std::string data, verify;
        Reply reply;
        bool anyPair = false;
    };
    mutable std::mutex mutex_;
    std::map<std::string, OldCase> cases_;
};

}  // namespace dokarscan::fakeserver
