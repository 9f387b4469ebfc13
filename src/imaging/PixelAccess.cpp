/*
 * Reads and writes single pixels of a Page by byte and bit position within a row, one case per
 * pixel format. pixelIndex and setPixelIndex move raw values: bits, nibbles, bytes or a packed
 * colour. pixelColour turns any pixel into RGB. PixelColourSetter maps RGB back into the page's
 * format and caches palette lookups for the life of the setter.
 */
#include "imaging/PixelAccess.h"

#include <limits>

namespace dokarscan::imaging {

int pixelIndex(const Page& page, int x, int y) {
    const std::uint8_t* row = page.row(y);
    switch (page.format()) {
        case PixelFormat::Bw1:
            // The leftmost pixel sits in the byte's highest bit.
            return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
            // Even x sits in the high nibble, odd x in the low one.
            return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
        case PixelFormat::Grey8:
        case PixelFormat::Palette8:
            return row[x];
        case PixelFormat::Rgb24:
            break;
    }
    const std::uint8_t* p = row + 3 * x;
    // Rgb24 bytes are stored blue, green, red, so the index holds blue in its low byte and red in
    // its high byte. setPixelIndex writes the same layout back.
    return p[0] | (p[1] << 8) | (p[2] << 16);
}

Rgb pixelColour(const Page& page, int x, int y) {
    switch (page.format()) {
        case PixelFormat::Bw1:
            return pixelIndex(page, x, y) ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        case PixelFormat::Grey4: {
            // Multiplying by 17 spreads 0..15 across 0..255 (15 * 17 = 255).
            auto v = static_cast<std::uint8_t>(pixelIndex(page, x, y) * 17);
            return {v, v, v};
        }
        case PixelFormat::Grey8: {
            std::uint8_t v = page.row(y)[x];
            return {v, v, v};
        }
        case PixelFormat::Palette4:
        case PixelFormat::Palette8: {
            auto i = static_cast<std::size_t>(pixelIndex(page, x, y));
            // An index past the end of the palette reads as black.
            if (i < page.palette().size()) {
                const PaletteEntry& e = page.palette()[i];
                return {e.red, e.green, e.blue};
            }
            return {0, 0, 0};
        }
        case PixelFormat::Rgb24:
            break;
    }
    const std::uint8_t* p = page.row(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

void setPixelIndex(Page& page, int x, int y, int value) {
    std::uint8_t* row = page.row(y);
    switch (page.format()) {
        case PixelFormat::Bw1:
            // Any nonzero value makes the pixel white.
            page.setBlack(x, y, value == 0);
            return;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4: {
            std::uint8_t& b = row[x >> 1];
            auto v = static_cast<std::uint8_t>(value & 0x0F);
            // The other nibble of the shared byte is kept, and value is masked to 4 bits.
            b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v) : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
            return;
        }
        case PixelFormat::Grey8:
        case PixelFormat::Palette8:
            row[x] = static_cast<std::uint8_t>(value);
            return;
        case PixelFormat::Rgb24:
            break;
    }
    std::uint8_t* p = row + 3 * x;
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
}

int PixelColourSetter::nearestEntry(Rgb c) {
    // The key packs red low and blue high, unlike the Rgb24 index order. It is used only as a
    // cache key.
    std::uint32_t key = c.red | (c.green << 8) | (static_cast<std::uint32_t>(c.blue) << 16);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    const auto& pal = page_.palette();
    // Uses squared RGB distance, at most 3 * 255 * 255. Ties keep the lowest index, an exact match
    // stops the search, and an empty palette gives 0. Cached answers assume the palette does not
    // change while the setter lives.
    for (std::size_t i = 0; i < pal.size(); ++i) {
        int dr = pal[i].red - c.red, dg = pal[i].green - c.green, db = pal[i].blue - c.blue;
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0) break;
        }
    }
    cache_.emplace(key, best);
    return best;
}

void PixelColourSetter::set(int x, int y, Rgb c) {
    switch (page_.format()) {
        case PixelFormat::Bw1:
            page_.setBlack(x, y, greyOf(c.red, c.green, c.blue) < 128);
            return;
        case PixelFormat::Grey4:
            // (g * 2 + 17) / 34 rounds g / 17 to nearest: g 128 gives 273 / 34 = 8.
            setPixelIndex(page_, x, y, (greyOf(c.red, c.green, c.blue) * 2 + 17) / 34);
            return;
        case PixelFormat::Grey8:
            page_.row(y)[x] = greyOf(c.red, c.green, c.blue);
            return;
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            setPixelIndex(page_, x, y, nearestEntry(c));
            return;
        case PixelFormat::Rgb24:
            break;
    }
    // Bytes are written blue, green, red, matching pixelColour.
    std::uint8_t* p = page_.row(y) + 3 * x;
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
}

}  // namespace dokarscan::imaging
