/*
 * Creates and removes folders on native paths. Every removal goes through removeTree, which works
 * through an open parent descriptor and never follows links. DeleteDirectory and
 * RemoveTreeInsideRoot first resolve the path and check it against a root, while RemoveOwnTree
 * skips that check. The sub-folder helpers list the entries before acting on them.
 */
#include "support/FolderHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "support/LocalSettings.h"
#include "support/PathGuard.h"
#include "support/SupportError.h"

namespace dokarscan::support {

namespace fs = std::filesystem;

namespace {

bool isHidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The refusal rules that need no disk access.
bool refusedByForm(const std::string& p) {
    // Empty components from "//" or a trailing "/" pass; only "." and ".." cause a refusal.
    if (p == "/" || p.size() < 4) return true;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        std::string_view part(p.data() + start, end - start);
        if (part == "." || part == "..") return true;
        start = end + 1;
    }
    return false;
}

// Names are collected before any is removed, because readdir on a folder that changes meanwhile
// may skip or repeat entries.
std::vector<std::string> entryNames(DIR* dir) {
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(std::move(n));
    }
    return names;
}

std::error_code lastError() { return {errno, std::generic_category()}; }

// Removes `name` under the open folder `parentFd`: links and files are unlinked,
// folders emptied first. Never descends through a symbolic link. Goes on past
// failures and returns the first.
std::error_code removeTree(int parentFd, const std::string& name) {
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW examines the link itself, so a link to a folder takes the unlink branch.
    // An entry that is already gone counts as removed.
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::error_code() : lastError();
    if (!S_ISDIR(st.st_mode)) return unlinkat(parentFd, name.c_str(), 0) == 0 ? std::error_code() : lastError();
    std::error_code first;
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parentFd, name.c_str(), flags);
    if (fd < 0 && errno == EACCES) {
        // A folder we may not read: make it ours to empty, then try again.
        fchmodat(parentFd, name.c_str(), (st.st_mode | S_IRWXU) & 07777, 0);
        fd = openat(parentFd, name.c_str(), flags);
    }
    if (fd < 0) first = lastError();
    if (fd >= 0) {
        // Without the owner's write and search rights the entries inside could not be unlinked.
        // They are added first, and the other bits are kept.
        if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmod(fd, (st.st_mode | S_IRWXU) & 07777);
        // fdopendir takes over fd, so closedir closes it; fd is closed here only when fdopendir
        // fails.
        if (DIR* dir = fdopendir(fd)) {
            for (const std::string& child : entryNames(dir)) {
                const std::error_code ec = removeTree(dirfd(dir), child);
                if (!first) first = ec;
            }
            closedir(dir);
        } else {
            first = lastError();
            close(fd);
        }
    }
    // The folder itself is removed last, even after failures. A partly emptied folder therefore
    // reports the first child's error rather than ENOTEMPTY.
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && !first) first = lastError();
    return first;
}

// Removes `target` (absolute, its parent free of links) through its parent folder.
std::error_code removeTreeAt(const fs::path& target) {
    // The parent is opened with links followed, so callers pass a path whose parent they have
    // already resolved.
    int parentFd = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return lastError();
    std::error_code ec = removeTree(parentFd, target.filename().string());
    close(parentFd);
    return ec;
}

}  // namespace

void ForceDirectories(std::string& path) {
    if (path.empty()) return;
    if (path.back() != '/') path += '/';
    // Starting at 1 skips the root "/". "/a/b" becomes "/a/b/", and "/a/" then "/a/b/" are made in
    // turn.
    for (std::size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/') continue;
        std::string prefix = path.substr(0, i + 1);
        std::error_code ec;
        if (fs::is_directory(prefix, ec)) continue;
        // create_directory reports false when the folder already exists, for instance when another
        // process made it meanwhile. Only a prefix that is still not a folder throws.
        if (!fs::create_directory(prefix, ec) && !fs::is_directory(prefix)) {
            throw InputOutputError("cannot create the folder \"" + prefix +
                                   "\": " + (ec ? ec.message() : std::string("a file of that name exists")));
        }
    }
}

void DeleteDirectory(const std::string& path, const fs::path& root) {
    if (path.empty() || root.empty()) return;
    std::string d = path.back() == '/' ? path : path + "/";
    // Both forms are checked, so "/ab" is refused for its length even though "/ab/" has 4
    // characters.
    if (refusedByForm(path) || refusedByForm(d)) return;

    std::string bare = d;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st {};
    if (lstat(bare.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;

    std::error_code ec;
    // canonical resolves every link, so the inside check and the removal see the real location.
    // The root itself is never removed.
    fs::path target = fs::canonical(bare, ec);
    if (ec) return;
    fs::path base = fs::weakly_canonical(fs::absolute(root, ec), ec);
    if (ec || target == base || !isInsideRoot(target, base)) return;

    (void)removeTreeAt(target);  // failures on single entries are ignored
}

void DeleteDirectory(const std::string& path) { DeleteDirectory(path, LocalSettings::current().dataRoot); }

bool RemoveTreeInsideRoot(const fs::path& dir, const fs::path& root) {
    std::error_code ec;
    auto status = fs::symlink_status(dir, ec);
    if (ec || !fs::exists(status)) return false;
    if (fs::is_symlink(status))
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is a symbolic link");
    if (!fs::is_directory(status))
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is not a folder");
    fs::path canonDir = fs::weakly_canonical(dir, ec);
    fs::path canonRoot = fs::weakly_canonical(root, ec);
    if (root.empty() || !isInsideRoot(dir, root) || canonDir == canonRoot)
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is not inside the data folder \"" +
                                 root.string() + "\"");
    // canonDir has all its links resolved, which meets the parent precondition of removeTreeAt.
    if (std::error_code failed = removeTreeAt(canonDir))
        throw std::runtime_error("cannot delete \"" + dir.string() + "\": " + failed.message());
    return true;
}

std::error_code RemoveOwnTree(const fs::path& dir) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(dir, ec).lexically_normal();
    if (ec) return ec;
    // A trailing "/" leaves an empty file name after normalising. "/tmp/x/" becomes "/tmp/x", so
    // the removal names x in /tmp.
    const fs::path target = absolute.has_filename() ? absolute : absolute.parent_path();
    return removeTreeAt(target);
}

bool HasSubDirectories(const std::string& folder) {
    std::error_code ec;
    // An unreadable folder or any iteration error ends the scan, giving false unless a sub-folder
    // was already found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHidden(it->path().filename().string())) continue;
        if (it->symlink_status(ec).type() == fs::file_type::directory) return true;
    }
    return false;
}

void RemoveEmptySubDirs(const std::string& folder) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (isHidden(it->path().filename().string())) continue;
        std::error_code sec;
        if (it->symlink_status(sec).type() == fs::file_type::directory) candidates.push_back(it->path());
    }
    for (const fs::path& sub : candidates) {
        // Any entry keeps the folder, hidden ones included: removing it would fail anyway.
        std::error_code eec;
        if (!fs::is_empty(sub, eec) || eec) continue;
        // A removal failure stops at once; the folders removed before it stay removed.
        if (rmdir(sub.c_str()) != 0)
            throw InputOutputError("cannot remove the folder \"" + sub.string() + "\": " + std::strerror(errno));
    }
}

std::string LocalAppDataPath() {
    std::string p = LocalSettings::xdgDataHome().string();
    if (p.empty() || p.back() != '/') p += '/';
    return p;
}

}  // namespace dokarscan::support
