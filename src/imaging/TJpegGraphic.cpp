/*
 * Reads and writes JPEG files through libjpeg. Loading reads the whole stream and parses the
 * header at full scale to check that the page may be read at all. It parses the header again at
 * the DCT scale chosen for a reduction, then decodes straight into a page of that size, with
 * wholeStream handing the decoder every byte at once. PageSize reads ever larger prefixes of the
 * stream until the header parses. Saving first turns 1-bit and 4-bit grey pages into 8-bit grey
 * and other non-grey pages into true colour. encode then compresses the page into a buffer that
 * libjpeg allocates and the caller frees.
 */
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
#include "imaging/JpegDecode.h"
#include "imaging/JpegErrorManager.h"
#include "imaging/PictureSize.h"

extern "C" {
#include <jpeglib.h>
}

namespace dokarscan::imaging {

namespace {

// Warnings and trace messages are dropped. Errors reach the caller through jpegErrorExit instead.
void quiet(j_common_ptr) {}

// Gives the decoder the whole file at once from the JpegBytes in context, whatever amount it asks
// for.
bool wholeStream(void* context, std::size_t, JpegBytes& stream, std::string&) {
    stream = *static_cast<const JpegBytes*>(context);
    return true;
}

struct Output {
    unsigned char* data = nullptr;
    unsigned long size = 0;
};

// Compresses a grey or colour page into memory. On a libjpeg error, the message is copied into
// error, which must hold JMSG_LENGTH_MAX bytes, and false is returned.
bool encode(const Page& page, int quality, Output& out, char* error) {
    jpeg_compress_struct cinfo;
    JpegErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = jpegErrorExit;
    err.pub.output_message = quiet;
    // libjpeg errors jump back here from jpegErrorExit, and the compressor is destroyed before
    // returning.
    if (setjmp(err.jump)) {
        std::strncpy(error, err.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates and grows the output buffer. The caller frees out.data with free, whether
    // or not encoding succeeded.
    jpeg_mem_dest(&cinfo, &out.data, &out.size);
    const bool grey = page.format() == PixelFormat::Grey8;
    cinfo.image_width = static_cast<JDIMENSION>(page.width());
    cinfo.image_height = static_cast<JDIMENSION>(page.height());
    cinfo.input_components = grey ? 1 : 3;
    // Colour pages are handed over with their bytes in blue, green, red order.
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.write_JFIF_header = TRUE;
    // Density unit 1 means dots per inch. The page's resolution is clamped to fit the 16-bit
    // fields.
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(std::clamp(page.dpiX(), 1, 65535));
    cinfo.Y_density = static_cast<UINT16>(std::clamp(page.dpiY(), 1, 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are passed straight from the page, one scanline per call.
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
    // The whole file is read, up to the largest size a page may have.
    const std::string bytes = readRest(stream, Page::kMaxBytes);
    JpegBytes whole{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
    JpegHeader header;
    std::string error;
    // The full-scale header comes first, because the picture's real size decides whether it may be
    // read at all.
    if (!ReadJpegHeader(whole, {}, kJpegWholeScale, header, error)) throw ImagingError("JPEG", error);
    const PixelFormat format = header.grey ? PixelFormat::Grey8 : PixelFormat::Rgb24;
    // A page too large to be read whole is refused as always, however small its picture.
    if (!Page::sizeAllowed(header.width, header.height, format))
        throw ImagingError("JPEG: image size " + std::to_string(header.width) + "x" + std::to_string(header.height) +
                           " is too large");
    // A reduction picks a libjpeg scale, and the header is read again at that scale to learn the
    // output size.
    const int scale = Reduction ? ReducedJpegScale(header.width, header.height, *Reduction) : kJpegWholeScale;
    JpegHeader reduced = header;
    if (scale != kJpegWholeScale && !ReadJpegHeader(whole, {}, scale, reduced, error))
        throw ImagingError("JPEG", error);
    // A missing resolution falls back to the default, and the reduced page's resolution is scaled
    // from it.
    const int dpiX = header.dpiX > 0 ? header.dpiX : kDefaultDpi, dpiY = header.dpiY > 0 ? header.dpiY : kDefaultDpi;
    Page result(reduced.outWidth, reduced.outHeight, format, ReducedDpi(dpiX, scale), ReducedDpi(dpiY, scale));
    JpegPicture picture;
    picture.next = wholeStream;
    picture.context = &whole;
    picture.scale = scale;
    if (!DecodeJpegPicture(picture, result, error)) throw ImagingError("JPEG", error);
    // The reduced page is stored together with the whole picture's size, format and resolution.
    setPage(std::move(result), {{header.width, header.height}, format, dpiX, dpiY});
    progress(100);
}

FileGraphic::Size TJpegGraphic::PageSize(std::istream& stream, int page) {
    if (page > 1) throw ImagingError("JPEG: page " + std::to_string(page) + " not found");
    stream.clear();
    const auto start = stream.tellg();
    // The header lies in the first bytes, behind whatever markers come first:
    // read a little, and more only while the header lies beyond what was read.
    JpegHeader header;
    std::string error;
    std::string bytes;
    // Tries 64 KiB, then 512 KiB, 4 MiB and so on, rereading from the start each time. It gives up
    // when the stream ended before filling the request, or when the request reached the largest
    // page size.
    for (std::size_t want = 64 * 1024;; want *= 8) {
        bytes.resize(want);
        stream.clear();
        stream.seekg(start);
        stream.read(bytes.data(), static_cast<std::streamsize>(want));
        bytes.resize(static_cast<std::size_t>(stream.gcount()));
        if (ReadJpegHeader({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, {}, kJpegWholeScale,
                           header, error))
            break;
        // The stream is put back before throwing, just as it is on success.
        if (bytes.size() < want || want >= Page::kMaxBytes) {
            stream.clear();
            stream.seekg(start);
            throw ImagingError("JPEG", error);
        }
    }
    stream.clear();
    stream.seekg(start);
    return {header.width, header.height};
}

void TJpegGraphic::SaveToStream(std::ostream& stream) {
    progress(0);
    if (empty()) throw ImagingError("JPEG: the page is empty");
    // Works on a copy, so the page itself keeps its format.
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
        // Palette and any other formats become 24-bit colour.
        TrueColorImage(source);
    }
    Output out;
    char error[JMSG_LENGTH_MAX] = {};
    // Quality is clamped into 1..100 before encoding.
    bool ok = encode(source, std::clamp(Quality, 1, 100), out, error);
    if (ok) stream.write(reinterpret_cast<const char*>(out.data), static_cast<std::streamsize>(out.size));
    // The buffer is freed in every case, and an error is thrown only afterwards.
    std::free(out.data);
    if (!ok) throw ImagingError(std::string("JPEG: ") + error);
    if (!stream) throw ImagingError("JPEG: cannot write the file");
    progress(100);
}

}  // namespace dokarscan::imaging
