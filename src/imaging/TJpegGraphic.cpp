#include "imaging/TJpegGraphic.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <ostream>

#include "imaging/ImageUtilities.h"
#include "imaging/ImagingError.h"
#include "imaging/PictureSize.h"

extern "C" {
#include <jpeglib.h>
}

namespace dokarscan::imaging {

namespace {

// libjpeg reports errors through error_exit, which must not return: we jump
// back to the caller with the message instead of letting it print and exit.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void quiet(j_common_ptr) {}

// Progressive files with absurd numbers of scans can take very long to decode.
constexpr int kMaxScans = 1000;
void limitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        std::longjmp(err->jump, 1);
    }
}

struct Header {
    int width = 0, height = 0, components = 0;
    bool grey = false, cmyk = false, adobe = false;
    int dpiX = Page::kDefaultDpi, dpiY = Page::kDefaultDpi;
    // The size libjpeg decodes to at the scale asked for (scale / 8).
    int outWidth = 0, outHeight = 0;
};

int densityToDpi(int unit, int value) {
    if (value <= 0 || (unit != 1 && unit != 2)) return Page::kDefaultDpi;
    double dpi = unit == 2 ? std::nearbyint(value * 2.54) : value;
    return dpi < 1 || dpi > 65535 ? Page::kDefaultDpi : static_cast<int>(dpi);
}

// Only plain C objects live in the frames between setjmp and a longjmp.
// `scale` (1..8) asks libjpeg for scale / 8 of the page's size, by its DCT scaling.
bool decode(const std::string& bytes, Header& header, Page* page, int scale, char* error) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = quiet;
    if (setjmp(err.jump)) {
        std::strncpy(error, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = static_cast<long>(Page::kMaxBytes / 2);
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    header.width = static_cast<int>(cinfo.image_width);
    header.height = static_cast<int>(cinfo.image_height);
    header.grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    header.adobe = cinfo.saw_Adobe_marker;
    if (cinfo.saw_JFIF_marker) {
        header.dpiX = densityToDpi(cinfo.density_unit, cinfo.X_density);
        header.dpiY = densityToDpi(cinfo.density_unit, cinfo.Y_density);
    }
    cinfo.scale_num = static_cast<unsigned int>(scale);
    cinfo.scale_denom = 8;
    jpeg_calc_output_dimensions(&cinfo);
    header.outWidth = static_cast<int>(cinfo.output_width);
    header.outHeight = static_cast<int>(cinfo.output_height);
    if (!page) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    cinfo.out_color_space = header.grey ? JCS_GRAYSCALE : header.cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_width != static_cast<JDIMENSION>(page->width()) ||
        cinfo.output_height != static_cast<JDIMENSION>(page->height())) {
        std::snprintf(error, JMSG_LENGTH_MAX, "unexpected decoded size");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * cinfo.output_components, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        int y = static_cast<int>(cinfo.output_scanline);
        jpeg_read_scanlines(&cinfo, row, 1);
        std::uint8_t* dst = page->row(y);
        if (!header.cmyk) {
            std::memcpy(dst, row[0], static_cast<std::size_t>(cinfo.output_width) * cinfo.output_components);
            continue;
        }
        // Adobe writes CMYK inverted; either way colour = (255 - ink) scaled by (255 - black).
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
            const JSAMPLE* s = row[0] + 4 * x;
            int c = s[0], m = s[1], yy = s[2], k = s[3];
            if (!header.adobe) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
            dst[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
            dst[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
            dst[3 * x] = static_cast<std::uint8_t>((yy * k + 127) / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// libjpeg scales by n / 8; 8 / 8 is the whole page.
constexpr int kWholeScale = 8;

// The page a target's picture is made from: resampled to the target's
// resolution when it has one, else the page itself.
struct Extent {
    int width = 0, height = 0;
    bool operator==(const Extent&) const = default;
};
Extent pictureSource(const DecodeTarget& target, int width, int height, int dpiX, int dpiY) {
    if (target.dpi <= 0) return {width, height};
    return {SideAtDpi(width, dpiX, target.dpi), SideAtDpi(height, dpiY, target.dpi)};
}

// The smallest scale whose page still holds everything the target's picture
// shows: at least the page resampled to the target's resolution and at least
// the page fitted into the target's box, so the picture loses nothing. Only
// scales that keep both resolutions whole numbers and lead to the same
// resampled page (or, without a resolution, the same fitted size) as the whole
// page are taken: libjpeg rounds reduced sides up, which may shift a side by a pixel.
int reducedScale(const Header& header, const DecodeTarget& target) {
    if (target.width <= 0 || target.height <= 0) return kWholeScale;
    const std::int64_t w = header.width, h = header.height, dpiX = header.dpiX, dpiY = header.dpiY;
    auto fitted = [&target](Extent e) {
        const BoxFit fit = FitIntoBox(e.width, e.height, target.width, target.height);
        return Extent{fit.width, fit.height};
    };
    const Extent whole = pictureSource(target, header.width, header.height, header.dpiX, header.dpiY);
    for (std::int64_t n = 1; n < kWholeScale; ++n) {
        if ((dpiX * n) % kWholeScale != 0 || (dpiY * n) % kWholeScale != 0) continue;
        const bool holdsResample =
            target.dpi <= 0 || (dpiX * n >= kWholeScale * target.dpi && dpiY * n >= kWholeScale * target.dpi);
        // The fit scales by the smaller of the two ratios box / page.
        const bool holdsFit = w * n >= kWholeScale * target.width || h * n >= kWholeScale * target.height;
        if (!holdsResample || !holdsFit) continue;
        const auto reduced = [n](std::int64_t v) { return static_cast<int>((v * n + kWholeScale - 1) / kWholeScale); };
        const Extent source = pictureSource(target, reduced(w), reduced(h), reduced(dpiX), reduced(dpiY));
        if (target.dpi > 0 ? source == whole : fitted(source) == fitted(whole)) return static_cast<int>(n);
    }
    return kWholeScale;
}

struct Output {
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

bool encode(const Page& page, int quality, Output& out, char* error) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = quiet;
    if (setjmp(err.jump)) {
        std::strncpy(error, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &out.data, &out.size);
    const bool grey = page.format() == PixelFormat::Grey8;
    cinfo.image_width = static_cast<JDIMENSION>(page.width());
    cinfo.image_height = static_cast<JDIMENSION>(page.height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(std::clamp(page.dpiX(), 1, 65535));
    cinfo.Y_density = static_cast<UINT16>(std::clamp(page.dpiY(), 1, 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(page.row(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool TJpegGraphic::IsValidFormat(std::istream& stream) const { return startsWith(stream, "\xFF\xD8\xFF"); }

void TJpegGraphic::LoadPageFromStream(std::istream& stream, int page) {
    progress(0);
    if (page > 1) throw ImagingError("JPEG: page " + std::to_string(page) + " not found");
    const std::string bytes = readRest(stream, Page::kMaxBytes);
    Header header;
    char error[JMSG_LENGTH_MAX] = {};
    if (!decode(bytes, header, nullptr, kWholeScale, error)) throw ImagingError(std::string("JPEG: ") + error);
    const PixelFormat format = header.grey ? PixelFormat::Grey8 : PixelFormat::Rgb24;
    // A page too large to be read whole is refused as always, however small its picture.
    const int scale = Reduction && Page::sizeAllowed(header.width, header.height, format)
                          ? reducedScale(header, *Reduction)
                          : kWholeScale;
    if (scale != kWholeScale && !decode(bytes, header, nullptr, scale, error))
        throw ImagingError(std::string("JPEG: ") + error);
    Page result;
    try {
        result = Page(header.outWidth, header.outHeight, format, header.dpiX * scale / kWholeScale,
                      header.dpiY * scale / kWholeScale);
    } catch (const std::invalid_argument& e) {
        throw ImagingError(std::string("JPEG: ") + e.what());
    }
    if (!decode(bytes, header, &result, scale, error)) throw ImagingError(std::string("JPEG: ") + error);
    setPage(std::move(result));
    progress(100);
}

FileGraphic::Size TJpegGraphic::PageSize(std::istream& stream, int page) {
    if (page > 1) throw ImagingError("JPEG: page " + std::to_string(page) + " not found");
    stream.clear();
    const auto start = stream.tellg();
    const std::string bytes = readRest(stream, Page::kMaxBytes);
    stream.clear();
    stream.seekg(start);
    Header header;
    char error[JMSG_LENGTH_MAX] = {};
    if (!decode(bytes, header, nullptr, kWholeScale, error)) throw ImagingError(std::string("JPEG: ") + error);
    return {header.width, header.height};
}

void TJpegGraphic::SaveToStream(std::ostream& stream) {
    progress(0);
    if (empty()) throw ImagingError("JPEG: the page is empty");
    Page source = *this;
    if (format() == PixelFormat::Bw1 || format() == PixelFormat::Grey4) {
        Page grey(width(), height(), PixelFormat::Grey8, dpiX(), dpiY());
        // 1-bit and 4-bit grey carry straight over to 8-bit grey.
        source = std::move(grey);
        const Page& self = *this;
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x) {
                int v = format() == PixelFormat::Bw1 ? (self.isBlack(x, y) ? 0 : 255)
                                                     : ((self.row(y)[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F) * 17;
                source.row(y)[x] = static_cast<std::uint8_t>(v);
            }
    } else if (format() != PixelFormat::Grey8) {
        TrueColorImage(source);
    }
    Output out;
    char error[JMSG_LENGTH_MAX] = {};
    bool ok = encode(source, std::clamp(Quality, 1, 100), out, error);
    if (ok) stream.write(reinterpret_cast<const char*>(out.data), static_cast<std::streamsize>(out.size));
    std::free(out.data);
    if (!ok) throw ImagingError(std::string("JPEG: ") + error);
    if (!stream) throw ImagingError("JPEG: cannot write the file");
    progress(100);
}

}  // namespace dokarscan::imaging
