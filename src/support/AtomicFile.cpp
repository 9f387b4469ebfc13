/*
 * Builds the new content in a part file opened with mode 0600, gives it its final mode, syncs it
 * and then commits it over the target. Any failing step throws with the target's name and the
 * system's reason.
 */
#include "support/AtomicFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "support/PartFile.h"

namespace dokarscan::support {

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, int mode) {
    auto fail = [&](const char* what, const std::error_code& ec) {
        throw std::runtime_error(std::string("cannot ") + what + " " + file.string() + ": " + ec.message());
    };
    // A regular file keeps its permission bits. A missing path, a symbolic link (lstat does not
    // follow it) or any other kind of entry gets 0644.
    if (mode == kKeepFileMode) {
        struct stat old {};
        mode = ::lstat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? static_cast<int>(old.st_mode & 0777) : 0644;
    }
    std::optional<PartFile> part;
    try {
        part.emplace(file, 0600);
    } catch (const std::system_error& e) {
        fail("write", e.code());
    }
    // An empty text writes nothing but still replaces the file, which is then empty.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), part->stream()) != bytes.size())
        fail("write", {errno, std::generic_category()});
    if (fchmod(fileno(part->stream()), static_cast<mode_t>(mode)) != 0)
        fail("set the mode of", {errno, std::generic_category()});
    if (std::error_code ec = part->close(PartFile::Durability::Synced)) fail("flush", ec);
    if (std::error_code ec = part->commit()) fail("replace", ec);
}

}  // namespace dokarscan::support
