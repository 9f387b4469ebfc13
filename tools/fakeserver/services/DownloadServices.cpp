// The services that hand cases and settings to the control: "DOKARC04/case",
// "DOKARC01/settings" and the print log "DOKARC06/printlog".
#include "services/DownloadServices.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "ServiceRegistry.h"
#include "services/BackOffices.h"

namespace dokarscan::fakeserver {

namespace {

// A refusal is the text "1", CRLF, the reason, CRLF, sent with status 200 like the other answers.
Reply refuse(const std::string& reason) { return Reply::text("1\r\n" + reason + "\r\n"); }

Reply archiveReply(std::string bytes) {
    Reply r;
    r.body = std::move(bytes);
    r.contentType = "application/zip";
    return r;
}

// Accepts exactly 14 decimal digits: "20240101000000" passes and "2024-01-01" fails. Equal-length
// digit strings compare like the times they write, which settings relies on.
bool isStamp(const std::string& s) { return s.size() == 14 && s.find_first_not_of("0123456789") == std::string::npos; }

// Reads the whole file as binary; a missing or unreadable file gives an empty string, not an
// exception.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Files below `folder` as entries named by their path relative to it (sorted),
// leaving out the names in `skip` at the top level.
std::vector<DownloadBackOffice::Entry> entriesOf(const std::filesystem::path& folder, bool recurse,
                                                 const std::vector<std::string>& skip = {}) {
    std::vector<DownloadBackOffice::Entry> out;
    std::error_code ec;
    // A missing folder gives no entries, and the error code keeps is_directory from throwing.
    if (!std::filesystem::is_directory(folder, ec)) return out;
    std::vector<std::filesystem::path> files;
    if (recurse) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
    } else {
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
    }
    // Sorting the full paths makes the entry order independent of the directory listing order.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        // Names are relative to folder and use forward slashes, e.g. "sub/p1.tif", and the skip
        // list is compared against this whole name.
        const std::string name = f.lexically_relative(folder).generic_string();
        if (std::find(skip.begin(), skip.end(), name) != skip.end()) continue;
        out.push_back({name, readBytes(f), false});
    }
    return out;
}

}  // namespace

DownloadBackOffice& DownloadBackOffice::of(const FakeServer& server) {
    return BackOffices<DownloadBackOffice>::of(server, "the case and settings services are not installed here");
}

// Builds the archive in a libzip memory source. zip_close writes into that source, and its bytes
// are then read back into a string.
std::string DownloadBackOffice::zip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) throw std::runtime_error("cannot make an archive buffer");
    zip_t* za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(buffer);
        throw std::runtime_error("cannot make an archive");
    }
    // This extra reference keeps the buffer alive after zip_close or zip_discard. That is why each
    // later error path also frees the buffer once.
    zip_source_keep(buffer);
    for (const Entry& e : entries) {
        // The source points into e.bytes without copying it (freep 0). That is fine because
        // zip_close, which reads it, runs before this call returns.
        zip_source_t* data = zip_source_buffer(za, e.bytes.data(), e.bytes.size(), 0);
        // ZIP_FL_OVERWRITE lets a later entry with a repeated name replace the earlier one.
        zip_int64_t index = data ? zip_file_add(za, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (data) zip_source_free(data);
            zip_discard(za);
            zip_source_free(buffer);
            throw std::runtime_error("cannot add " + e.name + " to an archive");
        }
        // The Unix mode goes in the upper 16 bits of the external attributes. S_IFLNK marks the
        // entry as a symbolic link whose stored data is its target.
        if (e.link)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(buffer);
        throw std::runtime_error("cannot write an archive");
    }
    std::string bytes;
    if (zip_source_open(buffer) == 0) {
        char chunk[65536];
        // Reads in 64 KiB chunks until zip_source_read returns 0 at the end, or a negative value
        // on error.
        for (zip_int64_t n; (n = zip_source_read(buffer, chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<size_t>(n));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

std::string DownloadBackOffice::caseArchive(const std::vector<Entry>& pagesAndLists,
                                            const std::vector<Entry>& attachments) {
    // Nests archives: the outer ZIP always holds img.zip and holds att.zip only when there are
    // attachments. For example, two pages and no attachments give an outer archive with one entry.
    std::vector<Entry> outer = {{"img.zip", zip(pagesAndLists), false}};
    if (!attachments.empty()) outer.push_back({"att.zip", zip(attachments), false});
    return zip(outer);
}

void DownloadBackOffice::putCase(const std::string& caseNo, std::string archive) {
    putCaseReply(caseNo, archiveReply(std::move(archive)));
}

void DownloadBackOffice::putCaseReply(const std::string& caseNo, Reply reply) {
    std::lock_guard lock(mutex_);
    // A later put for the same case number replaces the earlier reply.
    cases_[caseNo] = std::move(reply);
}

void DownloadBackOffice::putSettings(const std::string& settype, std::string archive, std::string updatedAt) {
    std::lock_guard lock(mutex_);
    // operator[] creates the entry when it is absent and keeps any override reply already set for
    // this settype.
    Settings& s = settings_[settype];
    s.archive = std::move(archive);
    s.updatedAt = std::move(updatedAt);
}

void DownloadBackOffice::putSettingsReply(const std::string& settype, std::optional<Reply> reply) {
    std::lock_guard lock(mutex_);
    // Passing nullopt removes the override, so the archive and updatedAt decide again. A settype
    // seen here for the first time gets an empty archive, which answers "nodata".
    settings_[settype].reply = std::move(reply);
}

void DownloadBackOffice::setPrintLogReply(Reply reply) {
    std::lock_guard lock(mutex_);
    printLogReply_ = std::move(reply);
}

// Only checks that data and verify are non-empty, not their values. case_no then picks the stored
// reply, and an unknown or absent case_no gives "NO_FILE".
Reply DownloadBackOffice::caseFile(const RecordedRequest& r) {
    if (r.param("data").value_or("").empty() || r.param("verify").value_or("").empty())
        return refuse("缺少 data 或 verify");
    const std::string caseNo = r.param("case_no").value_or("");
    std::lock_guard lock(mutex_);
    auto it = cases_.find(caseNo);
    if (it == cases_.end()) return Reply::text("NO_FILE\r\n");
    return it->second;
}

Reply DownloadBackOffice::settings(const RecordedRequest& r) {
    const std::string settype = r.param("settype").value_or("");
    const std::string lastUpdate = r.param("lastupdate").value_or("");
    // Validation comes before the lookup, so an override stored under any settype other than "2"
    // or "3" is never played.
    if (settype != "2" && settype != "3") return refuse("settype 參數錯誤");
    if (!isStamp(lastUpdate)) return refuse("lastupdate 格式錯誤");
    std::lock_guard lock(mutex_);
    auto it = settings_.find(settype);
    if (it == settings_.end()) return Reply::text("nodata\r\n");
    // An override reply wins over the stored archive and timestamp.
    if (it->second.reply) return *it->second.reply;
    // Stamps compare as strings. For example, lastupdate 20240101000000 against updatedAt
    // 20240301120000 is older, so the archive goes out; an equal or later stamp, or an empty
    // archive, gives "nodata".
    if (it->second.archive.empty() || lastUpdate >= it->second.updatedAt) return Reply::text("nodata\r\n");
    return archiveReply(it->second.archive);
}

// Needs all three parameters to be non-empty, then plays the configured reply whatever their
// values.
Reply DownloadBackOffice::printLog(const RecordedRequest& r) {
    if (r.param("data").value_or("").empty() || r.param("verify").value_or("").empty() ||
        r.param("case_no").value_or("").empty())
        return refuse("缺少 data、verify 或 case_no");
    std::lock_guard lock(mutex_);
    return printLogReply_;
}

// Does not recurse, so subfolders such as att never end up among the entries.
std::vector<DownloadBackOffice::Entry> DownloadBackOffice::filesOf(const std::filesystem::path& folder,
                                                                   const std::vector<std::string>& skip) {
    return entriesOf(folder, false, skip);
}

void DownloadBackOffice::loadFixtures(const std::filesystem::path& dataDir) {
    std::error_code ec;
    if (std::filesystem::is_directory(dataDir / "cases", ec)) {
        for (const auto& c : std::filesystem::directory_iterator(dataDir / "cases")) {
            // Each subfolder of cases is one case, keyed by its folder name; plain files directly
            // in cases are skipped.
            if (!c.is_directory()) continue;
            putCase(c.path().filename().string(),
                    caseArchive(entriesOf(c.path(), false), entriesOf(c.path() / "att", false)));
        }
    }
    // settype "3" reads settings/OMRSet and "2" reads settings/KeyinSet; each missing folder is
    // simply skipped.
    for (const auto& [settype, folder] : {std::pair<std::string, std::string>{"3", "OMRSet"}, {"2", "KeyinSet"}}) {
        const auto dir = dataDir / "settings" / folder;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::string updated = readBytes(dir / "updated");
        // Only the first line counts, cut at the first CR or LF; a missing file reads as empty.
        updated = updated.substr(0, updated.find_first_of("\r\n"));
        // Settings archives take the whole tree, subfolders included, minus the top-level
        // "updated" file. Without a valid stamp the time defaults to 20240101000000, so any later
        // lastupdate gets "nodata".
        putSettings(settype, zip(entriesOf(dir, true, {"updated"})), isStamp(updated) ? updated : "20240101000000");
    }
}

}  // namespace dokarscan::fakeserver

// Each server gets its own office. Fixtures load first, then the office is registered for
// of(server). The three handlers share it through captured shared_ptr copies, which keep it alive
// as long as they exist.
FAKESERVER_SERVICE(case_download) {
    using dokarscan::fakeserver::DownloadBackOffice;
    using dokarscan::fakeserver::RecordedRequest;
    auto office = std::make_shared<DownloadBackOffice>();
    // With no data folder the office starts empty and tests fill it through of(server).
    if (!dataDir.empty()) office->loadFixtures(dataDir);
    dokarscan::fakeserver::BackOffices<DownloadBackOffice>::put(server, office);
    server.handle("GET", "/service/dokarc/DOKARC04/case",
                  [office](const RecordedRequest& r) { return office->caseFile(r); });
    server.handle("GET", "/service/dokarc/DOKARC01/settings",
                  [office](const RecordedRequest& r) { return office->settings(r); });
    server.handle("POST", "/service/dokarc/DOKARC06/printlog",
                  [office](const RecordedRequest& r) { return office->printLog(r); });
}
