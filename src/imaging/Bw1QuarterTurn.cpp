#include "imaging/Bw1QuarterTurn.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace dokarscan::imaging {

namespace {

constexpr std::array<std::uint8_t, 256> kReversed = [] {
    std::array<std::uint8_t, 256> t{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (v & (1 << b)) r |= 0x80 >> b;
        t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
    }
    return t;
}();

std::size_t rowBytes(int width) { return (static_cast<std::size_t>(width) + 7) / 8; }

// Forces the bits of the last byte beyond `width` white.
void whitenTail(std::uint8_t* row, int width) {
    if (int tail = width & 7) row[width >> 3] |= static_cast<std::uint8_t>(0xFF >> tail);
}

// An 8 x 8 bit matrix, row i in byte 7 - i of the word, column 0 in the high bit of each
// byte, transposed about its main diagonal.
std::uint64_t transpose8(std::uint64_t x) {
    std::uint64_t t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull;
    x ^= t ^ (t << 7);
    t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull;
    x ^= t ^ (t << 14);
    t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull;
    x ^= t ^ (t << 28);
    return x;
}

Page halfTurn(const Page& page) {
    const int w = page.width(), h = page.height();
    Page out(w, h, PixelFormat::Bw1, page.dpiX(), page.dpiY());
    const std::size_t n = rowBytes(w);
    const int pad = static_cast<int>(8 * n) - w;  // bits past the last pixel
    std::vector<std::uint8_t> line(n + 1, 0xFF);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = page.row(h - 1 - y);
        // Reversed bytes put pixel w - 1 at bit `pad` of the line; shift it to bit 0.
        for (std::size_t j = 0; j < n; ++j) line[j] = kReversed[src[n - 1 - j]];
        std::uint8_t* dst = out.row(y);
        if (pad == 0) {
            std::memcpy(dst, line.data(), n);
        } else {
            for (std::size_t j = 0; j < n; ++j)
                dst[j] = static_cast<std::uint8_t>((line[j] << pad) | (line[j + 1] >> (8 - pad)));
        }
        whitenTail(dst, w);
    }
    return out;
}

// Quarter turns are a transpose of the page with its rows taken bottom-up (clockwise) or
// with the transposed rows written bottom-up (anticlockwise).
Page quarterTurn(const Page& page, bool clockwise) {
    const int w = page.width(), h = page.height();
    Page out(h, w, PixelFormat::Bw1, page.dpiX(), page.dpiY());
    const std::size_t srcBytes = rowBytes(w);
    const std::size_t dstBytes = rowBytes(h);
    const std::vector<std::uint8_t> whiteRow(srcBytes, 0xFF);
    // Source row r of the transpose (r >= h: white).
    auto sourceRow = [&](int r) -> const std::uint8_t* {
        if (r >= h) return whiteRow.data();
        return page.row(clockwise ? h - 1 - r : r);
    };
    std::uint8_t block[8];
    for (std::size_t rb = 0; rb < dstBytes; ++rb) {
        const std::uint8_t* rows[8];
        for (int i = 0; i < 8; ++i) rows[i] = sourceRow(static_cast<int>(8 * rb) + i);
        for (std::size_t cb = 0; cb < srcBytes; ++cb) {
            std::uint64_t x = 0;
            for (int i = 0; i < 8; ++i) x = (x << 8) | rows[i][cb];
            x = transpose8(x);
            for (int i = 0; i < 8; ++i) block[i] = static_cast<std::uint8_t>(x >> (56 - 8 * i));
            // Transposed row 8 cb + i is page column 8 cb + i.
            for (int i = 0; i < 8; ++i) {
                const int column = static_cast<int>(8 * cb) + i;
                if (column >= w) break;
                const int y = clockwise ? column : w - 1 - column;
                out.row(y)[rb] = block[i];
            }
        }
    }
    for (int y = 0; y < w; ++y) whitenTail(out.row(y), h);
    return out;
}

}  // namespace

Page turnBw1Quarters(const Page& page, int quarters) {
    if (page.format() != PixelFormat::Bw1) throw std::invalid_argument("a quarter turn here needs a 1-bit page");
    if (page.empty()) return page;
    switch (((quarters % 4) + 4) % 4) {
        case 1:
            return quarterTurn(page, true);
        case 2:
            return halfTurn(page);
        case 3:
            return quarterTurn(page, false);
        default:
            return page;
    }
}

}  // namespace dokarscan::imaging
