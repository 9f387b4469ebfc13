#include "support/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace dokarscan::support {

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, int mode) {
    std::string tmp = file.string() + ".tmp-XXXXXX";
    int fd = mkstemp(tmp.data());
    auto fail = [&](const char* what) {
        std::string reason = std::strerror(errno);
        if (fd >= 0) close(fd);
        unlink(tmp.c_str());
        throw std::runtime_error(std::string("cannot ") + what + " " + file.string() + ": " + reason);
    };
    if (fd < 0) {
        std::string reason = std::strerror(errno);
        throw std::runtime_error("cannot write " + file.string() + ": " + reason);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("write");
        }
        done += static_cast<size_t>(n);
    }
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) fail("set the mode of");
    if (fsync(fd) != 0) fail("flush");
    if (close(fd) != 0) {
        fd = -1;
        fail("close");
    }
    fd = -1;
    if (rename(tmp.c_str(), file.c_str()) != 0) fail("replace");
}

}  // namespace dokarscan::support
