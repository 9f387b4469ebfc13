#include "imaging/TiffJpegStrips.h"

#include <tiffio.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "imaging/ETiffError.h"
#include "imaging/JpegDecode.h"
#include "imaging/TiffHandle.h"

namespace dokarscan::imaging {

namespace {

std::string libtiffError(const TiffHandle& h) {
    std::string e = h.lastError();
    return e.empty() ? std::string() : ": " + e;
}

// The raw strips of a JPEG-compressed page, handed to the decoder one by one.
// Strips stored one after the other (as libtiff writes them) are read at once,
// and each is handed with the bytes after it: libjpeg's fast Huffman path runs
// only while enough bytes follow, and it never reads past a strip's end marker
// (a strip cut short meets the next strip's start marker and is refused).
struct RawStrips {
    TIFF* tif;
    const TiffHandle* handle;
    std::size_t current = 0;
    std::vector<std::uint8_t> buffer;  // one strip read on its own
    // Every strip when they were read at once, and where each starts.
    std::unique_ptr<std::uint8_t[]> adjacent;
    std::size_t adjacentSize = 0;
    std::vector<std::size_t> starts;
};

// Reads every strip with one read when they lie end to end; otherwise they are read one by one.
void readAdjacentStrips(RawStrips& strips, std::size_t count) {
    const std::uint64_t first = TIFFGetStrileOffset(strips.tif, 0);
    std::uint64_t end = first;
    std::vector<std::size_t> starts(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto strip = static_cast<std::uint32_t>(i);
        const std::uint64_t size = TIFFGetStrileByteCount(strips.tif, strip);
        if (TIFFGetStrileOffset(strips.tif, strip) != end || size == 0 || size > Page::kMaxBytes - (end - first))
            return;
        starts[i] = static_cast<std::size_t>(end - first);
        end += size;
    }
    if (count == 0) return;
    strips.adjacentSize = static_cast<std::size_t>(end - first);
    strips.adjacent = strips.handle->readAt(first, strips.adjacentSize);
    if (strips.adjacent) strips.starts = std::move(starts);
}

bool nextRawStrip(void* context, std::size_t index, JpegBytes& stream, std::string& error) {
    auto& strips = *static_cast<RawStrips*>(context);
    strips.current = index;
    if (!strips.starts.empty()) {
        stream = {strips.adjacent.get() + strips.starts[index], strips.adjacentSize - strips.starts[index]};
        return true;
    }
    try {
        const auto strip = static_cast<std::uint32_t>(index);
        const tmsize_t size = TIFFRawStripSize(strips.tif, strip);
        if (size <= 0 || static_cast<std::uint64_t>(size) > Page::kMaxBytes) {
            error = "strip " + std::to_string(index + 1) + " has no usable data" + libtiffError(*strips.handle);
            return false;
        }
        strips.buffer.resize(static_cast<std::size_t>(size));
        if (TIFFReadRawStrip(strips.tif, strip, strips.buffer.data(), size) != size) {
            error = "strip " + std::to_string(index + 1) + " cannot be read" + libtiffError(*strips.handle);
            return false;
        }
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    stream = {strips.buffer.data(), strips.buffer.size()};
    return true;
}

}  // namespace

void ReadTiffJpegStrips(const TiffHandle& handle, Page& page, std::uint16_t photometric, int scale,
                        std::uint32_t rowsPerStrip) {
    TIFF* tif = handle;
    RawStrips strips{tif, &handle, 0, {}, {}, 0, {}};
    JpegPicture picture;
    std::uint32_t tablesSize = 0;
    void* tables = nullptr;
    if (TIFFGetField(tif, TIFFTAG_JPEGTABLES, &tablesSize, &tables) && tables && tablesSize > 0)
        picture.tables = {static_cast<const std::uint8_t*>(tables), tablesSize};
    picture.streams = TIFFNumberOfStrips(tif);
    readAdjacentStrips(strips, picture.streams);
    picture.next = nextRawStrip;
    picture.context = &strips;
    picture.colour = photometric == PHOTOMETRIC_YCBCR ? JpegColour::YCbCr
                     : photometric == PHOTOMETRIC_RGB ? JpegColour::Rgb
                                                      : JpegColour::Grey;
    picture.scale = scale;
    std::string error;
    if (!DecodeJpegPicture(picture, page, error))
        throw ETiffError("damaged page data at row " + std::to_string(strips.current * rowsPerStrip), error);
}

}  // namespace dokarscan::imaging
