/*
 * Appends one log entry per call to the configured file through POSIX calls. The entry's text is
 * encoded in the code page and followed by CR LF, and any failure becomes an InputOutputError that
 * carries errno's text.
 */
#include "support/TLogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/SupportError.h"
#include "support/TextCodec.h"

namespace dokarscan::support {

void TLogFile::WriteLog(const LogText& entry) const {
    if (logFile_.empty()) return;
    std::string bytes = TextCodec().encode(entry.text()) + "\r\n";
    auto fail = [&](const char* what) {
        throw InputOutputError(std::string("cannot ") + what + " the log file \"" + logFile_ +
                               "\": " + std::strerror(errno));
    };
    int fd = open(logFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) fail("open");
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried, and a short write loops until the remaining bytes are
        // sent.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // close may change errno, so errno is saved for the message.
            int saved = errno;
            close(fd);
            errno = saved;
            fail("write to");
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0) fail("close");
}

}  // namespace dokarscan::support
