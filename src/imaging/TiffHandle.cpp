/*
 * Connects libtiff to C++ streams. Each handle owns an Io record, which libtiff gets as client
 * data and its error and warning handlers get as user data. The read, write, seek and size
 * procedures work on Io's own position and size, counted from the stream offset where the TIFF
 * starts. The open functions fill Io and open libtiff through the constructor, and close writes
 * and checks a writer's directory. The twenty private ASCII tags join every handle through a tag
 * extender installed once per process.
 */
#include "imaging/TiffHandle.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <istream>
#include <mutex>
#include <ostream>

#include "imaging/ETiffError.h"
#include "imaging/Page.h"

namespace dokarscan::imaging {

// The stream and our own idea of the position and size, relative to where the
// TIFF starts. Positions are kept here rather than in the stream because an
// iostream may keep separate read and write positions.
struct TiffHandle::Io {
    std::istream* in = nullptr;
    std::ostream* out = nullptr;
    // Stream offset of the TIFF's first byte; every stream seek adds it.
    std::streamoff base = 0;
    std::uint64_t pos = 0;
    std::uint64_t size = 0;
    // Only the first error is kept; errorHandler leaves it alone once it is set.
    std::string error;
    std::string warning;  // the last warning
    int warnings = 0;
    std::string layoutWarning;  // the first about the data's place since the directory read began
};

namespace {

using Io = TiffHandle::Io;

tmsize_t readProc(thandle_t h, void* buf, tmsize_t n) {
    auto* io = static_cast<Io*>(h);
    // Zero bytes means end of data to libtiff; the same comes back for a handle without input.
    if (!io->in || n < 0) return 0;
    if (io->pos >= io->size) return 0;
    std::uint64_t avail = io->size - io->pos;
    auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(avail, static_cast<std::uint64_t>(n)));
    // An earlier short read leaves eof set, which would make the seek fail, hence the clear before
    // the seek and after the read.
    io->in->clear();
    io->in->seekg(io->base + static_cast<std::streamoff>(io->pos));
    io->in->read(static_cast<char*>(buf), want);
    std::streamsize got = io->in->gcount();
    io->in->clear();
    io->pos += static_cast<std::uint64_t>(got);
    return static_cast<tmsize_t>(got);
}

tmsize_t writeProc(thandle_t h, void* buf, tmsize_t n) {
    auto* io = static_cast<Io*>(h);
    if (!io->out || n < 0) return -1;
    io->out->clear();
    // For example, with pos 1000 and size 990, ten zero bytes go to 990..999, and then the data go
    // to 1000.
    if (io->pos > io->size) {
        // libtiff may seek past the end to align a directory; fill the gap.
        io->out->seekp(io->base + static_cast<std::streamoff>(io->size));
        static const std::array<char, 512> zeros{};
        for (std::uint64_t left = io->pos - io->size; left > 0;) {
            auto chunk = static_cast<std::streamsize>(std::min<std::uint64_t>(left, zeros.size()));
            io->out->write(zeros.data(), chunk);
            left -= static_cast<std::uint64_t>(chunk);
        }
        io->size = io->pos;
    }
    io->out->seekp(io->base + static_cast<std::streamoff>(io->pos));
    io->out->write(static_cast<const char*>(buf), n);
    // -1 tells libtiff the write failed; pos and size stay as they were.
    if (!*io->out) return -1;
    io->pos += static_cast<std::uint64_t>(n);
    io->size = std::max(io->size, io->pos);
    return n;
}

toff_t seekProc(thandle_t h, toff_t off, int whence) {
    auto* io = static_cast<Io*>(h);
    std::int64_t target;
    auto soff = static_cast<std::int64_t>(off);
    switch (whence) {
        case SEEK_SET:
            target = soff;
            break;
        case SEEK_CUR:
            target = static_cast<std::int64_t>(io->pos) + soff;
            break;
        case SEEK_END:
            // Relative to the tracked size; the stream's own end is not consulted.
            target = static_cast<std::int64_t>(io->size) + soff;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    if (target < 0) return static_cast<toff_t>(-1);
    // A reader cannot go past the end; a writer fills the gap on the next write.
    if (!io->out && static_cast<std::uint64_t>(target) > io->size) target = static_cast<std::int64_t>(io->size);
    io->pos = static_cast<std::uint64_t>(target);
    return io->pos;
}

int closeProc(thandle_t h) {
    auto* io = static_cast<Io*>(h);
    if (io->out) io->out->flush();
    return 0;
}

toff_t sizeProc(thandle_t h) { return static_cast<Io*>(h)->size; }

// Returning 0 tells libtiff the file cannot be mapped, so every read goes through readProc.
int mapProc(thandle_t, void**, toff_t*) { return 0; }
void unmapProc(thandle_t, void*, toff_t) {}

int errorHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* io = static_cast<Io*>(user);
    if (io && io->error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        // The text is cut at 511 characters, with the module name and ": " in front when there is
        // one.
        io->error = module && *module ? std::string(module) + ": " + text : std::string(text);
    }
    return 1;  // handled: nothing goes to stderr
}

// A warning that libtiff ignored a tag telling where the page's data lie
// (it then pads the offsets or counts with zeros): rows would be lost.
bool isLayoutWarning(const std::string& text) {
    static constexpr std::array<const char*, 4> kLayoutTags = {"\"StripOffsets\"", "\"StripByteCounts\"",
                                                               "\"TileOffsets\"", "\"TileByteCounts\""};
    // Both conditions must hold. A message naming "StripOffsets" without "tag ignored" does not
    // count.
    if (text.find("tag ignored") == std::string::npos) return false;
    return std::any_of(kLayoutTags.begin(), kLayoutTags.end(),
                       [&](const char* tag) { return text.find(tag) != std::string::npos; });
}

int warningHandler(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* io = static_cast<Io*>(user);
    if (io) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        // Every warning replaces the last text and adds to the count; the layout text keeps the
        // first one since the directory read began.
        io->warning = module && *module ? std::string(module) + ": " + text : std::string(text);
        ++io->warnings;
        if (io->layoutWarning.empty() && isLayoutWarning(text)) io->layoutWarning = io->warning;
    }
    return 1;
}

// Private ASCII tags 40000..40019.
constexpr int kPrivateTagCount = 20;
// Kept at namespace scope because libtiff's field info points at these names for as long as
// handles use them.
std::array<std::string, kPrivateTagCount> privateTagNames;
std::array<TIFFFieldInfo, kPrivateTagCount> privateTagInfo;
TIFFExtendProc parentExtender = nullptr;

void extendTags(TIFF* tif) {
    TIFFMergeFieldInfo(tif, privateTagInfo.data(), kPrivateTagCount);
    // The previous extender still runs, so tags added elsewhere keep working.
    if (parentExtender) parentExtender(tif);
}

// Finds the end by seeking there, then restores the old position; a failed tell counts as 0.
std::uint64_t streamEnd(std::istream* in, std::ostream* out) {
    std::streamoff end = 0;
    if (in) {
        in->clear();
        auto here = in->tellg();
        in->seekg(0, std::ios::end);
        end = in->tellg();
        in->seekg(here);
    } else if (out) {
        out->clear();
        auto here = out->tellp();
        out->seekp(0, std::ios::end);
        end = out->tellp();
        out->seekp(here);
    }
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

}  // namespace

void TiffHandle::registerPrivateTags() {
    static std::once_flag once;
    // Installing the extender a second time would make parentExtender extendTags itself, so the
    // extender would call itself without end.
    std::call_once(once, [] {
        for (int i = 0; i < kPrivateTagCount; ++i) {
            privateTagNames[static_cast<std::size_t>(i)] = "UserTag" + std::to_string(i + 1);
            // For example, i = 0 gives tag 40000 named "UserTag1": ASCII of any length, stored as
            // a custom field.
            privateTagInfo[static_cast<std::size_t>(i)] =
                TIFFFieldInfo{static_cast<ttag_t>(40000 + i),
                              TIFF_VARIABLE,
                              TIFF_VARIABLE,
                              TIFF_ASCII,
                              FIELD_CUSTOM,
                              1,
                              0,
                              privateTagNames[static_cast<std::size_t>(i)].data()};
        }
        parentExtender = TIFFSetTagExtender(extendTags);
    });
}

// Io lives on the heap, so the address that libtiff and the handlers keep survives moves of the
// handle.
TiffHandle::TiffHandle(std::unique_ptr<Io> io, const char* mode) : io_(std::move(io)) {
    registerPrivateTags();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, errorHandler, io_.get());
    TIFFOpenOptionsSetWarningHandlerExtR(opts, warningHandler, io_.get());
    // One allocation never needs more than the largest page plus some room.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, static_cast<tmsize_t>(Page::kMaxBytes + (64u << 20)));
    tif_ = TIFFClientOpenExt("stream", mode, io_.get(), readProc, writeProc, seekProc, closeProc, sizeProc, mapProc,
                             unmapProc, opts);
    TIFFOpenOptionsFree(opts);
    // The message is the first error captured during the open.
    if (!tif_) throw ETiffError("TIFFOpen", io_->error);
}

TiffHandle TiffHandle::openRead(std::istream& in) {
    auto io = std::make_unique<Io>();
    io->in = &in;
    in.clear();
    io->base = in.tellg();
    if (io->base < 0) throw ETiffError("TIFFOpen");
    std::uint64_t end = streamEnd(&in, nullptr);
    // The size counts from base; a base at or past the end gives 0.
    io->size = end > static_cast<std::uint64_t>(io->base) ? end - static_cast<std::uint64_t>(io->base) : 0;
    return TiffHandle(std::move(io), "rmc");  // strips as stored, not chopped
}

TiffHandle TiffHandle::openWrite(std::ostream& out) {
    auto io = std::make_unique<Io>();
    io->out = &out;
    out.clear();
    io->base = out.tellp();
    if (io->base < 0) throw ETiffError("TIFFOpen");
    io->size = 0;  // whatever follows the position is overwritten
    return TiffHandle(std::move(io), "wm");
}

TiffHandle TiffHandle::openAppend(std::iostream& stream) {
    auto io = std::make_unique<Io>();
    io->in = &stream;
    io->out = &stream;
    stream.clear();
    // Reading and writing share one stream. The TIFF's start is the get position, which
    // AppendToStream sets to 0 before opening.
    io->base = stream.tellg();
    if (io->base < 0) throw ETiffError("TIFFOpen");
    std::uint64_t end = streamEnd(&stream, nullptr);
    io->size = end > static_cast<std::uint64_t>(io->base) ? end - static_cast<std::uint64_t>(io->base) : 0;
    return TiffHandle(std::move(io), "am");
}

// The other handle's tif_ is nulled so its destructor does not close the TIFF, and the Io moves
// along because the TIFF points at it.
TiffHandle::TiffHandle(TiffHandle&& other) noexcept : io_(std::move(other.io_)), tif_(other.tif_) {
    other.tif_ = nullptr;
}

TiffHandle& TiffHandle::operator=(TiffHandle&& other) noexcept {
    if (this != &other) {
        // The old TIFF is closed without the flush check that close() does.
        if (tif_) TIFFClose(tif_);
        io_ = std::move(other.io_);
        tif_ = other.tif_;
        other.tif_ = nullptr;
    }
    return *this;
}

TiffHandle::~TiffHandle() {
    if (tif_) TIFFClose(tif_);
}

void TiffHandle::close() {
    if (!tif_) return;
    bool writing = io_->out != nullptr;
    bool ok = true;
    // TIFFFlush writes the pending directory. The TIFF is closed even when the flush fails, and
    // tif_ is nulled before any throw, so the destructor does not close it again.
    if (writing) ok = TIFFFlush(tif_) != 0;
    TIFFClose(tif_);
    tif_ = nullptr;
    if (writing) {
        io_->out->flush();
        // A stream failure in the final flush also counts as failure.
        if (!*io_->out) ok = false;
    }
    if (!ok) throw ETiffError("TIFFWriteDirectory" + (io_->error.empty() ? std::string() : ": " + io_->error));
}

std::unique_ptr<std::uint8_t[]> TiffHandle::readAt(std::uint64_t offset, std::size_t size) const {
    // `size > io_->size - offset` tests offset + size against the size without the sum
    // overflowing.
    if (!io_ || !io_->in || offset > io_->size || size > io_->size - offset) return nullptr;
    auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);  // every byte is read over
    io_->in->clear();
    // Seeks the stream directly and leaves Io's pos, which libtiff relies on, unchanged.
    io_->in->seekg(io_->base + static_cast<std::streamoff>(offset));
    io_->in->read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size));
    const bool whole = io_->in->gcount() == static_cast<std::streamsize>(size);
    io_->in->clear();
    return whole ? std::move(bytes) : nullptr;
}

bool TiffHandle::setDirectory(unsigned dir) {
    // Cleared first so that directoryDamage reports only the directory now being read.
    io_->layoutWarning.clear();
    return TIFFSetDirectory(tif_, static_cast<tdir_t>(dir)) != 0;
}

bool TiffHandle::readNextDirectory() {
    io_->layoutWarning.clear();
    return TIFFReadDirectory(tif_) != 0;
}

std::string TiffHandle::directoryDamage() const { return io_ ? io_->layoutWarning : std::string(); }

std::string TiffHandle::lastError() const { return io_ ? io_->error : std::string(); }
std::string TiffHandle::lastWarning() const { return io_ ? io_->warning : std::string(); }
int TiffHandle::warningCount() const { return io_ ? io_->warnings : 0; }

}  // namespace dokarscan::imaging
