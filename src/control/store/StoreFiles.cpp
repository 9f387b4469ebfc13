/*
 * Builds the store's file steps on POSIX calls and std::filesystem. The status questions swallow
 * errors and report absence. The steps that change the disk throw std::runtime_error carrying the
 * paths and the system's error text. A copy goes into a PartFile beside the target, which is
 * closed, filled by copy_file and then either committed over the target or renamed without
 * replacing. Renaming without replacing uses renameat2 and falls back to a hard link and an unlink
 * where the file system lacks the flag.
 */
#include "control/store/StoreFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "support/PartFile.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// The message ends with the system's text for err.
[[noreturn]] void fail(const std::string& what, int err) { throw std::runtime_error(what + ": " + std::strerror(err)); }

std::string copyFailure(const fs::path& from, const fs::path& to) {
    return "cannot copy \"" + from.string() + "\" to \"" + to.string() + "\"";
}

// Copies `from` into a part beside `to`, made in `part` and closed, ready to
// be put in place. Throws naming the copy; the part then goes with `part`.
void copyToPart(const fs::path& from, const fs::path& to, std::optional<support::PartFile>& part) {
    try {
        part.emplace(to, 0600);
    } catch (const std::system_error& e) {
        fail(copyFailure(from, to), e.code().value());
    }
    // The part is closed before copying, and copy_file needs overwrite_existing because the empty
    // part file already exists at that path.
    std::error_code ec = part->close();
    if (!ec) fs::copy_file(from, part->path(), fs::copy_options::overwrite_existing, ec);
    if (ec) throw std::runtime_error(copyFailure(from, to) + ": " + ec.message());
}

}  // namespace

std::runtime_error missingFileError(const fs::path& file) {
    return std::runtime_error(support::FormatMsg(support::GetMsg("找不到檔案\"%s\""), {file.string()}));
}

// "a/b/" normalizes to "a/b/", whose filename is empty, so its parent "a/b" is returned; "a/./b"
// normalizes straight to "a/b".
fs::path normalFolder(const fs::path& folder) {
    fs::path p = folder.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
}

bool existsAtAll(const fs::path& p) {
    std::error_code ec;
    // On an error symlink_status yields a status that exists() rejects, so a path that cannot be
    // examined counts as absent.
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
    // create_directory returns false without an error for a folder already there, which is
    // accepted.
    if (!fs::create_directory(folder, ec) && ec)
        throw std::runtime_error("cannot create the folder \"" + folder.string() + "\": " + ec.message());
}

void renameNoReplace(const fs::path& from, const fs::path& to) {
    const std::string what = "cannot rename \"" + from.string() + "\" to \"" + to.string() + "\"";
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int err = errno;
    // EINVAL or ENOSYS mean the flag or the call is not supported here; any other error, EEXIST
    // included, is final.
    if (err != EINVAL && err != ENOSYS) fail(what, err);

    // The file system cannot refuse by itself: a hard link fails on an existing
    // name; folders cannot be linked, so they are checked first.
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) fail(what, errno);
    if (S_ISDIR(st.st_mode)) {
        if (lstat(to.c_str(), &st) == 0) fail(what, EEXIST);
        if (rename(from.c_str(), to.c_str()) != 0) fail(what, errno);
        return;
    }
    // link fails with EEXIST when `to` exists, which gives the same refusal as the flag.
    if (link(from.c_str(), to.c_str()) != 0) fail(what, errno);
    if (unlink(from.c_str()) != 0) {
        // errno is saved first because the cleanup unlink may change it; removing `to` leaves the
        // file under its old name only.
        err = errno;
        unlink(to.c_str());
        fail(what, err);
    }
}

void copyFileReplacing(const fs::path& from, const fs::path& to) {
    std::optional<support::PartFile> part;
    copyToPart(from, to, part);
    if (const std::error_code ec = part->commit())
        throw std::runtime_error(copyFailure(from, to) + ": " + ec.message());  // the part goes with `part`
}

void copyFileNoReplace(const fs::path& from, const fs::path& to) {
    std::optional<support::PartFile> part;
    copyToPart(from, to, part);
    renameNoReplace(part->path(), to);
}

void appendToFile(const fs::path& file, std::string_view bytes) {
    const std::string what = "cannot append to \"" + file.string() + "\"";
    // O_NOFOLLOW makes open fail with ELOOP when the name is a symbolic link; O_APPEND puts every
    // write at the end.
    const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ELOOP) throw std::runtime_error(what + ": the name is a symbolic link");
    if (fd < 0) fail(what, errno);
    auto failClosed = [&](int err) {
        ::close(fd);
        fail(what, err);
    };
    struct stat st {};
    if (fstat(fd, &st) != 0) failClosed(errno);
    if (!S_ISREG(st.st_mode)) failClosed(EINVAL);
    std::string text;
    if (st.st_size > 0) {
        char last = 0;
        // errno may be unset after a short read, hence EIO. A file "a\nb" ends with 'b', so "\r\n"
        // goes before the bytes.
        if (pread(fd, &last, 1, st.st_size - 1) != 1) failClosed(errno ? errno : EIO);
        if (last != '\n') text = "\r\n";
    }
    text.append(bytes);
    // Writes may be partial, so the loop goes on from `done`; EINTR retries, and a write of 0
    // bytes counts as EIO.
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failClosed(n < 0 ? errno : EIO);
        done += static_cast<size_t>(n);
    }
    // A failed close counts as a failed append.
    if (::close(fd) != 0) fail(what, errno);
}

bool removeFile(const fs::path& file) {
    if (unlink(file.c_str()) == 0) return true;
    // A missing file is not an error; any other failure, a folder included, throws.
    if (errno == ENOENT) return false;
    fail("cannot delete \"" + file.string() + "\"", errno);
}

void discardFile(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

bool removeTreeInsideDataRoot(const fs::path& dir) {
    return support::RemoveTreeInsideRoot(dir, support::LocalSettings::current().dataRoot);
}

}  // namespace dokarscan::control
