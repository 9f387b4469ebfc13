#include "support/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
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

std::filesystem::path createPartFileBeside(const std::filesystem::path& target, FILE*& out) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = target;
        candidate += ".part" + std::to_string(rng() % 1000000000ULL);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            out = ::fdopen(fd, "wb");
            if (!out) {
                ::close(fd);
                break;
            }
            return candidate;
        }
        if (errno != EEXIST) break;
    }
    throw std::runtime_error("cannot create the file " + target.string());
}

}  // namespace dokarscan::support
