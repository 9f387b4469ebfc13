// The services of the case intake: "DOKARC05/isnew", "DOKARC02/ftps",
// "DOKARC02/caseupload" (with the archive, or as the notification after an
// FTP(S) upload) and "DOKARC02/useOther".
#include "services/UploadServices.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "ServiceRegistry.h"
#include "services/BackOffices.h"
#include "support/LocalSettings.h"
#include "support/TextCipher.h"

namespace dokarscan::fakeserver {

namespace {

// The order is significant: readCaseForm compares the request's non-file parts with these names
// position by position.
constexpr const char* kCaseUploadFields[] = {
    "data",      "verify",    "form_id",     "loan_doc",        "case_no",   "doc_data",       "doc_data1", "attach",
    "case_page", "file_size", "must_formid", "last_add_formid", "form_code", "ftp_image_path", "in_doc1",   "in_doc2"};

// With no line the body is only "0\r\n"; otherwise the line follows the status on its own line.
Reply ok(const std::string& line = {}) { return Reply::text(line.empty() ? "0\r\n" : "0\r\n" + line + "\r\n"); }
Reply refuse(const std::string& reason) { return Reply::text("1\r\n" + reason + "\r\n"); }

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using CaseForm = std::map<std::string, std::string>;

// Reads the sixteen fields of the case form as a server built to the upload's
// rule does; a reason when they are not that. With the archive the fields come
// from a fields text split into parts, where an empty value arrives as a part
// named name + "=" (a bare name would be another field); the notification after
// an FTP(S) upload sends plain name/value pairs.
std::string readCaseForm(const RecordedRequest& r, CaseForm& form) {
    // Whether the upload carries the archive, and therefore which naming rule applies, depends
    // only on the presence of a "file" part.
    const bool withArchive = r.part("file") != nullptr;
    std::vector<const RecordedPart*> fields;
    for (const RecordedPart& p : r.parts)
        if (!p.isFile()) fields.push_back(&p);
    const size_t expected = std::size(kCaseUploadFields);
    // Extra or missing fields are refused outright. Seventeen non-file parts, for example, give "…
    // 17 (expected 16)".
    if (fields.size() != expected)
        return "欄位數量錯誤: " + std::to_string(fields.size()) + " (expected " + std::to_string(expected) + ")";
    for (size_t i = 0; i < expected; ++i) {
        const RecordedPart& p = *fields[i];
        const std::string name = kCaseUploadFields[i];
        const bool emptyOnWire = withArchive && p.content.empty();
        // With the archive, an empty attach must arrive named "attach="; in the notification, an
        // empty attach must still be named plain "attach".
        if (p.name != (emptyOnWire ? name + "=" : name)) return "欄位格式錯誤: " + p.name;
        form[name] = p.content;
    }
    if (form["data"].empty() || form["verify"].empty()) return "缺少 data 或 verify";
    return {};
}

}  // namespace

UploadBackOffice& UploadBackOffice::of(const FakeServer& server) {
    return BackOffices<UploadBackOffice>::of(server, "the case intake is not installed on this server");
}

// Makes isNew answer "1" for this case even though nothing was received.
void UploadBackOffice::markNotNew(const std::string& caseNo) {
    std::lock_guard lock(mutex_);
    notNew_.insert(caseNo);
}

void UploadBackOffice::markNothingToSend(const std::string& caseNo) {
    std::lock_guard lock(mutex_);
    nothingToSend_.insert(caseNo);
}

// std::nullopt makes ftps answer "N" and makes caseUpload refuse notifications.
void UploadBackOffice::sendOverFtp(std::optional<FtpTarget> target) {
    std::lock_guard lock(mutex_);
    ftp_ = std::move(target);
}

// Copies under the lock, so the caller gets a snapshot that later uploads do not change.
std::vector<UploadBackOffice::ReceivedCase> UploadBackOffice::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<RecordedRequest> UploadBackOffice::useOtherReports() const {
    std::lock_guard lock(mutex_);
    return useOther_;
}

// The required params are checked before locking. A case counts as known if it was marked with
// markNotNew or is already among the received cases.
Reply UploadBackOffice::isNew(const RecordedRequest& r) {
    const std::string caseNo = r.param("case_no").value_or("");
    if (caseNo.empty() || r.param("data").value_or("").empty() || r.param("verify").value_or("").empty())
        return refuse("缺少案件編號、data 或 verify");
    std::lock_guard lock(mutex_);
    bool known = notNew_.count(caseNo) > 0;
    for (const ReceivedCase& c : received_) known = known || c.caseNo == caseNo;
    return ok(known ? "1" : "0");
}

// Both "upload" and "download" are accepted and get the same reply.
Reply UploadBackOffice::ftps(const RecordedRequest& r) {
    const std::string caseNo = r.param("case_no").value_or("");
    const std::string product = r.param("product").value_or("");
    const std::string action = r.param("action").value_or("");
    if (caseNo.empty() || product.empty() || (action != "upload" && action != "download"))
        return refuse("缺少 product、case_no 或 action");
    std::lock_guard lock(mutex_);
    if (nothingToSend_.count(caseNo)) return refuse("nodata");
    if (!ftp_) return Reply::text("0\r\n\r\nN\r\n");
    const std::string plain = ftp_->scheme + "!@!" + ftp_->host + "!@!" + std::to_string(ftp_->port) + "!@!" +
                              ftp_->user + "!@!" + ftp_->password;
    const std::string cipher = support::EncryptText("E", plain, support::LocalSettings::current().textKey);
    // The reply lines are: status "0", an empty line, "Y", the remote folder imageRoot/product,
    // and the ciphertext.
    return Reply::text("0\r\n\r\nY\r\n" + ftp_->imageRoot + "/" + product + "\r\n" + cipher + "\r\n");
}

Reply UploadBackOffice::caseUpload(const RecordedRequest& r) {
    CaseForm form;
    if (std::string why = readCaseForm(r, form); !why.empty()) return refuse(why);
    const std::string caseNo = form["case_no"];
    // via starts as "http" and is switched to "ftp" only when the archive is read from the FTP
    // folder; all parts are copied as they arrived.
    ReceivedCase c{caseNo, "http", r.parts, {}};
    if (const RecordedPart* file = r.part("file")) {
        c.archive = file->content;
    } else {
        // The notification after an FTP(S) upload: the archive must be there.
        std::lock_guard lock(mutex_);
        if (!ftp_) return refuse("未設定 Ftp 主機");
        std::string folder = form["ftp_image_path"];
        while (!folder.empty() && folder.front() == '/') folder.erase(0, 1);
        const std::filesystem::path stored = ftp_->localRoot / folder / (caseNo + ".zip");
        std::error_code ec;
        // The error_code overload keeps a filesystem error from throwing; it becomes the same "not
        // found" refusal.
        if (!std::filesystem::is_regular_file(stored, ec)) return refuse("找不到案件檔案 " + caseNo + ".zip");
        c.via = "ftp";
        c.archive = readBytes(stored);
    }
    // This lock is taken only after the one in the else branch has been released; std::mutex is
    // not recursive, so holding both would deadlock.
    std::lock_guard lock(mutex_);
    received_.push_back(std::move(c));
    return ok();
}

Reply UploadBackOffice::useOther(const RecordedRequest& r) {
    // The whole request is kept, so tests can inspect every param and part of the report.
    if (r.param("other_case_no").value_or("").empty() || !r.part("file")) return refuse("缺少舊件編號或檔案");
    std::lock_guard lock(mutex_);
    useOther_.push_back(r);
    return ok();
}

}  // namespace dokarscan::fakeserver

FAKESERVER_SERVICE(case_upload) {
    using dokarscan::fakeserver::RecordedRequest;
    using dokarscan::fakeserver::UploadBackOffice;
    // One instance serves all four handlers and is registered with the server so that
    // UploadBackOffice::of can return it.
    auto office = std::make_shared<UploadBackOffice>();
    dokarscan::fakeserver::BackOffices<UploadBackOffice>::put(server, office);
    server.handle("GET", "/service/dokarc/DOKARC05/isnew",
                  [office](const RecordedRequest& r) { return office->isNew(r); });
    server.handle("POST", "/service/dokarc/DOKARC02/ftps",
                  [office](const RecordedRequest& r) { return office->ftps(r); });
    server.handle("POST", "/service/dokarc/DOKARC02/caseupload",
                  [office](const RecordedRequest& r) { return office->caseUpload(r); });
    server.handle("POST", "/service/dokarc/DOKARC02/useOther",
                  [office](const RecordedRequest& r) { return office->useOther(r); });
}
