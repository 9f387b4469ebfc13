#include "imaging/Bw1Rotation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace dokarscan::imaging {

namespace {

// A white bit plane without the page size limits: the intermediate shears of a large
// page are a little larger than the page.
struct BitPlane {
    int width = 0;
    int height = 0;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bits;

    BitPlane(int w, int h)
        : width(w),
          height(h),
          stride((static_cast<std::size_t>(w) + 7) / 8),
          bits(stride * static_cast<std::size_t>(h), 0xFF) {}
    std::uint8_t* row(int y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
    const std::uint8_t* row(int y) const { return bits.data() + static_cast<std::size_t>(y) * stride; }
};

// dst bit X := src bit (X + from) for every bit of dst; src bits outside the row are white.
// Bits of src beyond its last pixel must already be white.
void copyBitsShifted(const std::uint8_t* src, std::size_t srcBytes, std::uint8_t* dst, std::size_t dstBytes,
                     long long from) {
    const long long n = static_cast<long long>(srcBytes);
    auto at = [&](long long i) -> unsigned { return i >= 0 && i < n ? src[i] : 0xFFu; };
    long long k = from >= 0 ? from / 8 : -((-from + 7) / 8);  // floor(from / 8)
    const int r = static_cast<int>(from - 8 * k);
    if (r == 0) {
        for (std::size_t j = 0; j < dstBytes; ++j, ++k) dst[j] = static_cast<std::uint8_t>(at(k));
        return;
    }
    for (std::size_t j = 0; j < dstBytes; ++j, ++k) {
        if (k >= 0 && k + 1 < n)
            dst[j] = static_cast<std::uint8_t>((src[k] << r) | (src[k + 1] >> (8 - r)));
        else
            dst[j] = static_cast<std::uint8_t>((at(k) << r) | (at(k + 1) >> (8 - r)));
    }
}

// Copies bits x0 .. x1 - 1 of src into the same bits of dst.
void copyBitRange(const std::uint8_t* src, std::uint8_t* dst, int x0, int x1) {
    const int b0 = x0 >> 3;
    const int b1 = (x1 - 1) >> 3;
    const auto m0 = static_cast<std::uint8_t>(0xFF >> (x0 & 7));
    const auto m1 = static_cast<std::uint8_t>(0xFF << (7 - ((x1 - 1) & 7)));
    if (b0 == b1) {
        const auto m = static_cast<std::uint8_t>(m0 & m1);
        dst[b0] = static_cast<std::uint8_t>((dst[b0] & ~m) | (src[b0] & m));
        return;
    }
    dst[b0] = static_cast<std::uint8_t>((dst[b0] & ~m0) | (src[b0] & m0));
    if (b1 > b0 + 1) std::memcpy(dst + b0 + 1, src + b0 + 1, static_cast<std::size_t>(b1 - b0 - 1));
    dst[b1] = static_cast<std::uint8_t>((dst[b1] & ~m1) | (src[b1] & m1));
}

// One source row with the bits beyond the last pixel forced white.
void loadRow(const Page& page, int y, std::vector<std::uint8_t>& out) {
    const std::size_t bytes = (static_cast<std::size_t>(page.width()) + 7) / 8;
    out.assign(page.row(y), page.row(y) + bytes);
    if (int tail = page.width() & 7) out[bytes - 1] |= static_cast<std::uint8_t>(0xFF >> tail);
}

// Keeps the bits beyond the last pixel of each row white.
void whitenRowTail(Page& page, int y) {
    if (int tail = page.width() & 7) page.row(y)[page.width() >> 3] |= static_cast<std::uint8_t>(0xFF >> tail);
}

void requireBw1(const Page& page, const char* what) {
    if (page.format() != PixelFormat::Bw1 || page.empty())
        throw std::invalid_argument(std::string(what) + " needs a black-and-white page");
}

long long roundShift(double v) { return std::llround(v); }

// Turns the page and copies the region (left, top, width, height) of the grown page out.
Page rotateRegion(const Page& page, double degrees, bool keepSize) {
    requireBw1(page, "rotation");
    if (!(degrees >= -90.0 && degrees <= 90.0)) throw std::invalid_argument("rotation angle out of range");
    const int W = page.width();
    const int H = page.height();
    const double a = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a), t = std::tan(a / 2.0);

    const long long grownW = std::llround(W * std::fabs(c) + H * std::fabs(s));
    const long long grownH = std::llround(W * std::fabs(s) + H * std::fabs(c));
    const int outW = keepSize ? W : static_cast<int>(grownW);
    const int outH = keepSize ? H : static_cast<int>(grownH);
    // Region of the grown page that is copied out, in grown-page coordinates.
    const long long cropLeft = keepSize ? (grownW - W) / 2 : 0;
    const long long cropTop = keepSize ? (grownH - H) / 2 : 0;
    Page out(outW, outH, PixelFormat::Bw1, page.dpiX(), page.dpiY());

    if (degrees == 0.0) {
        std::vector<std::uint8_t> line;
        for (int y = 0; y < H; ++y) {
            loadRow(page, y, line);
            std::memcpy(out.row(y), line.data(), line.size());
        }
        return out;
    }

    // Half-extents after each shear, so that nothing is pushed off the work planes.
    const double ex1 = W / 2.0 + std::fabs(t) * H / 2.0;
    const double ey2 = H / 2.0 + std::fabs(s) * ex1;
    const double ex3 = ex1 + std::fabs(t) * ey2;
    const int cw = std::max(W, 2 * static_cast<int>(std::ceil(ex3)) + 4);
    const int ch = std::max(H, 2 * static_cast<int>(std::ceil(ey2)) + 4);
    // Two work planes of this size; refuse what a page could never need.
    if ((static_cast<std::size_t>(cw) + 7) / 8 * static_cast<std::size_t>(ch) > 2 * Page::kMaxBytes)
        throw std::invalid_argument("page too large to turn by this angle");
    const int ox = (cw - W) / 2;
    const int oy = (ch - H) / 2;
    const double rcx = ox + W / 2.0;  // centre of the turn in plane coordinates
    const double rcy = oy + H / 2.0;
    auto rowShift = [&](int y) { return roundShift(-t * (y + 0.5 - rcy)); };
    auto colShift = [&](int x) { return roundShift(s * (x + 0.5 - rcx)); };

    // First shear: each source row moves sideways as it is placed on the plane.
    BitPlane first(cw, ch);
    std::vector<std::uint8_t> line;
    long long minShift = 0, maxShift = 0;
    for (int y = 0; y < H; ++y) {
        loadRow(page, y, line);
        const long long shift = rowShift(oy + y);
        minShift = std::min(minShift, shift);
        maxShift = std::max(maxShift, shift);
        copyBitsShifted(line.data(), line.size(), first.row(oy + y), first.stride, -(ox + shift));
    }

    // Second shear: columns move up or down; columns with the same shift move as one block.
    BitPlane second(cw, ch);
    const int xa = static_cast<int>(std::max<long long>(0, ox + minShift - 1));
    const int xb = static_cast<int>(std::min<long long>(cw, ox + W + maxShift + 1));
    struct Block {
        int x0, x1;
        long long shift;
    };
    std::vector<Block> blocks;
    for (int x = xa; x < xb; ++x) {
        const long long shift = colShift(x);
        if (!blocks.empty() && blocks.back().shift == shift)
            blocks.back().x1 = x + 1;
        else
            blocks.push_back({x, x + 1, shift});
    }
    for (int y = 0; y < ch; ++y) {
        std::uint8_t* dst = second.row(y);
        for (const Block& b : blocks) {
            const long long sy = y - b.shift;
            if (sy >= 0 && sy < ch) copyBitRange(first.row(static_cast<int>(sy)), dst, b.x0, b.x1);
        }
    }

    // Third shear and the crop in one pass. The grown page is centred on the turn's centre.
    const long long left = std::llround(rcx - grownW / 2.0) + cropLeft;
    const long long top = std::llround(rcy - grownH / 2.0) + cropTop;
    const std::size_t outBytes = (static_cast<std::size_t>(outW) + 7) / 8;
    for (int y = 0; y < outH; ++y) {
        const long long py = top + y;
        if (py < 0 || py >= ch) continue;  // stays white
        const int planeRow = static_cast<int>(py);
        copyBitsShifted(second.row(planeRow), second.stride, out.row(y), outBytes, left - rowShift(planeRow));
        whitenRowTail(out, y);
    }
    return out;
}

}  // namespace

Page rotateBw1(const Page& page, double degrees) { return rotateRegion(page, degrees, false); }

Page rotateBw1KeepSize(const Page& page, double degrees) { return rotateRegion(page, degrees, true); }

Page copyBw1Region(const Page& page, int left, int top, int width, int height) {
    requireBw1(page, "copying a region");
    Page out(width, height, PixelFormat::Bw1, page.dpiX(), page.dpiY());
    const std::size_t outBytes = (static_cast<std::size_t>(width) + 7) / 8;
    std::vector<std::uint8_t> line;
    for (int y = 0; y < height; ++y) {
        const long long sy = static_cast<long long>(top) + y;
        if (sy < 0 || sy >= page.height()) continue;
        loadRow(page, static_cast<int>(sy), line);
        copyBitsShifted(line.data(), line.size(), out.row(y), outBytes, left);
        whitenRowTail(out, y);
    }
    return out;
}

}  // namespace dokarscan::imaging
