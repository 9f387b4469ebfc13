// Reading a page of a TIFF: whole, reduced for a smaller picture, or a part of it.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <optional>
#include <vector>

#include "imaging/ImageUtilities.h"
#include "imaging/JpegDecode.h"
#include "imaging/PictureSize.h"
#include "imaging/PixelAccess.h"
#include "imaging/ReducedRowRead.h"
#include "imaging/RowReducer.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/TiffCompressionCode.h"
#include "imaging/TiffFields.h"
#include "imaging/TiffHandle.h"
#include "imaging/TiffJpegStrips.h"
#include "imaging/TiffRgbaRead.h"
#include "imaging/TiffRowSource.h"

namespace dokarscan::imaging {

namespace {

// Whole number of dots per inch, halves to even; a missing or unusable value
// becomes the default resolution.
int toDpi(double value) {
    // NaN, infinity, values that would round to zero and values beyond the 16-bit range all fall
    // back to the default; for example, 72.4 gives 72.
    if (!std::isfinite(value) || value < 0.5 || value > 65535.0) return Page::kDefaultDpi;
    return static_cast<int>(std::nearbyint(value));
}

// Unpacks 1- or 2-bit samples into 4-bit pixels.
void expandToNibbles(const std::uint8_t* src, int bits, std::uint8_t* dst, int width) {
    // The output row is cleared first because pixels are ORed into it; (width + 1) / 2 bytes also
    // leaves room for an odd last pixel, which sits alone in a high nibble.
    std::memset(dst, 0, static_cast<std::size_t>(width + 1) / 2);
    int perByte = 8 / bits;
    int mask = (1 << bits) - 1;
    for (int x = 0; x < width; ++x) {
        // Samples are packed from the high bit: with 2 bits per sample, x = 5 is in byte 1 at
        // shift 8 - 2 * 2 = 4.
        int shift = 8 - bits * (x % perByte + 1);
        int v = (src[x / perByte] >> shift) & mask;
        // Even columns go to the high nibble and odd columns to the low one.
        dst[x >> 1] |= static_cast<std::uint8_t>((x & 1) ? v : v << 4);
    }
}

}  // namespace

bool TTiffGraphic::IsValidFormat(std::istream& stream) const {
    // The stream state is cleared and its position saved, so a stream already at EOF can still be
    // tested and is left where it was; "MM\0*" and "II*\0" are the big- and little-endian TIFF
    // headers.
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
    // The start position is restored after the handle is closed, so a later load reads from the
    // same place.
    const auto start = stream.tellg();
    Size size;
    {
        TiffHandle h = TiffHandle::openRead(stream);
        // Pages are counted from 1 here, while libtiff counts directories from 0.
        if (page < 1 || !TIFFSetDirectory(h, static_cast<tdir_t>(page - 1)))
            throw ETiffError("page " + std::to_string(page) + " not found", h.lastError());
        std::uint32_t width = 0, height = 0;
        if (!TIFFGetField(h, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(h, TIFFTAG_IMAGELENGTH, &height) ||
            width == 0 || height == 0)
            throw ETiffError("image size not specified");
        // Sides above INT_MAX are capped instead of wrapping to a negative value.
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
        // The row reducer's byte count is used only when plain samples would really be reduced (a
        // factor above 1); otherwise bytes stays 0 and the base class estimate is returned once
        // the stream has been restored.
        if (plain && ReductionFactor(plain->width, plain->height, target) > 1)
            bytes = RowReducedBytes(plain->width, plain->height, target, TiffRowSource::BandBytes(h, *plain));
        h.close();
    }
    stream.clear();
    stream.seekg(start);
    return bytes > 0 ? bytes : FileGraphic::ReducedReadBytes(stream, page, target);
}

void TTiffGraphic::LoadPageFromStream(std::istream& stream, int page) {
    progress(0);
    TiffHandle h = TiffHandle::openRead(stream);
    readImage(h, page);
    h.close();
    progress(100);
}

void TTiffGraphic::readImage(TiffHandle& handle, int pageNumber) {
    TIFF* tif = handle;
    // A handle already at the page (a run over the pages) is not walked again from the first.
    const auto dir = static_cast<tdir_t>(pageNumber - 1);
    // Page numbers below 1 are refused before the cast result is used, so a wrapped directory
    // number never gets looked up.
    if (pageNumber < 1 || (TIFFCurrentDirectory(tif) != dir && !handle.setDirectory(dir)))
        throw ETiffError("page " + std::to_string(pageNumber) + " not found", handle.lastError());

    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) ||
        width == 0 || height == 0)
        throw ETiffError("image size not specified");
    // The sides are bounded before any buffer size is derived from them.
    if (width > static_cast<std::uint32_t>(Page::kMaxSide) || height > static_cast<std::uint32_t>(Page::kMaxSide))
        throw ETiffError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
    // libtiff makes up what an ignored strip or tile table leaves out.
    if (const std::string damage = handle.directoryDamage(); !damage.empty())
        throw ETiffError("damaged page directory", damage);
    std::uint16_t photometric = 0;
    // A missing photometric becomes 0, which is libtiff's white-is-zero value.
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = 0;
    std::uint16_t compressionCode = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compressionCode);
    const bool ccitt = compressionCode == COMPRESSION_CCITTRLE || compressionCode == COMPRESSION_CCITTFAX3 ||
                       compressionCode == COMPRESSION_CCITTFAX4 || compressionCode == COMPRESSION_CCITTRLEW;
    std::uint16_t bits = 0;
    // Only CCITT pages may leave out BitsPerSample, and they are then read as 1-bit; any other
    // page without it is refused.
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
    // Any unit other than inch or none is treated as centimetres and scaled by 2.54, so 118.11 per
    // cm gives 300 dpi.
    const double perUnit = (unit == RESUNIT_INCH || unit == RESUNIT_NONE) ? 1.0 : 2.54;
    const int dpiX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) ? toDpi(xres * perUnit) : Page::kDefaultDpi;
    const int dpiY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) ? toDpi(yres * perUnit) : Page::kDefaultDpi;

    const bool tiled = TIFFIsTiled(tif) != 0;
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0) throw ETiffError("bad scanline size", handle.lastError());
    // Bytes per pixel is estimated from the row size. An 8-bit RGB row of 100 pixels has 300
    // bytes, which gives 3 and a depth of 24. For 1- and 4-bit rows the ratio rounds below 1 and
    // max raises it to 1, so the depth equals the bits.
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
    // Every page the direct readers below cannot unpack goes through RGBA: JPEG not handled as
    // strips, tiles, separated (ink) samples, YCbCr, samples over 8 bits, separate planes, and
    // depths other than 1, 4, 8 and 24.
    bool rgba = !jpegStrips && (compressionCode == COMPRESSION_JPEG || tiled || photometric == PHOTOMETRIC_SEPARATED ||
                                photometric == PHOTOMETRIC_YCBCR || bits > 8 || planar > PLANARCONFIG_CONTIG ||
                                (depth != 1 && depth != 4 && depth != 8 && depth != 24));
    // From here on, a CCITT page marked black-is-zero is handled as white-is-zero, for both format
    // and inversion.
    if (ccitt && photometric == PHOTOMETRIC_MINISBLACK) photometric = PHOTOMETRIC_MINISWHITE;

    PixelFormat format = PixelFormat::Rgb24;
    std::vector<PaletteEntry> palette;
    bool invert = false, sixteen = false;
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool whiteIsZero = photometric == PHOTOMETRIC_MINISWHITE;
    // The direct readers copy samples as stored, so white-is-zero grey is inverted at the end; for
    // 8-bit grey this happens only off the RGBA path.
    if (grey && bits == 1) format = PixelFormat::Bw1, invert = whiteIsZero;
    if (grey && bits == 4) format = PixelFormat::Grey4, invert = whiteIsZero;
    if (grey && bits == 8) format = PixelFormat::Grey8, invert = whiteIsZero && !rgba;
    if (photometric == PHOTOMETRIC_PALETTE && bits <= 8) {
        format = bits <= 4 ? PixelFormat::Palette4 : PixelFormat::Palette8;
        std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b)) throw ETiffError("ColorMap missing");
        // The palette has 2^bits entries: 2 for 1 bit, 16 for 4 bits and 256 for 8.
        std::size_t n = std::size_t(1) << bits;
        // If every colour map value is under 256, the map is taken as already 8-bit and used as it
        // is; otherwise each 16-bit value keeps its high byte, so 0xFF00 becomes 255.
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

    // Only private tags flagged for reading are fetched; the rest stay empty here, and the loop at
    // the end then clears their values.
    std::array<std::string, kPrivateTagCount> tags;
    for (int i = 0; i < kPrivateTagCount; ++i)
        if (tags_[static_cast<std::size_t>(i)].Read)
            tags[static_cast<std::size_t>(i)] = TiffText(tif, static_cast<ttag_t>(kFirstPrivateTag + i));
    std::array<std::string, 9> texts;
    for (std::size_t i = 0; i < kTextTags.size(); ++i) texts[i] = TiffText(tif, static_cast<ttag_t>(kTextTags[i]));

    // The file's compression is checked the same way as one about to be written, so a pairing such
    // as JPEG on a palette page is refused on reading.
    const TTiffCompression compression = CompressionFromFile(tif, compressionCode);
    if (!compressionSuitsFormat(compression, format))
        throw ImagingError(compressionDisplayName(compression) + " compression not supported with " +
                           pixelFormatDisplayName(format) + " images");
    std::uint32_t fileRowsPerStrip = 0;
    std::int32_t rowsPerStrip = kWholePage;
    // A missing tag leaves one strip for the whole page. 0xFFFFFFFF is taken as the height, larger
    // counts are capped at kWholePage, and 0 is accepted only on tiled pages.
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
    // libjpeg's scaling is used only when strips start on whole blocks of rows, meaning rows per
    // strip is a multiple of kJpegWholeScale or the page is a single strip.
    const bool wholeRowBlocks =
        rowsPerStrip % kJpegWholeScale == 0 || static_cast<std::uint32_t>(rowsPerStrip) >= height;
    const int jpegScale =
        Reduction && jpegStrips && wholeRowBlocks ? ReducedJpegScale(w, h, *Reduction) : kJpegWholeScale;
    // A part is read from the rows the reduced read decodes, cut to its columns
    // (whole bytes) and rows; a turned page has its rows elsewhere.
    const std::optional<DecodePart> partAsked = orientation != ORIENTATION_BOTRIGHT ? Part : std::nullopt;
    // Without a plain layout nothing is read by rows, and the page is built whole below.
    const std::optional<DecodePart> rowsRead =
        rowsReducible ? ReducedRowRead::Plan(partAsked, Reduction, w, h) : std::nullopt;

    Page page;
    if (!rowsRead) {
        // At full scale a side stays the same; otherwise it is scaled by jpegScale /
        // kJpegWholeScale and rounded up, so a partial block still gets its pixels.
        const auto side = [jpegScale](int v) {
            return static_cast<int>((static_cast<long long>(v) * jpegScale + kJpegWholeScale - 1) / kJpegWholeScale);
        };
        // Only a page held whole must fit the bound of a page in memory.
        if (!Page::sizeAllowed(side(w), side(h), format))
            throw ETiffError("image size " + std::to_string(width) + "x" + std::to_string(height) + " is too large");
        page = Page(side(w), side(h), format, ReducedDpi(dpiX, jpegScale), ReducedDpi(dpiY, jpegScale));
        if (!palette.empty()) page.setPalette(palette);
    }

    // copyLength is used only on paths that built the page above, and it never copies more than
    // the destination row holds or more than one decoded row.
    const auto copyLength =
        static_cast<std::size_t>(std::min<tmsize_t>(scanline, static_cast<tmsize_t>(page.stride())));
    std::optional<DecodePart> partRead;
    if (rowsRead) {
        // 1-bit pages are averaged as bits, single-sample pages as grey, and all others as RGB.
        const RowReducer::Rows rows = bits == 1      ? RowReducer::Rows::Bits
                                      : samples == 1 ? RowReducer::Rows::Grey
                                                     : RowReducer::Rows::Rgb;
        // partRead is recorded only when a part was asked for, so a plain reduction is not
        // reported as a part.
        if (partAsked) partRead = rowsRead;
        // The reducer flips white-is-zero grey itself, which is why invert is cleared after it.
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
        // Decodes each strip once, straight into the page built at the JPEG scale.
        ReadTiffJpegStrips(handle, page, photometric, jpegScale, static_cast<std::uint32_t>(rowsPerStrip));
        progress(80);
        progress(90);
    } else if (sixteen) {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(scanline));
        for (std::uint32_t y = 0; y < height; ++y) {
            // The buffer is overwritten row by row; a negative return means libtiff could not
            // decode that row.
            if (TIFFReadScanline(tif, buffer.data(), y, 0) < 0)
                throw ETiffError("TIFFReadScanline", handle.lastError());
            const auto* samples16 = reinterpret_cast<const std::uint16_t*>(buffer.data());
            std::uint8_t* out = page.row(static_cast<int>(y));
            // Each 16-bit sample keeps its high byte, so 0xABCD becomes 0xAB; the count is bounded
            // by the row's byte size, so a short row is not read past.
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
            // Any warning raised since the page began fails the read, and the message names the
            // row, for example row 37.
            if (handle.warningCount() != warningsBefore)
                throw ETiffError("damaged page data at row " + std::to_string(y), handle.lastWarning());
            std::memcpy(page.row(static_cast<int>(y)), buffer.data(), copyLength);
        }
    } else if (rgba) {
        // The RGBA reader reports its own progress through OnProgress.
        ReadTiffRgba(handle, page, OnProgress);
    } else {
        const tmsize_t stripSize = TIFFStripSize(tif);
        if (stripSize <= 0) throw ETiffError("bad strip size", handle.lastError());
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(stripSize));
        // A single-strip page has kWholePage rows per strip, which is cut here to the height.
        const std::uint32_t stripRows = std::min<std::uint32_t>(static_cast<std::uint32_t>(rowsPerStrip), height);
        const bool nibbles = format == PixelFormat::Palette4 && bits < 4;
        PixelColourSetter setter(page);
        for (std::uint32_t top = 0, strip = 0; top < height; top += stripRows, ++strip) {
            tmsize_t got = TIFFReadEncodedStrip(tif, strip, buffer.data(), stripSize);
            if (got < 0) throw ETiffError("TIFFReadEncodedStrip", handle.lastError());
            // The last strip may hold fewer rows: 1000 rows in strips of 64 leave 40 rows in strip
            // 15.
            std::uint32_t rows = std::min(stripRows, height - top);
            for (std::uint32_t r = 0; r < rows; ++r) {
                std::size_t offset = static_cast<std::size_t>(r) * static_cast<std::size_t>(scanline);
                // Rows missing from a short strip are left untouched in the page.
                if (offset + static_cast<std::size_t>(scanline) > static_cast<std::size_t>(got)) break;
                const std::uint8_t* src = buffer.data() + offset;
                int y = static_cast<int>(top + r);
                // 8-bit colour samples are set pixel by pixel through the setter rather than
                // copied.
                if (bytesPerPixel == 3 && samples >= 3) {
                    for (std::uint32_t x = 0; x < width; ++x)
                        setter.set(static_cast<int>(x), y, {src[3 * x], src[3 * x + 1], src[3 * x + 2]});
                } else if (nibbles) {
                    // 1- and 2-bit palette rows are widened to the 4-bit layout of Palette4.
                    expandToNibbles(src, bits, page.row(y), static_cast<int>(width));
                } else {
                    std::memcpy(page.row(y), src, copyLength);
                }
            }
        }
    }

    // Inversion and the 180-degree turn come after every decoding path and apply to whatever that
    // path built.
    if (invert) NegativeImage(page);
    if (orientation == ORIENTATION_BOTRIGHT) RotateImage(page, 180);

    // The page is stored together with the file's own full size, format and resolution, even when
    // it was decoded reduced or in part.
    setPage(std::move(page), {{w, h}, format, dpiX, dpiY});
    if (partRead) setPartRead(*partRead);
    // The settings, texts and tags are replaced only here, after the page has been read, so a
    // throw anywhere above leaves the previous ones in place.
    compression_ = compression;
    rowsPerStrip_ = rowsPerStrip;
    for (int i = 0; i < kPrivateTagCount; ++i)
        tags_[static_cast<std::size_t>(i)].Value = tags[static_cast<std::size_t>(i)];
    texts_ = texts;
}

}  // namespace dokarscan::imaging
