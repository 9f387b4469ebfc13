#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FakeServer.h"

namespace dokarscan::fakeserver {

// What the demo back office hands out: cases for "DOKARC04/case", the OMR and
// key-in settings archives for "DOKARC01/settings", and the print log
// "DOKARC06/printlog". Tests configure it through of(server); the program
// loads the fixtures of its data folder (see README.md).
class DownloadBackOffice {
public:
    // One archive entry: a file, or (with `link`) a symbolic link whose
    // target is `bytes`.
    struct Entry {
        std::string name;
        std::string bytes;
        bool link = false;
    };

    static DownloadBackOffice& of(const FakeServer& server);

    // ZIP archive bytes holding the entries in order, names stored as given.
    static std::string zip(const std::vector<Entry>& entries);
    // The case archive of the HTTP(S) road: "img.zip" with the pages and list
    // files, and "att.zip" with the attachments when there are any.
    static std::string caseArchive(const std::vector<Entry>& pagesAndLists, const std::vector<Entry>& attachments = {});

    // The reply to a case download: the archive bytes, or any reply (a
    // refusal, "NO_FILE", the login page...).
    void putCase(const std::string& caseNo, std::string archive);
    void putCaseReply(const std::string& caseNo, Reply reply);
    // Settings of `settype` ("3" OMR, "2" key-in) changed at `updatedAt`
    // (14 digits): a request whose lastupdate is older gets the archive,
    // others "nodata". An override reply answers every request of the kind.
    void putSettings(const std::string& settype, std::string archive, std::string updatedAt);
    void putSettingsReply(const std::string& settype, std::optional<Reply> reply);
    // The print log's reply; by default "0".
    void setPrintLogReply(Reply reply);

    // Handlers (public for the module's installer).
    Reply caseFile(const RecordedRequest& r);
    Reply settings(const RecordedRequest& r);
    Reply printLog(const RecordedRequest& r);

    // The files directly in `folder` (sorted), leaving out the names in `skip`.
    static std::vector<Entry> filesOf(const std::filesystem::path& folder, const std::vector<std::string>& skip = {});

    // Fixtures of a data folder: cases/<case>/ with the pages and lists and an
    // optional att/ folder; settings/OMRSet/ and settings/KeyinSet/ with an
    // optional file "updated" holding the 14-digit time of the last change.
    void loadFixtures(const std::filesystem::path& dataDir);

private:
    struct Settings {
        std::string archive;
        std::string updatedAt;
        std::optional<Reply> reply;
    };

    mutable std::mutex mutex_;
    std::map<std::string, Reply> cases_;
    std::map<std::string, Settings> settings_;
    Reply printLogReply_ = Reply::text("0\r\n");
};

}  // namespace dokarscan::fakeserver
