/*
 * Reads and writes bitmap files, which consist of a 14-byte file header followed by a packed
 * bitmap that the PackedDib functions handle. Loading reads the whole stream and takes the
 * pixel-data offset from the file header. It then hands the rest to ReadPackedDib, or to
 * ReadPackedDibReduced when a reduction or a part is asked for; in that case the whole picture's
 * size, format and resolution are recorded beside the smaller page. PageSize reads only the
 * headers and puts the stream back where it started. SaveToStream encodes the packed bitmap first
 * and derives the file header's size and offset fields from it.
 */
#include "imaging/TBitmapGraphic.h"

#include <istream>
#include <ostream>

#include "imaging/ImagingError.h"
#include "imaging/PackedDib.h"
#include "imaging/PictureSize.h"

namespace dokarscan::imaging {

namespace {
constexpr std::size_t kFileHeader = 14;
}

bool TBitmapGraphic::IsValidFormat(std::istream& stream) const { return startsWith(stream, "BM"); }

void TBitmapGraphic::LoadPageFromStream(std::istream& stream, int page) {
    progress(0);
    // A bitmap file holds a single page.
    if (page > 1) throw ImagingError("bitmap: page " + std::to_string(page) + " not found");
    std::string bytes = readRest(stream, Page::kMaxBytes + (1u << 20));
    if (bytes.size() < kFileHeader + 12 || bytes.compare(0, 2, "BM") != 0)
        throw ImagingError("bitmap: not a bitmap file");
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // This is the little-endian offset of the pixel data from the start of the file, at bytes 10
    // to 13. It must lie past the smallest pair of headers and inside the bytes read.
    std::uint32_t offBits = data[10] | (data[11] << 8) | (data[12] << 16) | (std::uint32_t(data[13]) << 24);
    if (offBits < kFileHeader + 12 || offBits > bytes.size()) throw ImagingError("bitmap: pixel data is missing");
    if (!Reduction && !Part) {
        // Offsets handed on are counted from the packed bitmap, so the file header's 14 bytes are
        // subtracted.
        setPage(ReadPackedDib(data + kFileHeader, bytes.size() - kFileHeader, offBits - kFileHeader));
    } else {
        ReducedDib read = ReadPackedDibReduced(data + kFileHeader, bytes.size() - kFileHeader, offBits - kFileHeader,
                                               Part, Reduction);
        const ReducedDib::Whole& w = read.whole;
        // The reduced page is stored together with the size, format and resolution of the whole
        // picture.
        setPage(std::move(read.page), {{w.width, w.height}, w.format, w.dpiX, w.dpiY});
        // The part actually read is recorded only when one was asked for and the reader reports
        // one.
        if (Part && read.part) setPartRead(*read.part);
    }
    progress(100);
}

FileGraphic::Size TBitmapGraphic::PageSize(std::istream& stream, int page) {
    if (page > 1) throw ImagingError("bitmap: page " + std::to_string(page) + " not found");
    stream.clear();
    const auto start = stream.tellg();
    // Reads the file header and up to 124 bytes of bitmap header. A shorter file is accepted as
    // long as at least 12 header bytes came.
    std::string head(kFileHeader + 124, '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<std::size_t>(stream.gcount());
    stream.clear();
    // The stream is left where it started, so a load can follow from the same place.
    stream.seekg(start);
    if (got < kFileHeader + 12 || head.compare(0, 2, "BM") != 0) throw ImagingError("bitmap: not a bitmap file");
    const PageSizeFromHeader size =
        PackedDibSize(reinterpret_cast<const std::uint8_t*>(head.data()) + kFileHeader, got - kFileHeader);
    return {size.width, size.height};
}

std::size_t TBitmapGraphic::ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) {
    const Size size = PageSize(stream, page);
    // Without a real reduction, the base class's estimate holds. Otherwise the cost is the whole
    // file plus the reducer's working rows, reckoned at four bytes per source pixel of a row.
    if (ReductionFactor(size.width, size.height, target) <= 1)
        return FileGraphic::ReducedReadBytes(stream, page, target);
    return streamBytes(stream) +
           RowReducedBytes(size.width, size.height, target, static_cast<std::size_t>(size.width) * 4);
}

void TBitmapGraphic::SaveToStream(std::ostream& stream) {
    progress(0);
    std::string dib = EncodePackedDib(*this);
    const auto* d = reinterpret_cast<const std::uint8_t*>(dib.data());
    // The colour count is read back from the encoded bitmap header at its bytes 32 to 35. The
    // pixel offset is then placed past a 40-byte header and four bytes per palette colour.
    std::uint32_t colours = d[32] | (d[33] << 8) | (d[34] << 16) | (std::uint32_t(d[35]) << 24);
    std::uint32_t offBits = static_cast<std::uint32_t>(kFileHeader + 40 + colours * 4);
    std::uint32_t total = static_cast<std::uint32_t>(kFileHeader + dib.size());
    // The rest of the file header stays zero.
    char header[kFileHeader] = {'B', 'M'};
    for (int i = 0; i < 4; ++i) {
        // The total file size goes at bytes 2 to 5 and the pixel offset at bytes 10 to 13, both
        // little-endian.
        header[2 + i] = static_cast<char>((total >> (8 * i)) & 0xFF);
        header[10 + i] = static_cast<char>((offBits >> (8 * i)) & 0xFF);
    }
    stream.write(header, kFileHeader);
    stream.write(dib.data(), static_cast<std::streamsize>(dib.size()));
    if (!stream) throw ImagingError("bitmap: cannot write the file");
    progress(100);
}

}  // namespace dokarscan::imaging
