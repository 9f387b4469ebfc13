/*
 * In-place page operations: rotation, negation, conversion to grey or true colour, resizing,
 * resolution change, thresholding or dithering to 1 bit, cropping and smoothing. Each public
 * function either edits the rows or palette directly, or builds a new page with blankLike and
 * moves it over the caller's page. Byte formats (Grey8, Rgb24) are interpolated or averaged.
 * Indexed formats are moved by index through pixelIndex and setPixelIndex, so index values stay
 * valid. Most functions leave an empty page unchanged, but CropImage throws on one.
 */
#include "imaging/ImageUtilities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/Bw1QuarterTurn.h"
#include "imaging/ImagingError.h"
#include "imaging/PictureSize.h"
#include "imaging/PixelAccess.h"

namespace dokarscan::imaging {

namespace {

// Bw1 and Grey4 count as indexed here too, so pages in these formats are resampled by nearest
// pixel and never blended.
bool isIndexed(PixelFormat f) {
    return f == PixelFormat::Bw1 || f == PixelFormat::Grey4 || f == PixelFormat::Palette4 || f == PixelFormat::Palette8;
}

// Bytes per pixel for the byte-row formats. The value is only meaningful for Grey8, Palette8 and
// Rgb24.
int channelsOf(PixelFormat f) { return f == PixelFormat::Rgb24 ? 3 : 1; }

// A blank page of the same format, palette and resolution.
Page blankLike(const Page& page, int width, int height) {
    Page out(width, height, page.format(), page.dpiX(), page.dpiY());
    // Only the two palette formats copy the palette, since the other formats have fixed meanings
    // for their values.
    if (page.format() == PixelFormat::Palette4 || page.format() == PixelFormat::Palette8)
        out.setPalette(page.palette());
    return out;
}

// Index of the white pixel value of a page's format.
int whiteIndex(const Page& page) {
    // For Rgb24, the value has all three bytes at 255. Palette formats pick the entry with the
    // largest red + green + blue sum, taking the first one on ties; an empty palette gives 0.
    switch (page.format()) {
        case PixelFormat::Bw1:
            return 1;
        case PixelFormat::Grey4:
            return 15;
        case PixelFormat::Grey8:
            return 255;
        case PixelFormat::Rgb24:
            return 0xFFFFFF;
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            break;
    }
    int best = 0, bestValue = -1;
    const auto& pal = page.palette();
    for (std::size_t i = 0; i < pal.size(); ++i) {
        int v = pal[i].red + pal[i].green + pal[i].blue;
        if (v > bestValue) bestValue = v, best = static_cast<int>(i);
    }
    return best;
}

template <int Bytes>
void copyPixel(std::uint8_t* d, const std::uint8_t* s) {
    for (int i = 0; i < Bytes; ++i) d[i] = s[i];
}

// Quarter and half turns of 1- and 3-byte pixels: a half turn reverses each
// row; a quarter turn goes through tiles small enough that the rows read stay
// in the cache while the rows written are filled.
template <int Bytes>
void turnByteRows(const Page& page, Page& out, int quarters) {
    const int w = page.width(), h = page.height();
    // Half turn: output row y is source row h - 1 - y read right to left, so each pixel moves from
    // (x, y) to (w - 1 - x, h - 1 - y).
    if (quarters == 2) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = page.row(h - 1 - y) + static_cast<std::ptrdiff_t>(w - 1) * Bytes;
            std::uint8_t* d = out.row(y);
            for (int x = 0; x < w; ++x, s -= Bytes, d += Bytes) copyPixel<Bytes>(d, s);
        }
        return;
    }
    // The output is filled in 64 x 64 tiles. Each tile's source rows, one per output column, are
    // fetched once into `rows` and then indexed at a fixed column for each output row.
    constexpr int kTile = 64;
    const int ow = out.width(), oh = out.height();
    for (int ty = 0; ty < oh; ty += kTile)
        for (int tx = 0; tx < ow; tx += kTile) {
            const int yEnd = std::min(ty + kTile, oh), xEnd = std::min(tx + kTile, ow);
            // Clockwise the output row y is the source column y read upwards;
            // anticlockwise the source column w - 1 - y read downwards.
            std::array<const std::uint8_t*, kTile> rows{};
            for (int x = tx; x < xEnd; ++x)
                rows[static_cast<std::size_t>(x - tx)] = page.row(quarters == 1 ? h - 1 - x : x);
            const int count = xEnd - tx;
            for (int y = ty; y < yEnd; ++y) {
                std::uint8_t* d = out.row(y) + static_cast<std::ptrdiff_t>(tx) * Bytes;
                const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(quarters == 1 ? y : w - 1 - y) * Bytes;
                for (int i = 0; i < count; ++i, d += Bytes)
                    copyPixel<Bytes>(d, rows[static_cast<std::size_t>(i)] + column);
            }
        }
}

// Exact quarter turns: quarters = 1 is 90 degrees clockwise.
void rotateQuarters(Page& page, int quarters) {
    if (page.format() == PixelFormat::Bw1) {
        page = turnBw1Quarters(page, quarters);
        return;
    }
    const int w = page.width(), h = page.height();
    // A quarter turn swaps width and height; a half turn keeps them.
    Page out = quarters == 2 ? blankLike(page, w, h) : blankLike(page, h, w);
    if (page.format() == PixelFormat::Rgb24) {
        turnByteRows<3>(page, out, quarters);
    } else if (page.format() == PixelFormat::Grey8 || page.format() == PixelFormat::Palette8) {
        turnByteRows<1>(page, out, quarters);
    } else {
        // 4-bit pixels, rare on this road, one at a time.
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // This is the same mapping as turnByteRows, written out for both coordinates. For
                // quarters = 3, output (x, y) reads source (w - 1 - y, x).
                const int sx = quarters == 1 ? y : quarters == 2 ? w - 1 - x : w - 1 - y;
                const int sy = quarters == 1 ? h - 1 - x : quarters == 2 ? h - 1 - y : x;
                setPixelIndex(out, x, y, pixelIndex(page, sx, sy));
            }
    }
    page = std::move(out);
}

// Contributions of source samples to one destination sample along one axis.
struct Tap {
    int index;
    float weight;
};

// Area average when shrinking, linear interpolation when enlarging.
std::vector<std::vector<Tap>> axisTaps(int source, int dest) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(dest));
    const double scale = static_cast<double>(source) / dest;
    for (int i = 0; i < dest; ++i) {
        auto& t = taps[static_cast<std::size_t>(i)];
        // Shrinking: destination i covers the source span [i*scale, (i+1)*scale), and each source
        // pixel is weighted by its overlap divided by scale. Example, 3 -> 2: scale is 1.5, and
        // destination 0 takes source 0 at 2/3 and source 1 at 1/3.
        if (scale > 1.0) {
            double from = i * scale, to = (i + 1) * scale;
            for (int s = static_cast<int>(from); s < source && s < to; ++s) {
                double cover = std::min<double>(s + 1, to) - std::max<double>(s, from);
                if (cover > 1e-9) t.push_back({s, static_cast<float>(cover / scale)});
            }
        } else {
            // Enlarging, or equal sizes: the destination centre maps back to pos and is split
            // between the two nearest source pixels. Example, 2 -> 4: destination 1 gives pos
            // 0.25, which is 0.75 of source 0 plus 0.25 of source 1. Destination 0 gives -0.25,
            // which is clamped to source 0 alone.
            double pos = (i + 0.5) * scale - 0.5;
            pos = std::clamp(pos, 0.0, static_cast<double>(source - 1));
            int s0 = static_cast<int>(pos);
            int s1 = std::min(s0 + 1, source - 1);
            double f = pos - s0;
            t.push_back({s0, static_cast<float>(1.0 - f)});
            if (s1 != s0 && f > 0) t.push_back({s1, static_cast<float>(f)});
        }
    }
    return taps;
}

// Separable filter: for each destination row, each contributing source row is filtered
// horizontally into `line`, then added into `acc` with its vertical weight. The sum is rounded and
// clamped to 0..255. Channels are interleaved, so sample c of pixel x is at x*ch + c.
void resampleBytes(const Page& src, Page& dst) {
    const int ch = channelsOf(src.format());
    const int dw = dst.width(), dh = dst.height();
    auto xs = axisTaps(src.width(), dw);
    auto ys = axisTaps(src.height(), dh);
    std::vector<float> acc(static_cast<std::size_t>(dw) * ch);
    std::vector<float> line(static_cast<std::size_t>(dw) * ch);
    for (int y = 0; y < dh; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (const Tap& ty : ys[static_cast<std::size_t>(y)]) {
            const std::uint8_t* s = src.row(ty.index);
            for (int x = 0; x < dw; ++x)
                for (int c = 0; c < ch; ++c) {
                    float v = 0;
                    for (const Tap& tx : xs[static_cast<std::size_t>(x)]) v += tx.weight * s[tx.index * ch + c];
                    line[static_cast<std::size_t>(x) * ch + c] = v;
                }
            for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += ty.weight * line[i];
        }
        std::uint8_t* d = dst.row(y);
        for (std::size_t i = 0; i < acc.size(); ++i)
            d[i] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(acc[i]), 0.0f, 255.0f));
    }
}

// Each destination pixel takes the source pixel under its centre, (x + 0.5) * sw / dw truncated.
// Example: shrinking 10 columns to 4 picks columns 1, 3, 6 and 8.
void resampleNearest(const Page& src, Page& dst) {
    const int sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    std::vector<int> sx(static_cast<std::size_t>(dw));
    for (int x = 0; x < dw; ++x)
        sx[static_cast<std::size_t>(x)] = std::min(sw - 1, static_cast<int>((x + 0.5) * sw / dw));
    for (int y = 0; y < dh; ++y) {
        int syy = std::min(sh - 1, static_cast<int>((y + 0.5) * sh / dh));
        for (int x = 0; x < dw; ++x) setPixelIndex(dst, x, y, pixelIndex(src, sx[static_cast<std::size_t>(x)], syy));
    }
}

// The 1-bit page of any page: black where the grey level is below 128, packed a byte
// at a time from a per-format test.
Page blackWhiteOf(const Page& page) {
    const int w = page.width(), h = page.height();
    Page out(w, h, PixelFormat::Bw1, page.dpiX(), page.dpiY());
    // Black flags of the 16 or 256 index values of the indexed formats.
    std::array<bool, 256> blackIndex{};
    // The table is filled for all 256 indices so that lookups need no bounds check; 4-bit formats
    // use only the first 16. Grey4 levels are scaled by 17, so level 7 (119) counts as black and
    // level 8 (136) as white.
    if (page.format() != PixelFormat::Rgb24 && page.format() != PixelFormat::Bw1) {
        for (int i = 0; i < 256; ++i) {
            Rgb c{};  // an index beyond the palette shows black
            if (page.format() == PixelFormat::Grey8) {
                c = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i)};
            } else if (page.format() == PixelFormat::Grey4) {
                const auto v = static_cast<std::uint8_t>((i & 15) * 17);
                c = {v, v, v};
            } else if (static_cast<std::size_t>(i) < page.palette().size()) {
                const PaletteEntry& e = page.palette()[static_cast<std::size_t>(i)];
                c = {e.red, e.green, e.blue};
            }
            blackIndex[static_cast<std::size_t>(i)] = greyOf(c.red, c.green, c.blue) < 128;
        }
    }
    // Each output byte starts all white (0xFF), and one bit is cleared per black pixel, with the
    // leftmost pixel in the high bit. A final partial byte keeps its unused low bits set.
    auto pack = [&](auto isBlack) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = page.row(y);
            std::uint8_t* d = out.row(y);
            for (int x0 = 0; x0 < w; x0 += 8) {
                std::uint8_t bits = 0xFF;
                const int n = std::min(8, w - x0);
                for (int i = 0; i < n; ++i)
                    if (isBlack(s, x0 + i)) bits = static_cast<std::uint8_t>(bits & ~(0x80 >> i));
                d[x0 >> 3] = bits;
            }
        }
    };
    switch (page.format()) {
        case PixelFormat::Grey8:
        case PixelFormat::Palette8:
            pack([&](const std::uint8_t* s, int x) { return blackIndex[s[x]]; });
            break;
        case PixelFormat::Grey4:
        case PixelFormat::Palette4:
            // Even x is the high nibble of byte x/2, and odd x is its low nibble.
            pack([&](const std::uint8_t* s, int x) {
                return blackIndex[(x & 1) ? (s[x >> 1] & 0x0F) : (s[x >> 1] >> 4)];
            });
            break;
        case PixelFormat::Rgb24:
            // Rgb24 bytes are passed to greyOf in reverse order, so each pixel is stored blue,
            // green, red.
            pack([](const std::uint8_t* s, int x) {
                const std::uint8_t* p = s + 3 * x;
                return greyOf(p[2], p[1], p[0]) < 128;
            });
            break;
        case PixelFormat::Bw1:
            // A 1-bit page is returned as a copy.
            return page;
    }
    return out;
}

// General per-pixel path: each pixel is read as RGB and written in the target format through
// PixelColourSetter.
Page convertedTo(const Page& page, PixelFormat format) {
    Page out(page.width(), page.height(), format, page.dpiX(), page.dpiY());
    PixelColourSetter setter(out);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) setter.set(x, y, pixelColour(page, x, y));
    return out;
}

}  // namespace

void RotateImage(Page& page, double angle) {
    // fmod of a non-finite angle is NaN, so such angles leave the page alone.
    if (page.empty() || !std::isfinite(angle)) return;
    double a = std::fmod(angle, 360.0);
    if (a < 0) a += 360.0;
    const double quarter = a / 90.0;
    const double nearest = std::nearbyint(quarter);
    // Angles within 1e-9 of a multiple of 90 take the exact quarter-turn path, so -270 becomes 90
    // and moves pixels without resampling. An angle just under 360 rounds to quarter 4, which % 4
    // turns into no change.
    if (std::fabs(quarter - nearest) < 1e-9) {
        int q = static_cast<int>(nearest) % 4;
        if (q != 0) rotateQuarters(page, q);
        return;
    }
    const double rad = a * M_PI / 180.0;
    const double c = std::cos(rad), s = std::sin(rad);
    const int w = page.width(), h = page.height();
    // The output is the bounding box of the turned page. Example: a 100 x 50 page at 30 degrees
    // gives 86.6 + 25 = 111.6, rounded up to 112 wide, and 50 + 43.3 = 93.3, rounded up to 94
    // high. The 1e-6 keeps rounding error from adding a column.
    const int ow = static_cast<int>(std::ceil(std::fabs(w * c) + std::fabs(h * s) - 1e-6));
    const int oh = static_cast<int>(std::ceil(std::fabs(w * s) + std::fabs(h * c) - 1e-6));
    Page out = blankLike(page, std::max(1, ow), std::max(1, oh));
    const double cx = w / 2.0, cy = h / 2.0, ocx = out.width() / 2.0, ocy = out.height() / 2.0;
    const bool bytes = !isIndexed(page.format());
    const int ch = channelsOf(page.format());
    const int white = whiteIndex(page);
    for (int y = 0; y < out.height(); ++y) {
        const double dy = y + 0.5 - ocy;
        for (int x = 0; x < out.width(); ++x) {
            const double dx = x + 0.5 - ocx;
            // Inverse of a clockwise turn on a page whose y axis points down.
            const double sxf = cx + dx * c + dy * s - 0.5;
            const double syf = cy - dx * s + dy * c - 0.5;
            // Indexed formats take the nearest source pixel and write the white index outside the
            // page, because blending index values would mix unrelated colours.
            if (!bytes) {
                int sx = static_cast<int>(std::floor(sxf + 0.5)), sy = static_cast<int>(std::floor(syf + 0.5));
                if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                    setPixelIndex(out, x, y, pixelIndex(page, sx, sy));
                else
                    setPixelIndex(out, x, y, white);
                continue;
            }
            // Bilinear on grey and colour pages; outside the page counts as white.
            int x0 = static_cast<int>(std::floor(sxf)), y0 = static_cast<int>(std::floor(syf));
            // When x0 or y0 is -1, the neighbourhood still touches the first column or row. The
            // missing samples then count as 255, which softens the turned edges against white.
            if (x0 < -1 || y0 < -1 || x0 >= w || y0 >= h) continue;  // already white
            double fx = sxf - x0, fy = syf - y0;
            std::uint8_t* d = out.row(y) + ch * x;
            for (int k = 0; k < ch; ++k) {
                auto sample = [&](int xx, int yy) -> double {
                    return (xx < 0 || yy < 0 || xx >= w || yy >= h) ? 255.0 : page.row(yy)[ch * xx + k];
                };
                double v = (1 - fy) * ((1 - fx) * sample(x0, y0) + fx * sample(x0 + 1, y0)) +
                           fy * ((1 - fx) * sample(x0, y0 + 1) + fx * sample(x0 + 1, y0 + 1));
                d[k] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
            }
        }
    }
    page = std::move(out);
}

void NegativeImage(Page& page) {
    if (page.empty()) return;
    // Palette pages invert their palette entries and keep their indices. Every other format, 1-bit
    // and Grey4 included, has every byte of each row flipped, up to the stride.
    if (page.format() == PixelFormat::Palette4 || page.format() == PixelFormat::Palette8) {
        auto pal = page.palette();
        for (auto& e : pal) {
            e.red = static_cast<std::uint8_t>(255 - e.red);
            e.green = static_cast<std::uint8_t>(255 - e.green);
            e.blue = static_cast<std::uint8_t>(255 - e.blue);
        }
        page.setPalette(std::move(pal));
        return;
    }
    for (int y = 0; y < page.height(); ++y) {
        std::uint8_t* r = page.row(y);
        for (std::size_t i = 0; i < page.stride(); ++i) r[i] = static_cast<std::uint8_t>(~r[i]);
    }
}

void GrayImage(Page& page) {
    if (page.empty()) return;
    PixelFormat f = page.format();
    // Pages that already hold only grey levels are kept in their own width, 1-bit and 4-bit
    // included, instead of being widened to 8 bits.
    if (f == PixelFormat::Bw1 || f == PixelFormat::Grey4 || f == PixelFormat::Grey8) return;
    page = convertedTo(page, PixelFormat::Grey8);
}

void ResizeImage(Page& page, int width, int height) {
    if (page.empty()) return;
    if (width <= 0 || height <= 0)
        throw ImagingError("cannot resize a page to " + std::to_string(width) + "x" + std::to_string(height));
    if (width == page.width() && height == page.height()) return;
    Page out = blankLike(page, width, height);
    // Returning early on an unchanged size avoids a copy. Indexed formats are picked by nearest
    // pixel; byte formats are averaged or interpolated.
    if (isIndexed(page.format()))
        resampleNearest(page, out);
    else
        resampleBytes(page, out);
    page = std::move(out);
}

void SetImageDpi(Page& page, int dpi, bool onlyReduce) {
    if (page.empty() || dpi <= 0 || page.dpiX() <= 0 || page.dpiY() <= 0) return;
    // With onlyReduce, the request must be below both resolutions. For example, with dpiX 300 and
    // dpiY 200, a request for 250 leaves the page unchanged.
    if (onlyReduce && !(dpi < page.dpiX() && dpi < page.dpiY())) return;
    ResizeImage(page, SideAtDpi(page.width(), page.dpiX(), dpi), SideAtDpi(page.height(), page.dpiY(), dpi));
    // Both axes end at the same dpi, even when they differed before.
    page.setDpi(dpi, dpi);
}

void ToBlackWhite(Page& page) {
    if (page.empty() || page.format() == PixelFormat::Bw1) return;
    page = blackWhiteOf(page);
}

Page DitheredBlackWhite(const Page& page) {
    if (page.empty()) return Page();
    if (page.format() == PixelFormat::Bw1) return page;
    const int w = page.width(), h = page.height();
    Page out(w, h, PixelFormat::Bw1, page.dpiX(), page.dpiY());
    // Error diffusion with weights 7, 3, 5 and 1 sixteenths: `cur` holds error for this row and
    // `next` for the row below. Both are offset by one so that x - 1 and x + 1 stay in range.
    // Example: a grey of 100 prints black and passes 43.75 to its right neighbour.
    std::vector<float> cur(static_cast<std::size_t>(w) + 2, 0), next(static_cast<std::size_t>(w) + 2, 0);
    for (int y = 0; y < h; ++y) {
        std::fill(next.begin(), next.end(), 0.0f);
        for (int x = 0; x < w; ++x) {
            Rgb c = pixelColour(page, x, y);
            float v = greyOf(c.red, c.green, c.blue) + cur[static_cast<std::size_t>(x) + 1];
            bool white = v >= 128;
            out.setBlack(x, y, !white);
            float err = v - (white ? 255.0f : 0.0f);
            cur[static_cast<std::size_t>(x) + 2] += err * 7 / 16;
            next[static_cast<std::size_t>(x)] += err * 3 / 16;
            next[static_cast<std::size_t>(x) + 1] += err * 5 / 16;
            next[static_cast<std::size_t>(x) + 2] += err * 1 / 16;
        }
        std::swap(cur, next);
    }
    return out;
}

void CropImage(Page& page, const CropRect& rect) {
    // The rectangle is clipped to the page, with right and bottom exclusive, and throws when
    // nothing remains.
    if (page.empty()) throw ImagingError("cannot crop an empty page");
    int left = std::max(0, rect.left), top = std::max(0, rect.top);
    int right = std::min(page.width(), rect.right), bottom = std::min(page.height(), rect.bottom);
    if (left >= right || top >= bottom)
        throw ImagingError("crop rectangle (" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
                           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ") lies outside the page");
    Page out = blankLike(page, right - left, bottom - top);
    // Sub-byte formats (Bw1, Grey4, Palette4) are copied pixel by pixel because `left` may fall
    // inside a byte. Palette8, Grey8 and Rgb24 copy whole row segments.
    if (isIndexed(page.format()) && page.format() != PixelFormat::Palette8) {
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) setPixelIndex(out, x - left, y - top, pixelIndex(page, x, y));
    } else {
        const int bpp = channelsOf(page.format());
        for (int y = top; y < bottom; ++y)
            std::memcpy(out.row(y - top), page.row(y) + bpp * left, static_cast<std::size_t>(bpp) * (right - left));
    }
    page = std::move(out);
}

void TrueColorImage(Page& page) {
    if (page.empty() || page.format() == PixelFormat::Rgb24) return;
    page = convertedTo(page, PixelFormat::Rgb24);
}

void SmoothImage(Page& page) {
    if (page.empty()) return;
    // Binomial 3x3 kernel (1 2 1 / 2 4 2 / 1 2 1) / 16, edges repeated.
    switch (page.format()) {
        // Sub-byte and palette pages are widened first so the kernel can average bytes: 1-bit and
        // 4-bit grey become Grey8, and palette pages become Rgb24. The result keeps that wider
        // format.
        case PixelFormat::Bw1:
        case PixelFormat::Grey4:
            page = convertedTo(page, PixelFormat::Grey8);
            break;
        case PixelFormat::Palette4:
        case PixelFormat::Palette8:
            page = convertedTo(page, PixelFormat::Rgb24);
            break;
        default:
            break;
    }
    const int w = page.width(), h = page.height(), ch = channelsOf(page.format());
    Page out = blankLike(page, w, h);
    static constexpr int k[3] = {1, 2, 1};
    for (int y = 0; y < h; ++y) {
        std::uint8_t* d = out.row(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                int sum = 0;
                for (int j = -1; j <= 1; ++j) {
                    const std::uint8_t* s = page.row(std::clamp(y + j, 0, h - 1));
                    for (int i = -1; i <= 1; ++i) sum += k[j + 1] * k[i + 1] * s[std::clamp(x + i, 0, w - 1) * ch + c];
                }
                // The kernel weights sum to 16, and adding 8 before dividing rounds to nearest.
                // For example, a sum of 2040 gives 128.
                d[x * ch + c] = static_cast<std::uint8_t>((sum + 8) / 16);
            }
    }
    page = std::move(out);
}

}  // namespace dokarscan::imaging
