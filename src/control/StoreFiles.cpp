/*
 * Filesystem helpers for the case store: type and existence checks, folder creation, a rename that
 * will not replace its target, a copy that replaces its target through a temporary file,
 * single-file removal, and removal of a folder tree kept inside the data folder named by the local
 * settings. Three of the four checks look at the path itself, not at a link's target, and all four
 * answer false when the status cannot be read. The other helpers throw std::runtime_error with the
 * path and the system's message when they fail.
 */
#include "control/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/LocalSettings.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Takes an error number saved by the caller, so a caller that cleans up first, as the hard-link
// branch of renameNoReplace does, still reports the first cause.
[[noreturn]] void fail(const std::string& what, int err) { throw std::runtime_error(what + ": " + std::strerror(err)); }

}  // namespace

bool existsAtAll(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool isDirectoryNotLink(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec));
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool isRegularNotLink(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec));
}

void createFolder(const fs::path& folder) {
    std::error_code ec;
    // create_directory returns false with no error when the folder already exists, so only a set
    // error code counts as a failure and an existing folder passes.
    if (!fs::create_directory(folder, ec) && ec)
        throw std::runtime_error("cannot create the folder \"" + folder.string() + "\": " + ec.message());
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
    const std::string what = "cannot rename \"" + from.string() + "\" to \"" + to.string() + "\"";
    // RENAME_NOREPLACE makes the kernel refuse with EEXIST instead of overwriting `to`; only
    // EINVAL or ENOSYS, meaning the flag is not supported there, fall through to the emulation
    // below.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int err = errno;
    if (err != EINVAL && err != ENOSYS) fail(what, err);

    // The file system cannot refuse by itself: a hard link fails on an existing
    // name; folders cannot be linked, so they are checked first.
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) fail(what, errno);
    if (S_ISDIR(st.st_mode)) {
        // A folder's target is refused when lstat finds anything under that name, a file or a link
        // as well as a folder.
        if (lstat(to.c_str(), &st) == 0) fail(what, EEXIST);
        if (rename(from.c_str(), to.c_str()) != 0) fail(what, errno);
        return;
    }
    if (link(from.c_str(), to.c_str()) != 0) fail(what, errno);
    // Once link succeeds, both names reach the file; if the old name cannot be removed, the new
    // one is unlinked so the file stays only under `from`, and the saved error is the one
    // reported.
    if (unlink(from.c_str()) != 0) {
        err = errno;
        unlink(to.c_str());
        fail(what, err);
    }
}

void copyFileReplacing(const fs::path& from, const fs::path& to) {
    const std::string what = "cannot copy \"" + from.string() + "\" to \"" + to.string() + "\"";
    // mkstemp replaces the six X's with a unique suffix and creates the file in the target's
    // folder, so the final rename never leaves that folder; for example, list.dat gets a temporary
    // file named list.dat.tmp- plus six characters.
    std::string tmp = to.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) fail(what, errno);
    // Only the name is needed; copy_file fills the empty file because of overwrite_existing.
    close(fd);
    std::error_code ec;
    fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
    // rename swaps the finished copy in over any existing `to` in one step, so the target holds
    // the old or the new content and nothing in between; a failed copy or rename deletes the
    // temporary file.
    if (!ec && rename(tmp.c_str(), to.c_str()) != 0) ec.assign(errno, std::generic_category());
    if (ec) {
        unlink(tmp.c_str());
        throw std::runtime_error(what + ": " + ec.message());
    }
}

bool removeFile(const fs::path& file) {
    // False means the file was already gone; any other error throws.
    if (unlink(file.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    fail("cannot delete \"" + file.string() + "\"", errno);
}

bool removeTreeInsideDataRoot(const fs::path& dir) {
    const fs::path& root = support::LocalSettings::current().dataRoot;
    std::error_code ec;
    auto status = fs::symlink_status(dir, ec);
    // A missing path, or a status that cannot be read, gives false without throwing.
    if (ec || !fs::exists(status)) return false;
    if (fs::is_symlink(status))
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is a symbolic link");
    if (!fs::is_directory(status))
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is not a folder");
    fs::path canonDir = fs::weakly_canonical(dir, ec);
    fs::path canonRoot = fs::weakly_canonical(root, ec);
    // Refuses an empty data root, a folder that isInsideRoot rejects, and the data root itself,
    // the last compared in weakly_canonical form.
    if (root.empty() || !support::isInsideRoot(dir, root) || canonDir == canonRoot)
        throw std::runtime_error("refusing to delete \"" + dir.string() + "\": it is not inside the data folder \"" +
                                 root.string() + "\"");
    // remove_all removes links themselves and does not descend through them.
    fs::remove_all(dir, ec);
    if (ec) throw std::runtime_error("cannot delete \"" + dir.string() + "\": " + ec.message());
    return true;
}

}  // namespace dokarscan::control
