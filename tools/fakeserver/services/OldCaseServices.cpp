// The old-case service "service/qelp/QELP04/case".
#include "services/OldCaseServices.h"

#include <fstream>
#include <memory>

#include "ServiceRegistry.h"
#include "services/BackOffices.h"
#include "services/DownloadServices.h"

namespace dokarscan::fakeserver {

namespace {

// Uses the same refusal format as the download services: "1", CRLF, reason, CRLF, with status 200.
Reply refuse(const std::string& reason) { return Reply::text("1\r\n" + reason + "\r\n"); }

}  // namespace

OldCaseBackOffice& OldCaseBackOffice::of(const FakeServer& server) {
    return BackOffices<OldCaseBackOffice>::of(server, "the old-case service is not installed here");
}

void OldCaseBackOffice::putOldCase(const std::string& caseNo, const std::string& data, const std::string& verify,
                                   std::string archive) {
    Reply r;
    r.body = std::move(archive);
    r.contentType = "application/zip";
    std::lock_guard lock(mutex_);
    // Binds the archive reply to one data/verify pair; anyPair false makes oldCase compare the
    // pair before answering.
    cases_[caseNo] = {data, verify, std::move(r), false};
}

void OldCaseBackOffice::putOldCaseReply(const std::string& caseNo, Reply reply) {
    std::lock_guard lock(mutex_);
    // With anyPair true the empty pair is never compared, so this reply answers any non-empty data
    // and verify.
    cases_[caseNo] = {{}, {}, std::move(reply), true};
}

// Checks in order: empty data or verify is refused, an unknown case_no gives "NO_FILE", and a
// mismatched pair is refused. Only a full match, or an anyPair entry, gets the stored reply.
Reply OldCaseBackOffice::oldCase(const RecordedRequest& r) {
    const std::string data = r.param("data").value_or(""), verify = r.param("verify").value_or("");
    if (data.empty() || verify.empty()) return refuse("缺少 data 或 verify");
    std::lock_guard lock(mutex_);
    auto it = cases_.find(r.param("case_no").value_or(""));
    if (it == cases_.end()) return Reply::text("NO_FILE\r\n");
    if (!it->second.anyPair && (data != it->second.data || verify != it->second.verify))
        return refuse("data 或 verify 與舊件不符");
    return it->second.reply;
}

void OldCaseBackOffice::loadFixtures(const std::filesystem::path& dataDir) {
    std::error_code ec;
    // Without an oldcases folder nothing is loaded; the error code keeps the check from throwing.
    if (!std::filesystem::is_directory(dataDir / "oldcases", ec)) return;
    for (const auto& c : std::filesystem::directory_iterator(dataDir / "oldcases")) {
        if (!c.is_directory()) continue;
        // The first line of "pair" is data and the second is verify. A missing file or line leaves
        // that value empty, and no request can then match, because empty request values are
        // refused first.
        std::ifstream pair(c.path() / "pair");
        std::string data, verify;
        std::getline(pair, data);
        std::getline(pair, verify);
        // Trailing CR and space characters are stripped, so "abc \r" becomes "abc" and files with
        // CRLF line ends work.
        for (std::string* s : {&data, &verify})
            while (!s->empty() && (s->back() == '\r' || s->back() == ' ')) s->pop_back();
        // The case number is the folder name. The "pair" file is kept out of img.zip, and
        // attachments come only from the att folder.
        putOldCase(c.path().filename().string(), data, verify,
                   DownloadBackOffice::caseArchive(DownloadBackOffice::filesOf(c.path(), {"pair"}),
                                                   DownloadBackOffice::filesOf(c.path() / "att")));
    }
}

}  // namespace dokarscan::fakeserver

// Gives each server its own old-case office, registered for of(server) before its single GET
// handler is installed.
FAKESERVER_SERVICE(old_case) {
    using dokarscan::fakeserver::OldCaseBackOffice;
    auto office = std::make_shared<OldCaseBackOffice>();
    if (!dataDir.empty()) office->loadFixtures(dataDir);
    dokarscan::fakeserver::BackOffices<OldCaseBackOffice>::put(server, office);
    server.handle("GET", "/service/qelp/QELP04/case",
                  [office](const dokarscan::fakeserver::RecordedRequest& r) { return office->oldCase(r); });
}
