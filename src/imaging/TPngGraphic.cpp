/*
 * Reads and writes PNG files through libpng, with the file held in memory. libpng is fed by
 * readData and its output collected by writeData through a Session, which also keeps libpng's last
 * error message. Each step that calls into libpng (readInfo, readRows, readEachRow, writeAll) sets
 * its own jump point, so a libpng error returns false there and the caller throws with the stored
 * message. readInfo reads the header and sets the transforms. After that, a page is either read
 * whole into the page or a side buffer and then converted, or, for a reduction or part of a
 * non-interlaced file, read row by row through RowConverter into a ReducedRowRead. ReadStruct and
 * WriteStruct release libpng's structures on every way out, thrown errors included.
 */
#include "imaging/TPngGraphic.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "imaging/ImagingError.h"
#include "imaging/PictureSize.h"
#include "imaging/PixelAccess.h"
#include "imaging/ReducedRowRead.h"

namespace dokarscan::imaging {

namespace {

// libpng reports errors through a handler that must not return: we keep the
// message and jump back to the setjmp of the running step.
struct Session {
    // These are the held file and the read position within it.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, at = 0;
    // Written bytes are appended to this string.
    std::string* out = nullptr;
    // Holds the last error text, which the thrown messages carry.
    char message[256] = {};
};

// Keeps the text and jumps to the setjmp of the running step, so control never returns into
// libpng.
void onError(png_structp png, png_const_charp text) {
    auto* s = static_cast<Session*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", text);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// This is libpng's reader: it copies the next n bytes from the held file and advances the
// position.
void readData(png_structp png, png_bytep dst, png_size_t n) {
    auto* s = static_cast<Session*>(png_get_io_ptr(png));
    // A read past the end of the data raises a libpng error, which arrives at onError.
    if (n > s->size - s->at) png_error(png, "file is cut short");
    std::memcpy(dst, s->data + s->at, n);
    s->at += n;
}

void writeData(png_structp png, png_bytep src, png_size_t n) {
    static_cast<Session*>(png_get_io_ptr(png))->out->append(reinterpret_cast<const char*>(src), n);
}

void flushData(png_structp) {}

// Holds what readInfo learns from the header. rowBytes is measured after the transforms are
// applied.
struct Info {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    // The resolution stays at the default unless the file gives it in pixels per metre.
    int dpiX = Page::kDefaultDpi, dpiY = Page::kDefaultDpi;
    std::vector<PaletteEntry> palette;
    png_size_t rowBytes = 0;
    // Rows are read one by one for a reduced picture or a part, each sample in a byte.
    bool rowByRow = false;
};

// Whether the page is read row by row: a reduced picture or a part of a page
// whose rows come in order (not interlaced). Plain arithmetic only, so it may
// run between the setjmp and a jump back.
bool readsRowByRow(const Info& info, int interlace, bool part, const DecodeTarget* reduction) {
    // Interlaced rows come in passes, so they cannot be averaged in order.
    if (interlace != PNG_INTERLACE_NONE) return false;
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    // A part always goes row by row, but a reduction only does when its factor is above 1.
    return part || (reduction && ReductionFactor(w, h, *reduction) > 1);
}

// The header and the transforms. Only plain C objects are touched
// between the setjmp and any jump back.
bool readInfo(png_structp png, png_infop info, Info& out, bool part, const DecodeTarget* reduction) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Sizes beyond the page limit, or ancillary chunks over 8 MiB, make libpng fail.
    png_set_user_limits(png, Page::kMaxSide, Page::kMaxSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &out.width, &out.height, &out.depth, &out.colour, &interlace, nullptr, nullptr);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        auto dpi = [](png_uint_32 ppm) {
            // Pixels per metre times 0.0254 gives dots per inch: 11811 per metre gives 300. Values
            // that round outside 1..65535 fall back to the default.
            double v = std::nearbyint(ppm * 0.0254);
            return v < 1 || v > 65535 ? Page::kDefaultDpi : static_cast<int>(v);
        };
        out.dpiX = dpi(resX), out.dpiY = dpi(resY);
    }
    if (out.colour == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = nullptr;
        int count = 0;
        // At most 256 palette entries are kept.
        if (png_get_PLTE(png, info, &entries, &count))
            for (int i = 0; i < count && i < 256; ++i)
                out.palette.push_back({entries[i].red, entries[i].green, entries[i].blue});
    }
    out.rowByRow = readsRowByRow(out, interlace, part, reduction);
    // 1-bit grey rows are averaged as they are; other small samples one a byte.
    if (out.rowByRow && out.depth < 8 && !(out.colour == PNG_COLOR_TYPE_GRAY && out.depth == 1)) png_set_packing(png);
    if (out.depth == 16) png_set_strip_16(png);
    // Colour samples come out in blue, green, red order.
    if (out.colour == PNG_COLOR_TYPE_RGB || out.colour == PNG_COLOR_TYPE_RGB_ALPHA) png_set_bgr(png);
    // This lets png_read_image assemble interlaced files into whole rows.
    png_set_interlace_handling(png);
    // Updating the info applies the transforms, so rowBytes below is the length of a row as it is
    // delivered.
    png_read_update_info(png, info);
    out.rowBytes = png_get_rowbytes(png, info);
    return true;
}

// All rows into the caller's buffer.
bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

// The rows of a read row by row: each row handed to `row` until it returns
// false; the end of the file is read when every row was.
bool readEachRow(png_structp png, png_bytep buffer, png_uint_32 height, bool (*row)(void*, png_bytep, int),
                 void* context) {
    if (setjmp(png_jmpbuf(png))) return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, buffer, nullptr);
        // When the callback returns false, reading stops early and skips the file's end, and the
        // read still counts as a success.
        if (!row(context, buffer, static_cast<int>(y))) return true;
    }
    png_read_end(png, nullptr);
    return true;
}

// Rows as read (8-bit samples; blue, green, red for colour) made into rows the
// reduced read takes, transparent parts laid on white paper.
struct RowConverter {
    const Info& info;
    ReducedRowRead& read;
    std::vector<std::uint8_t> out;

    // Converts row y as read and hands it to the reduced read. The result tells readEachRow
    // whether to go on.
    bool operator()(const std::uint8_t* src, int y) {
        // A row that is not wanted lets the read continue only if it lies above the part's top.
        if (!read.Wants(y)) return y < read.Part().top;
        const auto w = static_cast<std::size_t>(info.width);
        // 1-bit grey rows go to the reducer still packed, as they were read.
        if (info.colour == PNG_COLOR_TYPE_GRAY && info.depth == 1) {
            read.Add(y, src);
            // Returns false once the part's last row has been added, which ends the read.
            return y + 1 < read.Part().top + read.Part().height;
        }
        std::uint8_t* dst = out.data();
        // Lays value v at alpha a over white, with rounding: v 0 at a 128 gives (255 * 127 + 127)
        // / 255 = 127.
        const auto over = [](int v, int a) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255); };
        switch (info.colour) {
            case PNG_COLOR_TYPE_GRAY: {
                // Samples unpacked from depths below 8 are spread over 0..255, so 2-bit samples
                // are multiplied by 85. At depth 8 the factor is 1.
                const int scale = 255 / ((1 << std::min(info.depth, 8)) - 1);
                for (std::size_t x = 0; x < w; ++x) dst[x] = static_cast<std::uint8_t>(src[x] * scale);
                break;
            }
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                for (std::size_t x = 0; x < w; ++x) dst[x] = over(src[2 * x], src[2 * x + 1]);
                break;
            case PNG_COLOR_TYPE_PALETTE: {
                // Indexes beyond the palette read as entry 0.
                const PaletteEntry none{};
                const auto& pal = info.palette;
                for (std::size_t x = 0; x < w; ++x) {
                    const PaletteEntry& e = src[x] < pal.size() ? pal[src[x]] : pal.empty() ? none : pal[0];
                    dst[3 * x] = e.red, dst[3 * x + 1] = e.green, dst[3 * x + 2] = e.blue;
                }
                break;
            }
            default: {
                // These are RGB rows, with or without alpha, whose samples arrive blue, green,
                // red. They are written out red, green, blue for the reducer.
                const std::size_t c = info.colour == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3;
                for (std::size_t x = 0; x < w; ++x) {
                    const std::uint8_t* p = src + c * x;
                    const int a = c == 4 ? p[3] : 255;
                    dst[3 * x] = over(p[2], a), dst[3 * x + 1] = over(p[1], a), dst[3 * x + 2] = over(p[0], a);
                }
                break;
            }
        }
        read.Add(y, dst);
        return y + 1 < read.Part().top + read.Part().height;
    }

    // A plain function for readEachRow, with the converter passed as the context.
    static bool call(void* self, png_bytep row, int y) { return (*static_cast<RowConverter*>(self))(row, y); }
};

// The pixel format a page of the file is held in.
PixelFormat pageFormat(const Info& info) {
    // Palettes of up to 4 bits, and grey of 2 or 4 bits, use the 4-bit formats. Grey with alpha
    // becomes 8-bit grey, and everything else becomes colour.
    if (info.colour == PNG_COLOR_TYPE_PALETTE) return info.depth <= 4 ? PixelFormat::Palette4 : PixelFormat::Palette8;
    if (info.colour == PNG_COLOR_TYPE_GRAY)
        return info.depth == 1 ? PixelFormat::Bw1 : info.depth <= 4 ? PixelFormat::Grey4 : PixelFormat::Grey8;
    if (info.colour == PNG_COLOR_TYPE_GRAY_ALPHA) return PixelFormat::Grey8;
    return PixelFormat::Rgb24;
}

// The rows of `plan` averaged down while they are read.
Page readReducedRows(png_structp png, const Info& info, const DecodePart& plan, const Session& session) {
    // The reducer turns grey and grey-with-alpha rows into a grey page. Palette and RGB rows
    // become a colour page.
    const bool grey = info.colour == PNG_COLOR_TYPE_GRAY || info.colour == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool bits = info.colour == PNG_COLOR_TYPE_GRAY && info.depth == 1;
    ReducedRowRead read(plan,
                        bits   ? RowReducer::Rows::Bits
                        : grey ? RowReducer::Rows::Grey
                               : RowReducer::Rows::Rgb,
                        false, info.dpiX, info.dpiY);
    // The converter's output row holds one byte per pixel for grey and three for colour.
    RowConverter convert{info, read, std::vector<std::uint8_t>(static_cast<std::size_t>(info.width) * (grey ? 1 : 3))};
    std::vector<std::uint8_t> buffer(info.rowBytes);
    // A libpng error in the middle of the read leaves its message in the session.
    if (!readEachRow(png, buffer.data(), info.height, RowConverter::call, &convert))
        throw ImagingError(std::string("PNG: ") + session.message);
    return read.Take();
}

// Writes the header, palette, resolution and every row, and returns false on a libpng error.
bool writeAll(png_structp png, png_infop info, const Page& page, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Grey and palette pages keep their own bit depth. Colour pages are written at 8 bits per
    // sample.
    int depth = page.bitsPerPixel(), colour = PNG_COLOR_TYPE_GRAY;
    switch (page.format()) {
        case PixelFormat::Bw1:
        case PixelFormat::Grey4:
        case PixelFormat::Grey8:
            break;
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            colour = PNG_COLOR_TYPE_PALETTE;
            break;
        case PixelFormat::Rgb24:
            colour = PNG_COLOR_TYPE_RGB, depth = 8;
            break;
    }
    png_set_IHDR(png, info, static_cast<png_uint_32>(page.width()), static_cast<png_uint_32>(page.height()), depth,
                 colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color entries[256];
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        int n = 0;
        for (const PaletteEntry& e : page.palette()) entries[n++] = {e.red, e.green, e.blue};
        // An empty palette is written as a single black entry, so a palette page always has a
        // palette.
        if (n == 0) entries[n++] = {0, 0, 0};
        png_set_PLTE(png, info, entries, n);
    }
    // Converts dots per inch to pixels per metre: 300 gives 11811, and a negative resolution gives
    // 0.
    auto ppm = [](int dpi) { return static_cast<png_uint_32>(std::nearbyint(std::max(dpi, 0) / 0.0254)); };
    png_set_pHYs(png, info, ppm(page.dpiX()), ppm(page.dpiY()), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Page rows hold blue, green, red; this tells libpng so, and it writes the samples in the
    // file's order.
    if (colour == PNG_COLOR_TYPE_RGB) png_set_bgr(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

struct ReadStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Releases whatever was created, including when no info struct was made.
    ~ReadStruct() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

struct WriteStruct {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStruct() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

bool TPngGraphic::IsValidFormat(std::istream& stream) const { return startsWith(stream, "\x89PNG\r\n\x1A\n"); }

FileGraphic::Size TPngGraphic::PageSize(std::istream& stream, int page) {
    if (page > 1) throw ImagingError("PNG: page " + std::to_string(page) + " not found");
    stream.clear();
    const auto start = stream.tellg();
    unsigned char head[24] = {};
    stream.read(reinterpret_cast<char*>(head), sizeof head);
    // Needs 24 bytes: the signature, the header chunk's length and type, then width and height.
    const bool whole = stream.gcount() == static_cast<std::streamsize>(sizeof head);
    stream.clear();
    stream.seekg(start);
    // The header chunk comes first: length, "IHDR", width and height (big-endian).
    if (!whole || png_sig_cmp(head, 0, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        throw ImagingError("PNG: not a PNG file");
    auto be32 = [&](int at) {
        return (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
               (std::uint32_t{head[at + 2]} << 8) | std::uint32_t{head[at + 3]};
    };
    const std::uint32_t w = be32(16), h = be32(20);
    // PNG sizes run from 1 to 2^31-1, so any accepted size fits in an int.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) throw ImagingError("PNG: bad image size");
    return {static_cast<int>(w), static_cast<int>(h)};
}

std::size_t TPngGraphic::ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) {
    const Size size = PageSize(stream, page);
    stream.clear();
    const auto start = stream.tellg();
    // Reads 29 bytes: the signature, the chunk length and type, then the 13 header bytes.
    unsigned char head[29] = {};
    stream.read(reinterpret_cast<char*>(head), sizeof head);
    stream.clear();
    stream.seekg(start);
    // The interlace method is the header's last byte.
    const bool interlaced = head[28] != PNG_INTERLACE_NONE;
    // Interlaced files, and reads without a real reduction, are held whole, as the base class
    // reckons.
    if (interlaced || ReductionFactor(size.width, size.height, target) <= 1)
        return FileGraphic::ReducedReadBytes(stream, page, target);
    // The file is held while its rows are read, a few rows at a time.
    return streamBytes(stream) +
           RowReducedBytes(size.width, size.height, target, static_cast<std::size_t>(size.width) * 16);
}

void TPngGraphic::LoadPageFromStream(std::istream& stream, int page) {
    progress(0);
    if (page > 1) throw ImagingError("PNG: page " + std::to_string(page) + " not found");
    const std::string bytes = readRest(stream, Page::kMaxBytes);
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        throw ImagingError("PNG: not a PNG file");
    Session session;
    session.data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    session.size = bytes.size();
    ReadStruct rs;
    // The Session serves as libpng's error pointer here and as its read pointer below.
    rs.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &session, onError, onWarning);
    if (!rs.png) throw ImagingError("PNG: out of memory");
    rs.info = png_create_info_struct(rs.png);
    if (!rs.info) throw ImagingError("PNG: out of memory");
    png_set_read_fn(rs.png, &session, readData);

    Info info;
    const DecodeTarget* reduction = Reduction ? &*Reduction : nullptr;
    if (!readInfo(rs.png, rs.info, info, Part.has_value(), reduction))
        throw ImagingError(std::string("PNG: ") + session.message);
    const int w = static_cast<int>(info.width), h = static_cast<int>(info.height);
    // Reduced or part reads finish here, with the whole file's size, format and resolution
    // recorded beside the page.
    if (info.rowByRow) {
        const std::optional<DecodePart> plan = ReducedRowRead::Plan(Part, Reduction, w, h);
        setPage(readReducedRows(rs.png, info, *plan, session), {{w, h}, pageFormat(info), info.dpiX, info.dpiY});
        if (Part) setPartRead(*plan);
        progress(100);
        return;
    }
    const bool alpha = info.colour & PNG_COLOR_MASK_ALPHA;
    const PixelFormat format = pageFormat(info);

    Page result;
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    // Failures while making the page or its buffers are reported as PNG errors.
    try {
        result = Page(w, h, format, info.dpiX, info.dpiY);
        if (format == PixelFormat::Palette4 || format == PixelFormat::Palette8) result.setPalette(info.palette);
        // Rows whose layout matches the page are read straight into it.
        const bool direct = !alpha && info.depth != 2 && !(format == PixelFormat::Palette4 && info.depth < 4) &&
                            info.rowBytes <= result.stride();
        if (direct) {
            for (int y = 0; y < h; ++y) rows[static_cast<std::size_t>(y)] = result.row(y);
        } else {
            // All other rows go to a side buffer, rowBytes each, and are converted below.
            pixels.resize(info.rowBytes * static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) rows[static_cast<std::size_t>(y)] = pixels.data() + info.rowBytes * y;
        }
    } catch (const std::exception& e) {
        throw ImagingError(std::string("PNG: ") + e.what());
    }
    if (!readRows(rs.png, rs.info, rows.data())) throw ImagingError(std::string("PNG: ") + session.message);

    if (!pixels.empty()) {
        // Grey with alpha has two samples per pixel and colour with alpha has four. Without alpha,
        // samples are unpacked by depth.
        const int channels = alpha ? (info.colour == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 4) : 1;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* src = rows[static_cast<std::size_t>(y)];
            std::uint8_t* dst = result.row(y);
            if (alpha) {
                // Transparent parts are laid on white paper.
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* p = src + channels * x;
                    int a = p[channels - 1];
                    auto over = [a](int v) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255); };
                    if (channels == 2)
                        dst[x] = over(p[0]);
                    else
                        dst[3 * x] = over(p[0]), dst[3 * x + 1] = over(p[1]), dst[3 * x + 2] = over(p[2]);
                }
            } else {
                // Unpacks packed samples, leftmost in the high bits: at depth 2, pixel 1 of byte b
                // is (b >> 4) & 3.
                const int bits = info.depth, perByte = 8 / bits, mask = (1 << bits) - 1;
                for (int x = 0; x < w; ++x) {
                    int v = (src[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask;
                    // 2-bit grey is held as 4-bit grey: multiplying 0..3 by 5 spreads them over
                    // 0..15.
                    setPixelIndex(result, x, y, format == PixelFormat::Grey4 ? v * 5 : v);
                }
            }
        }
    }
    if (format == PixelFormat::Palette4 || format == PixelFormat::Palette8) {
        // Indexes beyond the palette read as entry 0.
        const std::size_t n = result.palette().size();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<std::size_t>(pixelIndex(result, x, y)) >= n) setPixelIndex(result, x, y, 0);
    }
    setPage(std::move(result));
    progress(100);
}

void TPngGraphic::SaveToStream(std::ostream& stream) {
    progress(0);
    if (empty()) throw ImagingError("PNG: the page is empty");
    std::string bytes;
    Session session;
    session.out = &bytes;
    WriteStruct ws;
    ws.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &session, onError, onWarning);
    if (!ws.png) throw ImagingError("PNG: out of memory");
    ws.info = png_create_info_struct(ws.png);
    if (!ws.info) throw ImagingError("PNG: out of memory");
    png_set_write_fn(ws.png, &session, writeData, flushData);
    std::vector<png_bytep> rows(static_cast<std::size_t>(height()));
    // libpng writes straight from the page's rows.
    for (int y = 0; y < height(); ++y) rows[static_cast<std::size_t>(y)] = row(y);
    if (!writeAll(ws.png, ws.info, *this, rows.data())) throw ImagingError(std::string("PNG: ") + session.message);
    // Nothing reaches the stream unless the whole file was encoded first.
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw ImagingError("PNG: cannot write the file");
    progress(100);
}

}  // namespace dokarscan::imaging
