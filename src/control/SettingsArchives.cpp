/*
 * Fetches one settings archive per call and replaces the settings folder's content with it.
 * Download reads the stamp of the last fetch and asks the server for anything newer. When a file
 * arrives, it is unpacked into a StagingFolder beside the settings folder and moved in with
 * moveInto, and only then is the new stamp written. When no file arrives, the first line of the
 * session's reply memo decides between nothing newer, a refusal and an expired login.
 */
#include "control/SettingsArchives.h"

#include <stdlib.h>

#include <vector>

#include "control/ListFile.h"
#include "control/ReplyConventions.h"
#include "control/ServerSession.h"
#include "control/StoreFiles.h"
#include "support/FolderHelpers.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

namespace {

// A folder of our own beside `folder`, removed with everything in it when done.
class StagingFolder {
public:
    // mkdtemp fills in the trailing XXXXXX in place, so pattern ends up naming the folder it
    // created.
    explicit StagingFolder(const fs::path& folder) {
        std::string pattern = (folder.parent_path() / ("." + folder.filename().string() + ".unpack-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a folder beside " + folder.string());
        path_ = pattern;
    }
    ~StagingFolder() { (void)support::RemoveOwnTree(path_); }  // a leftover is harmless: its name is hidden
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Moves what `from` holds to the same places below `to`, replacing files.
// Everything is planned first, so a file standing where a folder must go (or
// the other way round) refuses the move before anything is moved.
void moveInto(const fs::path& from, const fs::path& to) {
    struct Step {
        fs::path source, target;
        bool folder;
    };
    std::vector<Step> steps;
    // The walk yields each folder before its contents, so replaying the steps in order creates a
    // folder before any file is renamed into it. A link to a folder is not entered; it becomes a
    // file step and is moved as a link.
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const bool folder = it->is_directory() && !it->is_symlink();
        const fs::path target = to / it->path().lexically_relative(from);
        // A new folder may land on an existing real folder but not on a file or link. A file may
        // replace a file but not a real folder.
        if (folder ? (existsAtAll(target) && !isDirectoryNotLink(target)) : isDirectoryNotLink(target))
            throw std::runtime_error("\"" + target.string() + "\" is in the way of the new settings");
        steps.push_back({it->path(), target, folder});
    }
    for (const Step& s : steps) {
        if (s.folder) {
            if (!isDirectoryNotLink(s.target)) fs::create_directory(s.target);
            continue;
        }
        // A link inside the settings folder must not lead a file elsewhere.
        support::requireInsideRoot(s.target.parent_path(), to);
        fs::rename(s.source, s.target);
    }
}

// A path ending in a separator has an empty file name. Dropping that part, e.g. "/x/OMR/" to
// "/x/OMR", gives the staging folder a name built from the folder's own name.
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
    // Any archive left from before is removed first, so a file found after the request can only
    // come from this request.
    discardFile(archive);

    std::string lastUpdate = kNeverFetched;
    // An empty stamp file sends an empty lastupdate; a missing one sends kNeverFetched.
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

    // A login page written to the archive path makes unpacking fail, and the catch then reports an
    // expired login instead of the unzip error.
    if (existsAtAll(archive)) {
        try {
            StagingFolder staging(folder);
            support::UnzipFile(archive, staging.path(), true);
            moveInto(staging.path(), folder);
        } catch (const std::exception& e) {
            session_.lastError = FileHoldsTag(archive, kLoginPageTag, kLoginPageSearch)
                                     ? LoginExpiredText()
                                     : GetMsg("錯誤原因:") + e.what();
            discardFile(archive);
            return false;
        }
        // The stamp is written only after the move succeeds, so a failed fetch is asked for again
        // at the next start-up.
        writeListFile(stampFile, {serverNowStamp()});
        return true;
    }

    // No file arrived, so the text of the reply decides.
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
