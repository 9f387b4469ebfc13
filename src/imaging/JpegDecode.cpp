#include "imaging/JpegDecode.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>

// After jpeglib.h: its configuration decides which messages there are.
#include <jerror.h>
}

#include "imaging/JpegErrorManager.h"

namespace dokarscan::imaging {

namespace {

// Warnings that the entropy data broke or ran out while rows still needed it:
// the rest of the picture would be made up. Bytes skipped before a marker, or
// a stream whose data ends without its end marker, harm no row.
bool isDamage(int code) {
    switch (code) {
#if defined(D_ARITH_CODING_SUPPORTED) || JPEG_LIB_VERSION >= 70
        case JWRN_ARITH_BAD_CODE:
#endif
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            return false;
    }
}

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (cinfo->err->msg_code == JWRN_JPEG_EOF) err->dataEnded = true;
    if (isDamage(cinfo->err->msg_code)) {
        // Rows lost because the data ended are told as that.
        if (err->dataEnded) cinfo->err->msg_code = JWRN_JPEG_EOF;
        jpegErrorExit(cinfo);
    }
    ++cinfo->err->num_warnings;
}

// Progressive files with absurd numbers of scans can take very long to decode.
constexpr int kMaxScans = 1000;
void limitScans(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "too many scans");
        jpegFail(cinfo);
    }
}

int densityToDpi(int unit, int value) {
    if (value <= 0 || (unit != 1 && unit != 2)) return 0;
    const double dpi = unit == 2 ? std::nearbyint(value * 2.54) : value;
    return dpi < 1 || dpi > 65535 ? 0 : static_cast<int>(dpi);
}

// The memory a stream needs beside its output rows: a progressive (or
// multi-scan) stream keeps every coefficient of the picture, 2 bytes each.
long memoryNeeded(const jpeg_decompress_struct& cinfo) {
    long blocks = 0;
    for (int c = 0; c < cinfo.num_components; ++c)
        blocks += static_cast<long>(cinfo.comp_info[c].width_in_blocks + 1) *
                  static_cast<long>(cinfo.comp_info[c].height_in_blocks + 1);
    constexpr long kSlack = 64L << 20;
    return blocks * DCTSIZE2 * static_cast<long>(sizeof(JCOEF)) + kSlack;
}

void readHeader(jpeg_decompress_struct& cinfo, JpegColour colour, int scale, JpegHeader& header) {
    jpeg_read_header(&cinfo, TRUE);
    cinfo.mem->max_memory_to_use = memoryNeeded(cinfo);
    switch (colour) {
        case JpegColour::ByMarkers:
            break;
        case JpegColour::Grey:
            cinfo.jpeg_color_space = JCS_GRAYSCALE;
            break;
        case JpegColour::Rgb:
            cinfo.jpeg_color_space = JCS_RGB;
            break;
        case JpegColour::YCbCr:
            cinfo.jpeg_color_space = JCS_YCbCr;
            break;
    }
    header.width = static_cast<int>(cinfo.image_width);
    header.height = static_cast<int>(cinfo.image_height);
    header.grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    header.cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    header.adobe = cinfo.saw_Adobe_marker;
    if (cinfo.saw_JFIF_marker) {
        header.dpiX = densityToDpi(cinfo.density_unit, cinfo.X_density);
        header.dpiY = densityToDpi(cinfo.density_unit, cinfo.Y_density);
    }
    cinfo.scale_num = static_cast<unsigned int>(std::clamp(scale, 1, kJpegWholeScale));
    cinfo.scale_denom = kJpegWholeScale;
    jpeg_calc_output_dimensions(&cinfo);
    header.outWidth = static_cast<int>(cinfo.output_width);
    header.outHeight = static_cast<int>(cinfo.output_height);
}

void setSource(jpeg_decompress_struct& cinfo, JpegBytes bytes) {
    jpeg_mem_src(&cinfo, bytes.data, static_cast<unsigned long>(bytes.size));
}

void startDecompressor(jpeg_decompress_struct& cinfo, JpegErrorManager& err, jpeg_progress_mgr& progress) {
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.emit_message = emitMessage;
    err.message[0] = '\0';
    err.dataEnded = false;
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = limitScans;
    cinfo.progress = &progress;
}

// Adobe writes CMYK inverted; either way colour = (255 - ink) scaled by (255 - black).
void cmykToBgr(const JSAMPLE* s, std::uint8_t* dst, JDIMENSION width, bool adobe) {
    for (JDIMENSION x = 0; x < width; ++x, s += 4) {
        int c = s[0], m = s[1], yy = s[2], k = s[3];
        if (!adobe) c = 255 - c, m = 255 - m, yy = 255 - yy, k = 255 - k;
        dst[3 * x + 2] = static_cast<std::uint8_t>((c * k + 127) / 255);
        dst[3 * x + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        dst[3 * x] = static_cast<std::uint8_t>((yy * k + 127) / 255);
    }
}

// Whether a stream of several scans lacks some: a progressive one lacks none
// once every coefficient of every component is known to its last bit; of
// others it cannot be told.
bool scansMissing(j_decompress_ptr cinfo) {
    if (!jpeg_has_multiple_scans(cinfo)) return false;
    if (!cinfo->progressive_mode || !cinfo->coef_bits) return true;
    for (int c = 0; c < cinfo->num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (cinfo->coef_bits[c][k] != 0) return true;
    return false;
}

// Only plain C objects live in the frames between setjmp and a longjmp; the
// results leave through `message` and the page.
bool decodeInto(const JpegPicture& picture, Page& page, char* message, std::string& fetchError) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    startDecompressor(cinfo, err, progress);
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (picture.tables.size > 0) {
        setSource(cinfo, picture.tables);
        jpeg_read_header(&cinfo, FALSE);
    }
    const bool greyPage = page.format() == PixelFormat::Grey8;
    int top = 0;
    for (std::size_t i = 0; i < picture.streams; ++i) {
        JpegBytes stream;
        if (!picture.next(picture.context, i, stream, fetchError)) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        setSource(cinfo, stream);
        JpegHeader header;
        readHeader(cinfo, picture.colour, picture.scale, header);
        cinfo.out_color_space = greyPage ? JCS_GRAYSCALE : header.cmyk ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        if (cinfo.output_width != static_cast<JDIMENSION>(page.width()) ||
            top + static_cast<long>(cinfo.output_height) > page.height()) {
            std::snprintf(message, JMSG_LENGTH_MAX, "the picture does not fit its stated size");
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        JSAMPARRAY cmykRow = header.cmyk && !greyPage
                                 ? (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                              cinfo.output_width * 4, 1)
                                 : nullptr;
        while (cinfo.output_scanline < cinfo.output_height) {
            std::uint8_t* dst = page.row(top + static_cast<int>(cinfo.output_scanline));
            if (cmykRow) {
                jpeg_read_scanlines(&cinfo, cmykRow, 1);
                cmykToBgr(cmykRow[0], dst, cinfo.output_width, header.adobe);
            } else {
                JSAMPROW row = dst;
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
        }
        top += static_cast<int>(cinfo.output_height);
        // A stream of several scans is read whole before its first row: one
        // whose data ended may lack scans, though its rows are all there.
        if (err.dataEnded && scansMissing(&cinfo)) {
            std::snprintf(message, JMSG_LENGTH_MAX, "%s", "Premature end of JPEG file");
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        // Every row is read: what follows the data (its end marker, or the next
        // strip where a strip lacks one) is not the picture's.
        jpeg_abort_decompress(&cinfo);
        err.dataEnded = false;
    }
    jpeg_destroy_decompress(&cinfo);
    if (top != page.height()) {
        std::snprintf(message, JMSG_LENGTH_MAX, "the picture has %d of its %d rows", top, page.height());
        return false;
    }
    return true;
}

bool headerOf(JpegBytes stream, JpegBytes tables, int scale, JpegHeader& header, char* message) {
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    jpeg_progress_mgr progress;
    startDecompressor(cinfo, err, progress);
    if (setjmp(err.jump)) {
        std::memcpy(message, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (tables.size > 0) {
        setSource(cinfo, tables);
        jpeg_read_header(&cinfo, FALSE);
    }
    setSource(cinfo, stream);
    readHeader(cinfo, JpegColour::ByMarkers, scale, header);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

}  // namespace

bool ReadJpegHeader(JpegBytes stream, JpegBytes tables, int scale, JpegHeader& header, std::string& error) {
    char message[JMSG_LENGTH_MAX] = {};
    if (headerOf(stream, tables, scale, header, message)) return true;
    error = message;
    return false;
}

bool DecodeJpegPicture(const JpegPicture& picture, Page& page, std::string& error) {
    if (page.format() != PixelFormat::Grey8 && page.format() != PixelFormat::Rgb24) {
        error = "JPEG pictures are read as grey or colour pages";
        return false;
    }
    char message[JMSG_LENGTH_MAX] = {};
    std::string fetchError;
    if (decodeInto(picture, page, message, fetchError)) return true;
    error = fetchError.empty() ? std::string(message) : fetchError;
    return false;
}

}  // namespace dokarscan::imaging
