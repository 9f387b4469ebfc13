#include "imaging/TTiffGraphic.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "imaging/ImageUtilities.h"
#include "imaging/JpegDecode.h"
#include "imaging/PictureSize.h"
#include "imaging/PixelAccess.h"
#include "imaging/ReducedRowRead.h"
#include "imaging/RowReducer.h"
#include "imaging/TiffHandle.h"
#include "imaging/TiffRowSource.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

const char* const TTiffGraphic::kDefaultSoftware = "dokarscan";

namespace {

constexpr std::array<TiffTextTag, 9> kTextTags = {
    TiffTextTag::DocumentName, TiffTextTag::ImageDescription, TiffTextTag::Make,
    TiffTextTag::Model,        TiffTextTag::PageName,         TiffTextTag::Software,
    TiffTextTag::DateTime,     TiffTextTag::Artist,           TiffTextTag::HostComputer,
};

bool isCcitt(TTiffCompression c) {
    return c == TTiffCompression::tcCcittG3_1D || c == TTiffCompression::tcCcittG3_2D ||
           c == TTiffCompression::tcCcittG4;
}

std::uint16_t tiffCompressionCode(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::tcNone:
            return COMPRESSION_NONE;
        case TTiffCompression::tcPackBits:
            return COMPRESSION_PACKBITS;
        case TTiffCompression::tcCcittG3_1D:
        case TTiffCompression::tcCcittG3_2D:
            return COMPRESSION_CCITTFAX3;
        case TTiffCompression::tcCcittG4:
            return COMPRESSION_CCITTFAX4;
        case TTiffCompression::tcZLib:
            return COMPRESSION_DEFLATE;
        case TTiffCompression::tcJpeg:
            return COMPRESSION_JPEG;
        case TTiffCompression::tcLzw:
            return COMPRESSION_LZW;
    }
    return COMPRESSION_NONE;
}

void setIntField(TIFF* tif, ttag_t tag, std::uint32_t value, bool wide) {
    int ok = wide ? TIFFSetField(tif, tag, value) : TIFFSetField(tif, tag, static_cast<int>(value));
    if (!ok) throw ETiffError("TIFFSetIntField: Tag = " + std::to_string(tag));
}

void setShort(TIFF* tif, ttag_t tag, std::uint32_t value) { setIntField(tif, tag, value, false); }
void setLong(TIFF* tif, ttag_t tag, std::uint32_t value) { setIntField(tif, tag, value, true); }

void setFloatField(TIFF* tif, ttag_t tag, double value) {
    if (!TIFFSetField(tif, tag, value)) throw ETiffError("TIFFSetFloatField: Tag = " + std::to_string(tag));
}

void setTextField(TIFF* tif, ttag_t tag, const std::string& value) {
    if (!TIFFSetField(tif, tag, value.c_str())) throw ETiffError("TIFFSetField: Tag = " + std::to_string(tag));
}

std::string textField(TIFF* tif, ttag_t tag) {
    char* text = nullptr;
    if (TIFFGetField(tif, tag, &text) && text) return text;
    return {};
}

// Whole number of dots per inch, halves to even; a missing or unusable value
// becomes the default resolution.
int toDpi(double value) {
    if (!std::isfinite(value) || value < 0.5 || value > 65535.0) return Page::kDefaultDpi;
    return static_cast<int>(std::nearbyint(value));
}

// Unpacks 1- or 2-bit samples into 4-bit pixels.
void expandToNibbles(const std::uint8_t* src, int bits, std::uint8_t* dst, int width) {
    std::memset(dst, 0, static_cast<std::size_t>(width + 1) / 2);
    int perByte = 8 / bits;
    int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        int shift = 8 - bits * (x % perByte + 1);
        int v = (src[x / perByte] >> shift) & mask;
        dst[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
    }
}

std::string libtiffError(const TiffHandle& h) {
    std::string e = h.lastError();
    return e.empty() ? std::string() : ": " + e;
}

}  // namespace

std::string compressionDisplayName(TTiffCompression c) {
    switch (c) {
        case TTiffCompression::tcNone:
            return "None";
        case TTiffCompression::tcPackBits:
            return "Packbits";
        case TTiffCompression::tcCcittG3_1D:
            return "CCITT Group 3, 1D";
        case TTiffCompression::tcCcittG3_2D:
            return "CCITT Group 3, 2D";
        case TTiffCompression::tcCcittG4:
            return "CCITT Group 4";
        case TTiffCompression::tcZLib:
            return "ZLib";
        case TTiffCompression::tcJpeg:
            return "JPEG";
        case TTiffCompression::tcLzw:
            return "LZW";
    }
    return std::to_string(static_cast<int>(c));
}

std::string pixelFormatDisplayName(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bw1:
            return "Black and white";
        case PixelFormat::Grey4:
            return "16 shades of gray";
        case PixelFormat::Grey8:
            return "256 shades of gray";
        case PixelFormat::Palette4:
            return "16 color";
        case PixelFormat::Palette8:
            return "256 color";
        case PixelFormat::Rgb24:
            return "True color";
    }
    return "Unknown";
}

bool compressionSuitsFormat(TTiffCompression c, PixelFormat format) {
    if (static_cast<int>(c) > static_cast<int>(TTiffCompression::tcLzw)) return false;
    switch (format) {
        case PixelFormat::Bw1:
            return c != TTiffCompression::tcJpeg;
        case PixelFormat::Grey8:
        case PixelFormat::Rgb24:
            return c == TTiffCompression::tcNone || c == TTiffCompression::tcPackBits ||
                   c == TTiffCompression::tcZLib || c == TTiffCompression::tcJpeg || c == TTiffCompression::tcLzw;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            return c == TTiffCompression::tcNone || c == TTiffCompression::tcPackBits ||
                   c == TTiffCompression::tcZLib || c == TTiffCompression::tcLzw;
    }
    return false;
}

TTiffGraphic::TTiffGraphic() {
    tags_[0].Read = true;
    tags_[0].Write = true;
}

void TTiffGraphic::Assign(const Page& source) {
    FileGraphic::Assign(source);
    compression_ = format() == PixelFormat::Bw1 ? TTiffCompression::tcCcittG4 : TTiffCompression::tcPackBits;
}

void TTiffGraphic::Assign(const TTiffGraphic& source) {
    Assign(static_cast<const Page&>(source));
    rowsPerStrip_ = source.rowsPerStrip_;
    JpegQuality = source.JpegQuality;
}

void TTiffGraphic::NewImage(int width, int height, PixelFormat format, const std::vector<PaletteEntry>& palette,
                            int dpiX, int dpiY) {
    Page page(width, height, format, dpiX, dpiY);
    if ((format == PixelFormat::Palette4 || format == PixelFormat::Palette8) && !palette.empty())
        page.setPalette(palette);
    setPage(std::move(page));
    compression_ = format == PixelFormat::Bw1 ? TTiffCompression::tcCcittG4 : TTiffCompression::tcPackBits;
}

void TTiffGraphic::SetCompression(TTiffCompression value) {
    if (!compressionSuitsFormat(value, format()))
        throw ImagingError(compressionDisplayName(value) + " compression not supported with " +
                           pixelFormatDisplayName(format()) + " images");
    compression_ = value;
}

void TTiffGraphic::SetRowsPerStrip(std::int32_t value) { rowsPerStrip_ = std::clamp(value, 1, kWholePage); }

std::size_t TTiffGraphic::textIndex(TiffTextTag tag) {
    auto it = std::find(kTextTags.begin(), kTextTags.end(), tag);
    if (it == kTextTags.end()) throw std::invalid_argument("not a TIFF text tag");
    return static_cast<std::size_t>(it - kTextTags.begin());
}

const std::string& TTiffGraphic::Text(TiffTextTag tag) const { return texts_[textIndex(tag)]; }
void TTiffGraphic::SetText(TiffTextTag tag, std::string value) { texts_[textIndex(tag)] = std::move(value); }

bool TTiffGraphic::IsValidFormat(std::istream& stream) const {
    stream.clear();
    auto here = stream.tellg();
    char head[4] = {};
    stream.read(head, 4);
    bool ok = stream.gcount() == 4 && (std::memcmp(head, "MM\0*", 4) == 0 || std::memcmp(head, "II*\0", 4) == 0);
    stream.clear();
    stream.seekg(here);
    return ok;
}

int TTiffGraphic::PageCount(std::istream& stream) {
    TiffHandle h = TiffHandle::openRead(stream);
    auto count = static_cast<int>(TIFFNumberOfDirectories(h));
    h.close();
    return count;
}

FileGraphic::Size TTiffGraphic::PageSize(std::istream& stream, int page) {
    stream.clear();
    const auto start = stream.tellg();
    Size size;
    {
        TiffHandle h = TiffHandle::openRead(stream);
        if (page < 1 || !TIFFSetDirectory(h, static_cast<tdir_t>(page - 1)))
            throw ETiffError("page " + std::to_string(page) + " not found", h.lastError());
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField(h, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(h, TIFFTAG_IMAGELENGTH, &height) ||
            width == 0 || height == 0)
            throw ETiffError("image size not specified");
        auto clampInt = [](std::uint32_t v) { return static_cast<int>(std::min<std::uint32_t>(v, 0x7FFFFFFFu)); };
        size = {clampInt(width), clampInt(height)};
        h.close();
    }
    stream.clear();
    stream.seekg(start);
    return size;
}

std::size_t TTiffGraphic::ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) {
    stream.clear();
    const auto start = stream.tellg();
    std::size_t bytes = 0;
    {
        TiffHandle h = TiffHandle::openRead(stream);
        if (page < 1 || !TIFFSetDirectory(h, static_cast<tdir_t>(page - 1)))
            throw ETiffError("page " + std::to_string(page) + " not found", h.lastError());
        const std::optional<TiffRowSource::Layout> plain = TiffRowSource::PlainLayout(h);
        if (plain && ReductionFactor(plain->width, plain->height, target) > 1)
            bytes = RowReducedBytes(plain->width, plain->height, target, TiffRowSource::BandBytes(h, *plain));
        h.close();
    }
    stream.clear();
    stream.seekg(start);
    return bytes > 0 ? bytes : FileGraphic::ReducedReadBytes(stream, page, target);
}

void TTiffGraphic::SaveToStream(std::ostream& stream) {
    TiffHandle h = TiffHandle::openWrite(stream);
    writeImage(h);
    h.close();
    progress(100);
}

namespace {

// libtiff follows the chain of page directories to its end when it links a new
// page; a damaged chain (a loop, or a link out of the file) would make it run
// forever or write into nowhere, so the chain is walked here first.
void checkDirectoryChain(std::istream& in, std::uint64_t size) {
    auto bytes = [&](std::uint64_t at, std::size_t n) {
        std::string b(n, '\0');
        if (at + n > size) throw ETiffError("TIFFOpen: a page directory lies outside the file");
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(b.data(), static_cast<std::streamsize>(n));
        if (in.gcount() != static_cast<std::streamsize>(n)) throw ETiffError("TIFFOpen: cannot read the file");
        return b;
    };
    const std::string head = bytes(0, 8);
    const bool little = head[0] == 'I';
    auto number = [little](const std::string& b, std::size_t at, int n) {
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            auto byte = static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(little ? n - 1 - i : i)]);
            v = (v << 8) | byte;
        }
        return v;
    };
    if ((head[0] != 'I' && head[0] != 'M') || head[1] != head[0]) throw ETiffError("TIFFOpen");
    const bool big = number(head, 2, 2) == 43;
    std::uint64_t next = big ? number(bytes(8, 8), 0, 8) : number(head, 4, 4);
    std::vector<std::uint64_t> seen;
    while (next != 0) {
        if (std::find(seen.begin(), seen.end(), next) != seen.end() || seen.size() > 65535)
            throw ETiffError("TIFFOpen: the chain of page directories runs in a loop");
        seen.push_back(next);
        const std::uint64_t count = number(bytes(next, big ? 8 : 2), 0, big ? 8 : 2);
        const std::uint64_t linkAt = next + (big ? 8 + count * 20 : 2 + count * 12);
        if (count > 65535 || linkAt > size) throw ETiffError("TIFFOpen: a page directory lies outside the file");
        next = number(bytes(linkAt, big ? 8 : 4), 0, big ? 8 : 4);
    }
}

}  // namespace

void TTiffGraphic::AppendToStream(std::iostream& stream) {
    stream.clear();
    stream.seekg(0, std::ios::end);
    auto size = stream.tellg();
    stream.seekg(0);
    stream.seekp(0);
    if (size <= 0) {
        SaveToStream(stream);
        return;
    }
    checkDirectoryChain(stream, static_cast<std::uint64_t>(size));
    stream.clear();
    stream.seekg(0);
    TiffHandle h = TiffHandle::openAppend(stream);
    writeImage(h);
    h.close();
    progress(100);
}

void TTiffGraphic::AppendToFile(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0) {
        SaveToFile(file);
        return;
    }
    std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
        buffer << in.rdbuf();
        if (!in && !in.eof()) throw ImagingError("cannot read " + file.string());
    }
    AppendToStream(buffer);
    support::writeFileAtomically(file, buffer.view());
}

void TTiffGraphic::writeImage(TiffHandle& handle) {
    TIFF* tif = handle;
    progress(0);
    if (empty()) throw ETiffError("the page is empty");
    if (!compressionSuitsFormat(compression_, format()))
        throw ImagingError(compressionDisplayName(compression_) + " compression not supported with " +
                           pixelFormatDisplayName(format()) + " images");
    const bool jpeg = compression_ == TTiffCompression::tcJpeg;
    const bool ccitt = isCcitt(compression_);
    if (compression_ == TTiffCompression::tcCcittG3_1D || compression_ == TTiffCompression::tcCcittG3_2D) {
        setShort(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
        setLong(tif, TIFFTAG_GROUP3OPTIONS, compression_ == TTiffCompression::tcCcittG3_2D ? 5 : 4);
    }
    setLong(tif, TIFFTAG_ROWSPERSTRIP, jpeg ? 8u : static_cast<std::uint32_t>(rowsPerStrip_));
    setShort(tif, TIFFTAG_COMPRESSION, tiffCompressionCode(compression_));
    if (jpeg) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(JpegQuality));  // a refusal is ignored
    setShort(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (int i = 0; i < kPrivateTagCount; ++i) {
        const TCustomTiffTag& tag = tags_[static_cast<std::size_t>(i)];
        if (tag.Write) setTextField(tif, static_cast<ttag_t>(kFirstPrivateTag + i), tag.Value);
    }
    for (std::size_t i = 0; i < kTextTags.size(); ++i)
        if (!texts_[i].empty()) setTextField(tif, static_cast<ttag_t>(kTextTags[i]), texts_[i]);
    if (Text(TiffTextTag::Software).empty()) setTextField(tif, TIFFTAG_SOFTWARE, kDefaultSoftware);
    if (Text(TiffTextTag::DateTime).empty()) {
        support::LocalTime t = support::toLocalTime(clock_->now());
        char text[32];
        std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        setTextField(tif, TIFFTAG_DATETIME, text);
    }
    setShort(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    setFloatField(tif, TIFFTAG_XRESOLUTION, static_cast<double>(static_cast<std::uint16_t>(dpiX())));
    setFloatField(tif, TIFFTAG_YRESOLUTION, static_cast<double>(static_cast<std::uint16_t>(dpiY())));
    setLong(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width()));
    setLong(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height()));

    const PixelFormat fmt = format();
    const int bits = fmt == PixelFormat::Bw1 ? 1 : (fmt == PixelFormat::Grey4 || fmt == PixelFormat::Palette4) ? 4 : 8;
    const bool palette = fmt == PixelFormat::Palette4 || fmt == PixelFormat::Palette8;
    std::uint32_t photometric = PHOTOMETRIC_MINISBLACK;
    if (fmt == PixelFormat::Bw1 && ccitt) photometric = PHOTOMETRIC_MINISWHITE;
    if (palette) photometric = PHOTOMETRIC_PALETTE;
    if (fmt == PixelFormat::Rgb24) photometric = PHOTOMETRIC_RGB;
    setShort(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint32_t>(bits));
    setShort(tif, TIFFTAG_SAMPLESPERPIXEL, fmt == PixelFormat::Rgb24 ? 3u : 1u);
    setShort(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (palette) {
        std::size_t n = std::size_t(1) << bits;
        std::vector<std::uint16_t> r(n, 0), g(n, 0), b(n, 0);
        const auto& pal = this->palette();
        for (std::size_t i = 0; i < n && i < pal.size(); ++i) {
            r[i] = static_cast<std::uint16_t>(pal[i].red << 8);
            g[i] = static_cast<std::uint16_t>(pal[i].green << 8);
            b[i] = static_cast<std::uint16_t>(pal[i].blue << 8);
        }
        if (!TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data())) throw ETiffError("TIFFSetColormap");
    }
    setLong(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    setShort(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    setShort(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);

    // Only rows that must change are copied: CCITT rows are inverted (zero is
    // white there) and colour rows go out as red, green, blue.
    std::vector<std::uint8_t> buffer;
    if ((fmt == PixelFormat::Bw1 && ccitt) || fmt == PixelFormat::Rgb24) buffer.resize(stride());
    for (int y = 0; y < height(); ++y) {
        progress(static_cast<int>(static_cast<long long>(y) * 100 / height()));
        const std::uint8_t* src = row(y);
        std::uint8_t* out = const_cast<std::uint8_t*>(src);
        if (!buffer.empty()) {
            out = buffer.data();
            if (fmt == PixelFormat::Bw1) {
                for (std::size_t i = 0; i < stride(); ++i) out[i] = static_cast<std::uint8_t>(~src[i]);
            } else {
                for (int x = 0; x < width(); ++x) {
                    out[3 * x] = src[3 * x + 2];
                    out[3 * x + 1] = src[3 * x + 1];
                    out[3 * x + 2] = src[3 * x];
                }
            }
        }
        if (TIFFWriteScanline(tif, out, static_cast<std::uint32_t>(y), 0) < 0)
            throw ETiffError("TIFFWriteScanLine", handle.lastError());
    }
}

void TTiffGraphic::LoadPageFromStream(std::istream& stream, int page) {
    progress(0);
    TiffHandle h = TiffHandle::openRead(stream);
    readImage(h, page);
    h.close();
    progress(100);
}

namespace {

TTiffCompression compressionFromFile(TIFF* tif, std::uint16_t code) {
    switch (code) {
        case COMPRESSION_NONE:
            return TTiffCompression::tcNone;
        case COMPRESSION_CCITTRLE:
        case COMPRESSION_CCITTRLEW:
            return TTiffCompression::tcCcittG3_1D;
        case COMPRESSION_CCITTFAX3: {
            std::uint32_t options = 0;
            if (TIFFGetField(tif, TIFFTAG_GROUP3OPTIONS, &options) && (options & 1))
                return TTiffCompression::tcCcittG3_2D;
            return TTiffCompression::tcCcittG3_1D;
        }
        case COMPRESSION_CCITTFAX4:
            return TTiffCompression::tcCcittG4;
        case COMPRESSION_LZW:
            return TTiffCompression::tcLzw;
        case COMPRESSION_JPEG:
            return TTiffCompression::tcJpeg;
        case COMPRESSION_PACKBITS:
            return TTiffCompression::tcPackBits;
        case COMPRESSION_DEFLATE:
            return TTiffCompression::tcZLib;
        default:
            break;
    }
    throw ETiffError("Unsupported compression tag, " + std::to_string(code));
}

// Reads the page through libtiff's RGBA interface in bands of rows, so that a
// large page never needs a full 32-bit raster. A page libtiff cannot read this
// way is an error: left as created it would pass for a blank page.
void readRgba(const TiffHandle& handle, Page& page, const std::function<void(int)>& progress) {
    TIFF* tif = handle;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(tif, message)) throw ETiffError("TIFFRGBAImageOK", message);
    TIFFRGBAImage img{};
    if (!TIFFRGBAImageBegin(&img, tif, 1, message)) throw ETiffError("TIFFRGBAImageBegin", message);
    std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage*)> guard(&img, TIFFRGBAImageEnd);
    // Orientation is applied by the caller; read the rows as stored, top first.
    img.req_orientation = ORIENTATION_TOPLEFT;
    img.orientation = ORIENTATION_TOPLEFT;
    const int width = page.width(), height = page.height();
    constexpr int kBand = 64;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * kBand);
    PixelColourSetter setter(page);
    if (progress) progress(5);
    if (progress) progress(10);
    for (int top = 0; top < height; top += kBand) {
        int rows = std::min(kBand, height - top);
        img.row_offset = top;
        img.col_offset = 0;
        const int warningsBefore = handle.warningCount();
        if (!TIFFRGBAImageGet(&img, raster.data(), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows)))
            throw ETiffError("TIFFRGBAImageGet", handle.lastError());
        // The decoders only warn about damaged data and make up the rest.
        if (handle.warningCount() != warningsBefore)
            throw ETiffError("damaged page data at row " + std::to_string(top), handle.lastWarning());
        for (int r = 0; r < rows; ++r) {
            const std::uint32_t* px = raster.data() + static_cast<std::size_t>(r) * width;
            for (int x = 0; x < width; ++x)
                setter.set(x, top + r,
                           {static_cast<std::uint8_t>(TIFFGetR(px[x])), static_cast<std::uint8_t>(TIFFGetG(px[x])),
                            static_cast<std::uint8_t>(TIFFGetB(px[x]))});
        }
    }
    if (progress) progress(80);
    if (progress) progress(90);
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

// Decodes each JPEG strip once, straight into the page (at `scale` / 8 of its size).
void readJpegStrips(const TiffHandle& handle, Page& page, std::uint16_t photometric, int scale,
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

}  // namespace

void TTiffGraphic::readImage(TiffHandle& handle, int pageNumber) {
    TIFF* tif = handle;
    // A handle already at the page (a run over the pages) is not walked again from the first.
    const auto dir = static_cast<tdir_t>(pageNumber - 1);
    if (pageNumber < 1 || (TIFFCurrentDirectory(tif) != dir && !handle.setDirectory(dir)))
        throw ETiffError("page " + std::to_string(pageNumber) + " not found", handle.lastError());

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        throw ETiffError("image size not specified");
    if (width > static_cast<std::uint32_t>(Page::kMaxSide) || height > static_cast<std::uint32_t>(Page::kMaxSide))
        throw ETiffError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    // libtiff makes up what an ignored strip or tile table leaves out.
    if (const std::string damage = handle.directoryDamage(); !damage.empty())
        throw ETiffError("damaged page directory", damage);
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0;
    std::uint16_t compressionCode = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compressionCode);
    const bool ccitt = compressionCode == COMPRESSION_CCITTRLE || compressionCode == COMPRESSION_CCITTFAX3 ||
                       compressionCode == COMPRESSION_CCITTFAX4 || compressionCode == COMPRESSION_CCITTRLEW;
    std::uint16_t bits = 0;
    if (!TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits)) {
        if (!ccitt) throw ETiffError("Bits per sample not specified");
        bits = 1;
    }
    if (bits == 0 || bits > 32) throw ETiffError("Bits per sample " + std::to_string(bits) + " not supported");
    std::uint16_t planar = PLANARCONFIG_CONTIG, samples = 1, orientation = ORIENTATION_TOPLEFT, unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (!TIFFGetField(tif, TIFFTAG_ORIENTATION, &orientation)) orientation = ORIENTATION_TOPLEFT;
    if (!TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit)) unit = RESUNIT_INCH;
    float xres = 0, yres = 0;
    const double perUnit = (unit == RESUNIT_INCH || unit == RESUNIT_NONE) ? 1.0 : 2.54;
    const int dpiX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) ? toDpi(xres * perUnit) : Page::kDefaultDpi;
    const int dpiY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) ? toDpi(yres * perUnit) : Page::kDefaultDpi;

    const bool tiled = TIFFIsTiled(tif) != 0;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0) throw ETiffError("bad scanline size", handle.lastError());
    const int bytesPerPixel =
        std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(scanline) / static_cast<double>(width))));
    const int depth = bits * bytesPerPixel;
    // JPEG strips of grey, RGB or YCbCr samples are decoded here, each once;
    // other JPEG pages (tiled, planes apart) go through the RGBA interface.
    const bool greyPhotometric = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool jpegStrips = compressionCode == COMPRESSION_JPEG && !tiled && planar == PLANARCONFIG_CONTIG &&
                            bits == 8 &&
                            ((greyPhotometric && samples == 1) ||
                             ((photometric == PHOTOMETRIC_RGB || photometric == PHOTOMETRIC_YCBCR) && samples == 3));
    bool rgba = !jpegStrips && (compressionCode == COMPRESSION_JPEG || tiled || photometric == PHOTOMETRIC_SEPARATED ||
                                photometric == PHOTOMETRIC_YCBCR || bits > 8 || planar > PLANARCONFIG_CONTIG ||
                                (depth != 1 && depth != 4 && depth != 8 && depth != 24));
    if (ccitt && photometric == PHOTOMETRIC_MINISBLACK) photometric = PHOTOMETRIC_MINISWHITE;

    PixelFormat format = PixelFormat::Rgb24;
    std::vector<PaletteEntry> palette;
    bool invert = false, sixteen = false;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    if (grey && bits == 1) format = PixelFormat::Bw1, invert = whiteIsZero;
    if (grey && bits == 4) format = PixelFormat::Grey4, invert = whiteIsZero;
    if (grey && bits == 8) format = PixelFormat::Grey8, invert = whiteIsZero && !rgba;
    if (photometric == PHOTOMETRIC_PALETTE && bits <= 8) {
        format = bits <= 4 ? PixelFormat::Palette4 : PixelFormat::Palette8;
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) throw ETiffError("ColorMap missing");
        std::size_t n = std::size_t(1) << bits;
        bool small = true;
        for (std::size_t i = 0; i < n; ++i) small = small && r[i] < 256 && g[i] < 256 && b[i] < 256;
        palette.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            auto scale = [small](std::uint16_t v) { return static_cast<std::uint8_t>(small ? v : v >> 8); };
            palette[i] = {scale(r[i]), scale(g[i]), scale(b[i])};
        }
        sixteen = depth == 16;
    }
    // Palettes of more than 8 bits cannot be held; such pages are read as colour.
    if (grey && bits == 16) format = PixelFormat::Grey8, sixteen = true, invert = whiteIsZero;
    // The RGBA interface already turns white-is-zero grey into ordinary grey, so
    // a JPEG page of that kind must not be inverted a second time.
    if (whiteIsZero && compressionCode == COMPRESSION_JPEG) invert = jpegStrips;
    // The 16-bit row reader handles one contiguous grey sample per pixel only.
    if (sixteen && (tiled || planar != PLANARCONFIG_CONTIG || samples != 1)) sixteen = false, invert = false;
    // Whatever the RGBA interface reads (tiled 1- and 4-bit pages too) comes out as
    // it looks, so it is never inverted afterwards.
    if (rgba && !sixteen && !(ccitt && !tiled)) invert = false;

    std::array<std::string, kPrivateTagCount> tags;
    for (int i = 0; i < kPrivateTagCount; ++i)
        if (tags_[static_cast<std::size_t>(i)].Read)
            tags[static_cast<std::size_t>(i)] = textField(tif, static_cast<ttag_t>(kFirstPrivateTag + i));
    std::array<std::string, 9> texts;
    for (std::size_t i = 0; i < kTextTags.size(); ++i) texts[i] = textField(tif, static_cast<ttag_t>(kTextTags[i]));

    const TTiffCompression compression = compressionFromFile(tif, compressionCode);
    if (!compressionSuitsFormat(compression, format))
        throw ImagingError(compressionDisplayName(compression) + " compression not supported with " +
                           pixelFormatDisplayName(format) + " images");
    std::uint32_t fileRowsPerStrip = 0;
    std::int32_t rowsPerStrip = kWholePage;
    if (TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &fileRowsPerStrip)) {
        if (fileRowsPerStrip == 0 && !tiled) throw ETiffError("RowsPerStrip 0");
        rowsPerStrip = fileRowsPerStrip == 0xFFFFFFFFu ? static_cast<std::int32_t>(height)
                       : fileRowsPerStrip > static_cast<std::uint32_t>(kWholePage)
                           ? kWholePage
                           : static_cast<std::int32_t>(fileRowsPerStrip);
    }

    // A page read for a smaller picture is decoded no larger than the picture
    // needs: JPEG strips by libjpeg's scaling (whole blocks of rows per strip),
    // 1-bit, grey and colour samples (8 or 16 bits, in strips or tiles, planes
    // together or apart) by averaging their rows while they are decoded.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const std::optional<TiffRowSource::Layout> plain = TiffRowSource::PlainLayout(handle);
    const bool rowsReducible = plain.has_value();
    const bool wholeRowBlocks =
        rowsPerStrip % kJpegWholeScale == 0 || static_cast<std::uint32_t>(rowsPerStrip) >= height;
    const int jpegScale =
        Reduction && jpegStrips && wholeRowBlocks ? ReducedJpegScale(w, h, *Reduction) : kJpegWholeScale;
    // A part is read from the rows the reduced read decodes, cut to its columns
    // (whole bytes) and rows; a turned page has its rows elsewhere.
    const std::optional<DecodePart> partAsked = orientation != ORIENTATION_BOTRIGHT ? Part : std::nullopt;
    const std::optional<DecodePart> rowsRead =
        rowsReducible ? ReducedRowRead::Plan(partAsked, Reduction, w, h) : std::nullopt;

    Page page;
    if (!rowsRead) {
        const auto side = [jpegScale](int v) {
            return static_cast<int>((static_cast<long long>(v) * jpegScale + kJpegWholeScale - 1) / kJpegWholeScale);
        };
        // Only a page held whole must fit the bound of a page in memory.
        if (!Page::sizeAllowed(side(w), side(h), format))
            throw ETiffError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
        page = Page(side(w), side(h), format, ReducedDpi(dpiX, jpegScale), ReducedDpi(dpiY, jpegScale));
        if (!palette.empty()) page.setPalette(palette);
    }

    const auto copyLength =
        static_cast<std::size_t>(std::min<tmsize_t>(scanline, static_cast<tmsize_t>(page.stride())));
    std::optional<DecodePart> partRead;
    if (rowsRead) {
        const RowReducer::Rows rows = bits == 1      ? RowReducer::Rows::Bits
                                      : samples == 1 ? RowReducer::Rows::Grey
                                                     : RowReducer::Rows::Rgb;
        if (partAsked) partRead = rowsRead;
        ReducedRowRead read(*rowsRead, rows, grey && whiteIsZero, dpiX, dpiY);
        TiffRowSource source(handle, *plain, *rowsRead);
        // Decoding starts at the strip or tile row that holds the part's first
        // row: most codecs cannot start within a strip.
        for (int y = source.FirstRow(); y < rowsRead->top + rowsRead->height; ++y) read.Add(y, source.Row(y));
        page = read.Take();
        invert = false;
    } else if (jpegStrips) {
        progress(5);
        progress(10);
        readJpegStrips(handle, page, photometric, jpegScale, static_cast<std::uint32_t>(rowsPerStrip));
        progress(80);
        progress(90);
    } else if (sixteen) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scanline));
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, buffer.data(), y, 0) < 0)
                throw ETiffError("TIFFReadScanline", handle.lastError());
            const auto* samples16 = reinterpret_cast<const std::uint16_t*>(buffer.data());
            std::uint8_t* out = page.row(static_cast<int>(y));
            std::size_t count = std::min<std::size_t>(width, static_cast<std::size_t>(scanline) / 2);
            for (std::size_t x = 0; x < count; ++x)
                if (format == PixelFormat::Grey8)
                    out[x] = static_cast<std::uint8_t>(samples16[x] >> 8);
                else
                    setPixelIndex(page, static_cast<int>(x), static_cast<int>(y), samples16[x] >> 8);
        }
    } else if (ccitt && !tiled) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scanline));
        // The fax decoders only warn about damaged or missing data and fill the
        // rest white: such a page is an error, not a blank page.
        const int warningsBefore = handle.warningCount();
        for (std::uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, buffer.data(), y, 0) < 0)
                throw ETiffError("TIFFReadScanline", handle.lastError());
            if (handle.warningCount() != warningsBefore)
                throw ETiffError("damaged page data at row " + std::to_string(y), handle.lastWarning());
            std::memcpy(page.row(static_cast<int>(y)), buffer.data(), copyLength);
        }
    } else if (rgba) {
        readRgba(handle, page, OnProgress);
    } else {
        const tmsize_t stripSize = TIFFStripSize(tif);
        if (stripSize <= 0) throw ETiffError("bad strip size", handle.lastError());
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stripSize));
        const std::uint32_t stripRows = std::min<std::uint32_t>(static_cast<std::uint32_t>(rowsPerStrip), height);
        const bool nibbles = format == PixelFormat::Palette4 && bits < 4;
        PixelColourSetter setter(page);
        for (std::uint32_t top = 0, strip = 0; top < height; top += stripRows, ++strip) {
            tmsize_t got = TIFFReadEncodedStrip(tif, strip, buffer.data(), stripSize);
            if (got < 0) throw ETiffError("TIFFReadEncodedStrip", handle.lastError());
            std::uint32_t rows = std::min(stripRows, height - top);
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(scanline);
                if (offset + static_cast<std::size_t>(scanline) > static_cast<std::size_t>(got)) break;
                const std::uint8_t* src = buffer.data() + offset;
                int y = static_cast<int>(top + r);
                if (bytesPerPixel == 3 && samples >= 3) {
                    for (std::uint32_t x = 0; x < width; ++x)
                        setter.set(static_cast<int>(x), y, {src[3 * x], src[3 * x + 1], src[3 * x + 2]});
                } else if (nibbles) {
                    expandToNibbles(src, bits, page.row(y), static_cast<int>(width));
                } else {
                    std::memcpy(page.row(y), src, copyLength);
                }
            }
        }
    }

    if (invert) NegativeImage(page);
    if (orientation == ORIENTATION_BOTRIGHT) RotateImage(page, 180);

    setPage(std::move(page), {{w, h}, format, dpiX, dpiY});
    if (partRead) setPartRead(*partRead);
    compression_ = compression;
    rowsPerStrip_ = rowsPerStrip;
    for (int i = 0; i < kPrivateTagCount; ++i)
        tags_[static_cast<std::size_t>(i)].Value = tags[static_cast<std::size_t>(i)];
    texts_ = texts;
}

}  // namespace dokarscan::imaging
