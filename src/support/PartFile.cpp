/*
 * Creates a uniquely named sibling of a target file with O_EXCL and hands out a stdio stream to
 * write it. commit() flushes the stream, syncs it if asked, closes it and renames the part over
 * the target; the destructor removes any part that was not committed. close() reports the first
 * error among flush, sync and fclose, and leaves stream_ null so that later calls do nothing.
 */
#include "support/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <utility>

namespace dokarscan::support {

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

PartFile::PartFile(std::filesystem::path target, int createMode) : target_(std::move(target)) {
    // thread_local, so constructors running on different threads never share one generator's
    // state.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    int err = EEXIST;
    // Only EEXIST leads to a retry, for at most 100 names; any other open error ends the loop and
    // is thrown.
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        auto candidate = target_;
        // Up to nine decimal digits, e.g. "scan.tif.part123456789".
        candidate += ".part" + std::to_string(rng() % 1000000000ULL);  // within kNameSuffixBytes
        // O_EXCL also refuses a link standing under the chosen name.
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        static_cast<mode_t>(createMode));
        if (fd >= 0) {
            stream_ = ::fdopen(fd, "wb");
            if (stream_) {
                part_ = std::move(candidate);
                return;
            }
            // The file was created by this call, so it is removed, and no further name is tried.
            err = errno;
            ::close(fd);
            ::unlink(candidate.c_str());
            break;
        }
        err = errno;
    }
    throw std::system_error(err, std::generic_category(), "cannot create the file " + target_.string());
}

PartFile::~PartFile() {
    if (stream_) std::fclose(stream_);
    // After a successful commit the part's name no longer exists, so it is skipped.
    if (!committed_) ::unlink(part_.c_str());
}

std::error_code PartFile::close(Durability durability) {
    if (!stream_) return {};
    std::error_code ec;
    const bool flushed = std::fflush(stream_) == 0;
    // A flush can succeed after an earlier write failed, which only the stream's error flag
    // records; errno would not describe that failure, hence io_error.
    if (flushed && std::ferror(stream_))
        ec = std::make_error_code(std::errc::io_error);
    else if (!flushed || (durability == Durability::Synced && ::fsync(fileno(stream_)) != 0))
        ec = lastError();
    // fclose runs even after an error so the descriptor is released; its own error counts only
    // when none came first.
    if (std::fclose(std::exchange(stream_, nullptr)) != 0 && !ec) ec = lastError();
    return ec;
}

std::error_code PartFile::commit(Durability durability) {
    if (std::error_code ec = close(durability)) return ec;
    if (::rename(part_.c_str(), target_.c_str()) != 0) return lastError();
    committed_ = true;
    return {};
}

}  // namespace dokarscan::support
