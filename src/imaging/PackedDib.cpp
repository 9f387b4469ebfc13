/*
 * Decodes and encodes packed device-independent bitmaps: an information header, then colour masks
 * or a palette, then pixel rows, with no file header ahead of them. readDibHeader reads the size,
 * depth, compression and resolution fields. layoutOf builds on it to find the masks, palette, row
 * start and row stride, and to choose the page format. Both the whole-page reader and the reduced
 * reader start from that layout; RLE data goes through decodeRle, which hands rows to callbacks in
 * file order, while stored rows are read directly by offset. EncodePackedDib writes the reverse: a
 * 40-byte header, a palette and bottom-up rows.
 */
#include "imaging/PackedDib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "imaging/ImagingError.h"
#include "imaging/PixelAccess.h"
#include "imaging/ReducedRowRead.h"

namespace dokarscan::imaging {

namespace {

// Values of the header's compression field; layoutOf rejects anything above kBitfields.
constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3;

// Little-endian reads; the top byte is widened to uint32 before its shift, so a byte of 0x80 or
// more cannot shift into the sign bit of an int.
std::uint32_t u32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The header gives pixels per metre, and 0.0254 m per inch turns that into dpi: 7874 ppm gives
// 199.99, rounded to 200. Zero, negative or out-of-range results fall back to the default dpi.
int dpiFromPelsPerMeter(std::int32_t ppm) {
    if (ppm <= 0) return Page::kDefaultDpi;
    double dpi = std::nearbyint(ppm * 0.0254);
    return dpi < 1 || dpi > 65535 ? Page::kDefaultDpi : static_cast<int>(dpi);
}

bool isGrey(const PaletteEntry& e) { return e.red == e.green && e.green == e.blue; }

// True only when there are exactly `entries` entries and entry i is the grey i*step; 16 entries at
// step 17 run 0, 17, ..., 255.
bool isGreyRamp(const std::vector<PaletteEntry>& pal, std::size_t entries, int step) {
    if (pal.size() != entries) return false;
    for (std::size_t i = 0; i < entries; ++i)
        if (!isGrey(pal[i]) || pal[i].red != i * static_cast<std::size_t>(step)) return false;
    return true;
}

// Value of a channel under a bit mask, scaled to 0..255.
std::uint8_t maskedChannel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask would keep the shift loop below from ever ending, so it yields 0 at once.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Shift is the mask's lowest set bit and max the channel's largest raw value. With mask
    // 0x7C00, shift is 10 and max 31: raw 16 scales to (16*255+15)/31 = 132, and raw 31 scales to
    // 255.
    std::uint32_t max = mask >> shift;
    std::uint32_t v = (pixel & mask) >> shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
}

// Decodes RLE8/RLE4 data row by row in the file's order: `row(fileRow,
// indexes)` for each row the data reaches, `blank(fileRow, count)` for runs of
// rows it passes over (entry 0). Indexes beyond the palette read as entry 0.
template <class Row, class Blank>
void decodeRle(const std::uint8_t* p, std::size_t n, int width, int height, bool four, std::size_t colours, Row row,
               Blank blank) {
    // One row of palette indexes. It is reset to entry 0 each time it is handed on, so columns the
    // data skips read as entry 0.
    std::vector<std::uint8_t> current(static_cast<std::size_t>(width), 0);
    int x = 0, y = 0;
    std::size_t i = 0;
    // Hands on the current row and moves `rows` further down, passing over the rows between.
    auto advance = [&](int rows) {
        row(y, current.data());
        std::fill(current.begin(), current.end(), std::uint8_t{0});
        // rows-1 rows are passed over, cut at the page bottom. With height 10, y 5 and rows 3, row
        // 5 is handed on, rows 6 and 7 go to blank, and y becomes 8. From y 8 with rows 5, only
        // row 9 is blank and y stops at 10.
        const int passed = std::min(rows - 1, height - 1 - y);
        if (passed > 0) blank(y + 1, passed);
        y = rows > height - y ? height : y + rows;
    };
    // x never runs further than one past the row, however many moves the data
    // holds, so it cannot wrap round to a negative column.
    auto put = [&](int v) {
        // Indexes at or above the palette size are stored as 0; columns past the row are counted
        // but not stored.
        if (x < width) current[static_cast<std::size_t>(x)] = static_cast<std::size_t>(v) < colours ? v : 0;
        if (x <= width) ++x;
    };
    // Each step reads a byte pair. A nonzero count is an encoded run of `value`. A zero count is
    // an escape whose second byte means end of line (0), end of bitmap (1), delta (2) or an
    // absolute run of that many pixels.
    while (i + 1 < n && y < height) {
        int count = p[i], value = p[i + 1];
        i += 2;
        if (count > 0) {
            // Clamping the count stops the loop once x is past the row. In RLE4 the run alternates
            // the two nibbles of value, high nibble first.
            count = std::min(count, width - x + 1);
            for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            advance(1);
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            // Delta: the next two bytes move right by the first and down by the second, and a pair
            // cut off by the end of data ends decoding. Moving down hands on the current row but
            // keeps x.
            if (i + 1 >= n) break;
            x = std::min(x + p[i], width + 1);
            if (p[i + 1] > 0) advance(p[i + 1]);
            i += 2;
        } else {
            // Absolute run: value pixels from the following bytes, two per byte in RLE4, padded to
            // an even byte count. An RLE4 run of 5 pixels uses 3 bytes and skips 4.
            std::size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n) throw ImagingError("bitmap: RLE data is cut short");
            for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? p[i + k / 2] & 0x0F : p[i + k / 2] >> 4) : p[i + k]);
            i += (bytes + 1) & ~std::size_t(1);
        }
    }
    // The row the data ended in, and every row below it, stay at entry 0 where not reached.
    if (y < height) advance(height - y);
}

}  // namespace

namespace {

// The fields of the bitmap information header that say what the rows hold.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0, height = 0;
    int bits = 0;
    std::uint32_t compression = kRgb, colours = 0;
    std::int32_t xppm = 0, yppm = 0;
    // 3 bytes per entry for the 12-byte core header, otherwise 4 (blue, green, red, spare).
    std::size_t paletteEntrySize = 4;
    bool topDown = false;
};

DibHeader readDibHeader(const std::uint8_t* data, std::size_t size) {
    DibHeader d;
    if (size < 12) throw ImagingError("bitmap: header is cut short");
    d.headerSize = u32(data);
    // The 12-byte core header has 16-bit sizes and no compression, resolution or colour-count
    // fields, so those keep their defaults. Its height is read as signed 16-bit so a negative
    // value can still mark top-down rows.
    if (d.headerSize == 12) {
        d.width = u16(data + 4), d.height = static_cast<std::int16_t>(u16(data + 6));
        d.bits = u16(data + 10);
        d.paletteEntrySize = 3;
    } else if (d.headerSize == 40 || d.headerSize == 52 || d.headerSize == 56 || d.headerSize == 64 ||
               d.headerSize == 108 || d.headerSize == 124) {
        // The longer headers share the 40-byte layout for every field read here; their extra
        // fields are not read.
        if (size < d.headerSize) throw ImagingError("bitmap: header is cut short");
        d.width = static_cast<std::int32_t>(u32(data + 4));
        d.height = static_cast<std::int32_t>(u32(data + 8));
        d.bits = u16(data + 14);
        d.compression = u32(data + 16);
        d.xppm = static_cast<std::int32_t>(u32(data + 24));
        d.yppm = static_cast<std::int32_t>(u32(data + 28));
        d.colours = u32(data + 32);
    } else {
        throw ImagingError("bitmap: unknown header size " + std::to_string(d.headerSize));
    }
    d.topDown = d.height < 0;
    if (d.topDown) d.height = -d.height;
    // The limits are checked after the sign is taken off the height, so a top-down page meets the
    // same bounds.
    if (d.width <= 0 || d.height <= 0 || d.width > Page::kMaxSide || d.height > Page::kMaxSide)
        throw ImagingError("bitmap: size " + std::to_string(d.width) + "x" + std::to_string(d.height) +
                           " is out of range");
    return d;
}

}  // namespace

// Reads only the header, so it throws for the same header faults as ReadPackedDib but not for a
// bad palette or short pixel data.
PageSizeFromHeader PackedDibSize(const std::uint8_t* data, std::size_t size) {
    const DibHeader d = readDibHeader(data, size);
    return {static_cast<int>(d.width), static_cast<int>(d.height)};
}

namespace {

// Everything about a packed bitmap but its pixels: where the rows start, how
// they are stored and the page they make.
struct DibLayout {
    DibHeader d;
    int w = 0, h = 0;
    bool rle = false;
    std::uint32_t masks[3] = {0, 0, 0};
    std::vector<PaletteEntry> palette;
    // at is the byte offset of the first stored row from `data`; srcStride is the stored row
    // length, padded to 4 bytes.
    std::size_t at = 0, srcStride = 0;
    PixelFormat format = PixelFormat::Rgb24;
    // Set for 1-bit pages whose entry 0 is the lighter grey, because Bw1 needs the value 1 to be
    // white.
    bool invertBits = false;
};

DibLayout layoutOf(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset) {
    DibLayout l;
    l.d = readDibHeader(data, size);
    const DibHeader& d = l.d;
    const std::uint32_t headerSize = d.headerSize;
    const int bits = d.bits;
    const std::uint32_t compression = d.compression, colours = d.colours;
    l.w = static_cast<int>(d.width), l.h = static_cast<int>(d.height);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        throw ImagingError("bitmap: " + std::to_string(bits) + " bits per pixel not supported");
    l.rle = compression == kRle8 || compression == kRle4;
    // RLE8 is accepted only with 8 bits, RLE4 only with 4, and bitfields only with 16 or 32 bits.
    if ((compression == kRle8 && bits != 8) || (compression == kRle4 && bits != 4) ||
        (compression == kBitfields && bits != 16 && bits != 32) || compression > kBitfields)
        throw ImagingError("bitmap: compression " + std::to_string(compression) + " not supported");

    std::size_t at = headerSize;
    std::uint32_t* masks = l.masks;
    // Default masks when no bitfields are given: 5-5-5 for 16 bits and 8-8-8 for 32 bits.
    if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == kBitfields) {
        // With a 40-byte header the three masks follow it, pushing the palette and rows 12 bytes
        // further. Longer headers hold the masks inside themselves at offset 40.
        const std::size_t maskAt = headerSize >= 52 ? 40 : headerSize;
        if (size < maskAt + 12) throw ImagingError("bitmap: colour masks are cut short");
        for (int i = 0; i < 3; ++i) masks[i] = u32(data + maskAt + 4 * i);
        if (headerSize < 52) at += 12;
    }
    std::vector<PaletteEntry>& palette = l.palette;
    if (bits <= 8) {
        const std::uint32_t max = 1u << bits;
        // A colour count of 0 means the full 2^bits entries; a larger count is rejected.
        std::uint32_t count = colours ? colours : max;
        if (count > max) throw ImagingError("bitmap: palette of " + std::to_string(count) + " entries is too large");
        if (size < at + count * d.paletteEntrySize) throw ImagingError("bitmap: palette is cut short");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = data + at + i * d.paletteEntrySize;
            // Entries are stored blue, green, red.
            palette.push_back({e[2], e[1], e[0]});
        }
        at += count * d.paletteEntrySize;
    } else if (colours) {
        if (colours > 256)
            throw ImagingError("bitmap: palette of " + std::to_string(colours) + " entries is too large");
        at += colours * d.paletteEntrySize;  // an optional palette that colour pixels do not use
    }
    // A nonzero bitsOffset from the caller replaces the computed start of the rows.
    if (bitsOffset) at = bitsOffset;
    if (at > size) throw ImagingError("bitmap: pixel data is missing");
    l.at = at;

    // 10 pixels at 24 bits are 240 bits, padded to 256 bits, so 32 bytes; at 1 bit they take 4
    // bytes.
    l.srcStride = (static_cast<std::size_t>(l.w) * bits + 31) / 32 * 4;
    // Dividing instead of multiplying stride by height keeps the check from overflowing. RLE data
    // has no fixed length to check here.
    if (!l.rle && (size - at) / l.srcStride < static_cast<std::size_t>(l.h)) {
        throw ImagingError("bitmap: pixel data is cut short");
    }

    if (bits == 1) {
        if (palette.size() < 2) palette.resize(2, PaletteEntry{255, 255, 255});
        // Bw1 is chosen only when both entries are greys of different levels. A missing entry was
        // padded with white above; any other pair makes the page Palette4 with its two colours.
        if (isGrey(palette[0]) && isGrey(palette[1]) && palette[0].red != palette[1].red) {
            l.format = PixelFormat::Bw1;
            l.invertBits = palette[0].red > palette[1].red;
        } else {
            l.format = PixelFormat::Palette4;
        }
    } else if (bits == 4) {
        // A 4-bit or 8-bit palette that is exactly the linear grey ramp becomes a grey page; any
        // other palette stays a palette page.
        l.format = isGreyRamp(palette, 16, 17) ? PixelFormat::Grey4 : PixelFormat::Palette4;
    } else if (bits == 8) {
        l.format = isGreyRamp(palette, 256, 1) ? PixelFormat::Grey8 : PixelFormat::Palette8;
    }
    return l;
}

// Turns stored rows into rows a reduced read takes: 1-bit rows as they are,
// grey ramps as grey, everything else as red, green, blue.
struct RowMaker {
    // Held by reference, so the layout must outlive the maker.
    const DibLayout& l;
    // Room for one row at three bytes a pixel. Every returned pointer points into it and is
    // overwritten by the next call.
    std::vector<std::uint8_t> out;

    RowReducer::Rows rows() const {
        if (l.format == PixelFormat::Bw1) return RowReducer::Rows::Bits;
        return l.format == PixelFormat::Grey4 || l.format == PixelFormat::Grey8 ? RowReducer::Rows::Grey
                                                                                : RowReducer::Rows::Rgb;
    }
    // The colour of palette index `i` (entry 0 beyond the palette) into `dst`.
    std::uint8_t* entry(std::size_t i, std::uint8_t* dst) const {
        if (rows() == RowReducer::Rows::Grey) {
            // Grey ramps need no palette lookup: index i of the 16-entry ramp is grey i*17.
            dst[0] = static_cast<std::uint8_t>(l.format == PixelFormat::Grey4 ? i * 17 : i);
            return dst + 1;
        }
        const PaletteEntry& e = l.palette[i < l.palette.size() ? i : 0];
        dst[0] = e.red, dst[1] = e.green, dst[2] = e.blue;
        return dst + 3;
    }
    // A row of palette indexes, one a byte.
    const std::uint8_t* fromIndexes(const std::uint8_t* indexes) {
        std::uint8_t* dst = out.data();
        for (int x = 0; x < l.w; ++x) dst = entry(indexes[x], dst);
        return out.data();
    }
    // A row as the file stores it.
    const std::uint8_t* fromStored(const std::uint8_t* src) {
        const int bits = l.d.bits;
        // Bw1 rows pass through untouched and are not inverted here; ReadPackedDibReduced hands
        // invertBits to the reduced read instead.
        if (l.format == PixelFormat::Bw1) return src;
        std::uint8_t* dst = out.data();
        if (bits <= 8) {
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < l.w; ++x)
                dst = entry(static_cast<std::size_t>((src[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask), dst);
        } else {
            for (int x = 0; x < l.w; ++x) {
                if (bits == 24) {
                    // Reorders the file's blue, green, red into red, green, blue.
                    dst[0] = src[3 * x + 2], dst[1] = src[3 * x + 1], dst[2] = src[3 * x];
                } else {
                    const std::uint32_t px = bits == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
                    for (int c = 0; c < 3; ++c) dst[c] = maskedChannel(px, l.masks[c]);
                }
                dst += 3;
            }
        }
        return out.data();
    }
};

}  // namespace

Page ReadPackedDib(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset) {
    const DibLayout l = layoutOf(data, size, bitsOffset);
    const int w = l.w, h = l.h, bits = l.d.bits;
    const bool topDown = l.d.topDown;
    const PixelFormat format = l.format;
    const std::vector<PaletteEntry>& palette = l.palette;
    const std::size_t at = l.at, srcStride = l.srcStride;

    Page page;
    // Page's size and palette checks throw std::invalid_argument, which is rethrown as
    // ImagingError so callers see one error type.
    try {
        page = Page(w, h, format, dpiFromPelsPerMeter(l.d.xppm), dpiFromPelsPerMeter(l.d.yppm));
        if (format == PixelFormat::Palette4 || format == PixelFormat::Palette8) page.setPalette(palette);
    } catch (const std::invalid_argument& e) {
        throw ImagingError(std::string("bitmap: ") + e.what());
    }
    if (l.rle) {
        // Pixels the data never reaches stay at entry 0.
        for (int y = 0; y < h; ++y) std::memset(page.row(y), 0, page.stride());
        decodeRle(
            data + at, size - at, w, h, l.d.compression == kRle4, palette.size(),
            [&](int fileRow, const std::uint8_t* indexes) {
                // In a bottom-up file the first row belongs at the bottom of the page.
                const int y = topDown ? fileRow : h - 1 - fileRow;
                for (int x = 0; x < w; ++x)
                    if (indexes[x] != 0) setPixelIndex(page, x, y, indexes[x]);
            },
            [](int, int) {});
        return page;
    }
    for (int y = 0; y < h; ++y) {
        const int fileRow = topDown ? y : h - 1 - y;
        std::uint8_t* dst = page.row(y);
        const std::uint8_t* src = data + at + static_cast<std::size_t>(fileRow) * srcStride;
        // A 1-bit page that did not become Bw1 is widened bit by bit into 4-bit indexes.
        if (bits == 1 && format == PixelFormat::Palette4) {
            for (int x = 0; x < w; ++x) setPixelIndex(page, x, y, (src[x >> 3] >> (7 - (x & 7))) & 1);
        } else if (bits <= 8 || bits == 24) {
            // At these depths the page holds rows exactly as stored, with 24-bit rows already
            // blue, green, red; only the Bw1 inversion may follow.
            std::memcpy(dst, src, std::min(srcStride, page.stride()));
            if (l.invertBits)
                for (std::size_t i = 0; i < page.stride(); ++i) dst[i] = static_cast<std::uint8_t>(~dst[i]);
        } else {
            // Masked 16- and 32-bit pixels are written blue first, as Rgb24 stores them.
            for (int x = 0; x < w; ++x) {
                std::uint32_t px = bits == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
                dst[3 * x] = maskedChannel(px, l.masks[2]);
                dst[3 * x + 1] = maskedChannel(px, l.masks[1]);
                dst[3 * x + 2] = maskedChannel(px, l.masks[0]);
            }
        }
    }
    // Indexes beyond a short palette would point at nothing; they read as entry 0.
    if ((format == PixelFormat::Palette4 || format == PixelFormat::Palette8) && bits != 1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (static_cast<std::size_t>(pixelIndex(page, x, y)) >= palette.size()) setPixelIndex(page, x, y, 0);
    }
    return page;
}

ReducedDib ReadPackedDibReduced(const std::uint8_t* data, std::size_t size, std::size_t bitsOffset,
                                const std::optional<DecodePart>& part, const std::optional<DecodeTarget>& reduction) {
    const DibLayout l = layoutOf(data, size, bitsOffset);
    const int w = l.w, h = l.h;
    ReducedDib out;
    // whole describes the full page, even when only part of it is decoded.
    out.whole = {w, h, l.format, dpiFromPelsPerMeter(l.d.xppm), dpiFromPelsPerMeter(l.d.yppm)};
    const std::optional<DecodePart> plan = ReducedRowRead::Plan(part, reduction, w, h);
    // No plan means neither part nor reduction asks for less, so the whole page is read.
    if (!plan) {
        out.page = ReadPackedDib(data, size, bitsOffset);
        return out;
    }
    out.part = plan;
    RowMaker maker{l, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * 3 + 4)};
    const bool topDown = l.d.topDown;
    if (l.rle) {
        // The file's rows come from the bottom unless it is stored top-down.
        ReducedRowRead read(*plan, maker.rows(), false, out.whole.dpiX, out.whole.dpiY, !topDown);
        // blank takes the colour of entry 0 and fills the rows the RLE data passes over.
        std::uint8_t blank[3] = {};
        maker.entry(0, blank);
        const auto pageRow = [&](int fileRow) { return topDown ? fileRow : h - 1 - fileRow; };
        decodeRle(
            data + l.at, size - l.at, w, h, l.d.compression == kRle4, l.palette.size(),
            [&](int fileRow, const std::uint8_t* indexes) {
                // Rows the plan does not want are dropped before any conversion.
                if (read.Wants(pageRow(fileRow))) read.Add(pageRow(fileRow), maker.fromIndexes(indexes));
            },
            [&](int fileRow, int count) { read.AddUniform(pageRow(fileRow), count, blank); });
        out.page = read.Take();
        return out;
    }
    ReducedRowRead read(*plan, maker.rows(), l.invertBits, out.whole.dpiX, out.whole.dpiY);
    // Only the planned rows are converted, in page order from the top, whatever order the file
    // stores them in.
    for (int y = plan->top; y < plan->top + plan->height; ++y) {
        const int fileRow = topDown ? y : h - 1 - y;
        read.Add(y, maker.fromStored(data + l.at + static_cast<std::size_t>(fileRow) * l.srcStride));
    }
    out.page = read.Take();
    return out;
}

std::string EncodePackedDib(const Page& page) {
    if (page.empty()) throw ImagingError("cannot encode an empty page");
    const int bits = page.bitsPerPixel();
    std::vector<PaletteEntry> palette;
    // Bw1 is written as black then white, so its bits need no inversion; grey pages get explicit
    // ramps.
    if (page.format() == PixelFormat::Bw1)
        palette = {{0, 0, 0}, {255, 255, 255}};
    else if (page.format() == PixelFormat::Grey4)
        palette = Page::greyRamp(16);
    else if (page.format() == PixelFormat::Grey8)
        palette = Page::greyRamp(256);
    else if (page.format() != PixelFormat::Rgb24)
        palette = page.palette();
    const std::size_t stride = page.stride();
    // Header, 4 bytes per palette entry, then the rows. The buffer starts zero-filled, so the
    // compression field at offset 16 stays 0 (plain rows).
    std::string out(40 + palette.size() * 4 + stride * page.height(), '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The inverse of the read: 200 dpi / 0.0254 = 7874.02, written as 7874 ppm. A negative dpi
    // becomes 0.
    auto ppm = [](int dpi) { return static_cast<std::uint32_t>(std::nearbyint(std::max(dpi, 0) / 0.0254)); };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(page.width()));
    put32(8, static_cast<std::uint32_t>(page.height()));
    // Number of colour planes, always 1.
    out[12] = 1;
    out[14] = static_cast<char>(bits);
    put32(20, static_cast<std::uint32_t>(stride * page.height()));
    put32(24, ppm(page.dpiX()));
    put32(28, ppm(page.dpiY()));
    put32(32, static_cast<std::uint32_t>(palette.size()));
    std::size_t at = 40;
    for (const PaletteEntry& e : palette) {
        out[at] = static_cast<char>(e.blue), out[at + 1] = static_cast<char>(e.green);
        out[at + 2] = static_cast<char>(e.red);
        at += 4;
    }
    // The height is written as positive, so the bottom row comes first. The page's stride already
    // has the bitmap's 4-byte row padding, so rows are copied whole.
    for (int y = page.height() - 1; y >= 0; --y, at += stride) std::memcpy(out.data() + at, page.row(y), stride);
    return out;
}

}  // namespace dokarscan::imaging
