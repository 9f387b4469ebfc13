#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

typedef struct tiff TIFF;

namespace dokarscan::imaging {

// Owns one libtiff handle working on a caller's stream through client
// procedures (no memory mapping). The TIFF starts at the stream position the
// handle was opened at. libtiff errors and warnings never reach stderr: the
// first error text is kept and handed to the caller.
class TiffHandle {
public:
    // Mode "r": reads from `in`.
    static TiffHandle openRead(std::istream& in);
    // Mode "w" writes a new TIFF into `out`; mode "a" appends a directory to
    // the TIFF in `io`.
    static TiffHandle openWrite(std::ostream& out);
    static TiffHandle openAppend(std::iostream& io);

    TiffHandle(TiffHandle&&) noexcept;
    TiffHandle& operator=(TiffHandle&&) noexcept;
    ~TiffHandle();

    TIFF* get() const { return tif_; }
    operator TIFF*() const { return tif_; }

    // Closes the handle (a writer writes its directory); throws ETiffError with
    // libtiff's message when that fails.
    void close();

    // First libtiff error since opening (empty when none).
    std::string lastError() const;
    // Warnings since opening: their number and the last one's text.
    int warningCount() const;
    std::string lastWarning() const;

    // Selects directory `dir` (from 0), or the one after the current one;
    // false when libtiff cannot read it.
    bool setDirectory(unsigned dir);
    bool readNextDirectory();
    // What libtiff warned while reading the current directory about where the
    // page's data lie (strip or tile offsets and byte counts it ignored, so that
    // rows would be missing or made up); empty when nothing. Harmless warnings,
    // such as an unknown tag, are not kept.
    std::string directoryDamage() const;

    // Reads `size` bytes at `offset` from the TIFF's start, past libtiff (its
    // own position is kept); null when the stream has fewer.
    std::unique_ptr<std::uint8_t[]> readAt(std::uint64_t offset, std::size_t size) const;

    // Installs the private ASCII tags 40000..40019 ("UserTag1".."UserTag20").
    // Called by every open; safe to call more than once.
    static void registerPrivateTags();

    struct Io;  // the stream behind the handle (defined in the .cpp)

private:
    TiffHandle(std::unique_ptr<Io> io, const char* mode);
    std::unique_ptr<Io> io_;
    TIFF* tif_ = nullptr;
};

}  // namespace dokarscan::imaging
