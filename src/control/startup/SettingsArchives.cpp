#include "control/startup/SettingsArchives.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "control/server/ReplyConventions.h"
#include "control/server/ServerSession.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/FolderHelpers.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

namespace {

// A folder of our own beside `folder`, removed with everything in it when done.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& folder) {
        const std::string name = std::string(".").append(folder.filename().string()).append(".unpack-XXXXXX");
        std::string pattern = (folder.parent_path() / name).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder beside " + folder.string());
        path_ = pattern;
    }
    ~StagingFolder() { (void)support::RemoveOwnTree(path_); }  // a leftover is harmless: its name is hidden
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Copies the files and folders of `from` into `to` (links are left out, so
// nothing below `to` leads elsewhere).
void copyTree(const fs::path& from, const fs::path& to) {
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path target = to / it->path().lexically_relative(from);
        if (it->is_symlink()) {
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            fs::create_directory(target);
        } else if (it->is_regular_file()) {
            fs::copy_file(it->path(), target);
        }
    }
}

// Puts the folder `fresh` in the place of `folder` in one step where the file
// system can swap two names; `fresh` then holds the old content. Elsewhere the
// old folder first goes to a hidden leftover name (a crash in between leaves
// no settings and no "LastDateTime.dat", so the next start-up fetches them all).
void swapInto(const fs::path& fresh, const fs::path& folder) {
    if (!existsAtAll(folder)) {
        renameNoReplace(fresh, folder);
        return;
    }
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) return;
    const int err = errno;
    if (err != EINVAL && err != ENOSYS)
        throw std::runtime_error("cannot put the new settings in place of \"" + folder.string() +
                                 "\": " + std::strerror(err));
    StagingFolder old(folder);
    fs::rename(folder, old.path());  // over an empty folder of our own
    fs::rename(fresh, folder);
}

fs::path withoutTrailingSeparator(fs::path p) {
    if (!p.has_filename()) p = p.parent_path();
    return p;
}

}  // namespace

SettingsArchives::SettingsArchives(ServerSession& session) : session_(session) {}

bool SettingsArchives::DownloadOmrSettings(const fs::path& omrSiteDir) {
    return Download("3", "OMRSet.zip", omrSiteDir);
}

bool SettingsArchives::DownloadKeyinSettings(const fs::path& keyinSiteDir) {
    return Download("2", "KeyinSet.zip", keyinSiteDir);
}

std::string SettingsArchives::serverNowStamp() const { return session_.clock.now(); }

bool SettingsArchives::Download(const std::string& settype, const std::string& archiveName,
                                const fs::path& settingsFolder) {
    const fs::path folder = withoutTrailingSeparator(settingsFolder);
    const fs::path archive = folder / archiveName;
    const fs::path stampFile = folder / kStampFile;
    discardFile(archive);

    std::string lastUpdate = kNeverFetched;
    if (existsAtAll(stampFile)) {
        const std::vector<std::string> lines = readListFile(stampFile);
        lastUpdate = lines.empty() ? std::string() : lines.front();
    }
    const std::string query = support::HttpQuery({{"settype", settype}, {"lastupdate", lastUpdate}});
    if (!support::HttpDownloadFile(session_.client, session_.url, kService, query, archive, session_.rewrite,
                                   session_.memo)) {
        session_.lastError = TransportErrorText(",");
        discardFile(archive);
        return false;
    }

    if (existsAtAll(archive)) {
        try {
            // The new settings are made whole beside the folder (what the
            // archive lacks is kept from the old ones) and swapped in at once.
            StagingFolder staging(folder);
            if (isDirectoryNotLink(folder)) copyTree(folder, staging.path());
            support::UnzipFile(archive, staging.path(), true);
            writeListFile(staging.path() / kStampFile, {serverNowStamp()});
            swapInto(staging.path(), folder);
        } catch (const std::exception& e) {
            session_.lastError = FileHoldsTag(archive, kLoginPageTag, kLoginPageSearch)
                                     ? LoginExpiredText()
                                     : GetMsg("錯誤原因:") + e.what();
            discardFile(archive);
            return false;
        }
        return true;
    }

    const std::string first = session_.memo.line(0);
    if (first == "nodata") return true;
    if (first == "1") {
        session_.lastError = RefusalText(session_.memo);
        return false;
    }
    if (ReplyHoldsTag(session_.memo, kLoginPageTag)) {
        session_.lastError = LoginExpiredText();
        return false;
    }
    return true;  // "NO_FILE", "NO_DATA" and the like: nothing newer
}

}  // namespace dokarscan::control
