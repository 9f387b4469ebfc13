/*
 * Opens or creates the lock file and takes a non-blocking exclusive flock on it. The object keeps
 * the descriptor, and closing it drops the hold.
 */
#include "support/DataRootLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::support {

std::unique_ptr<DataRootLock> DataRootLock::acquire(const std::filesystem::path& dataRoot) {
    std::error_code ec;
    // Errors are ignored here; a folder that could not be made makes the open below fail and
    // throw.
    std::filesystem::create_directories(dataRoot, ec);
    const std::filesystem::path file = dataRoot / kLockFile;
    // O_NOFOLLOW refuses a lock file that is a symbolic link. O_CLOEXEC keeps child programs from
    // inheriting the held lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        throw std::runtime_error(FormatMsg(GetMsg("無法開啟鎖定檔\"%s\""), {file.string()}) + "\n" +
                                 std::strerror(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<DataRootLock>(new DataRootLock(fd));
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return nullptr;
    throw std::runtime_error("cannot lock \"" + file.string() + "\": " + std::strerror(err));
}

DataRootLock::~DataRootLock() { ::close(fd_); }

}  // namespace dokarscan::support
