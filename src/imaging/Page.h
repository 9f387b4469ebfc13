#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dokarscan::imaging {

// Pixel formats of a page. On Bw1 the value 1 is white and the leftmost pixel
// sits in the highest bit; Rgb24 rows hold blue, green, red.
enum class PixelFormat { Bw1, Grey4, Grey8, Palette4, Palette8, Rgb24 };

int bitsPerPixel(PixelFormat format);

struct PaletteEntry {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const PaletteEntry&) const = default;
};

// One page image: pixels in rows of `stride()` bytes (each row padded to 4 bytes),
// a palette for the palette formats, and whole-number resolutions.
class Page {
public:
    // Largest side and largest pixel buffer a page may have (untrusted input).
    static constexpr int kMaxSide = 65000;
    // 256 MiB holds an A3 colour page at 600 dpi with room to spare.
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 28;
    static constexpr int kDefaultDpi = 200;

    Page() = default;
    // A white page (palette formats: index 0, with a grey palette). Throws
    // std::invalid_argument for sizes out of range.
    Page(int width, int height, PixelFormat format, int dpiX = kDefaultDpi, int dpiY = kDefaultDpi);

    bool empty() const { return width_ == 0 || height_ == 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int bitsPerPixel() const { return imaging::bitsPerPixel(format_); }
    std::size_t stride() const { return stride_; }

    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }
    void setDpi(int x, int y) {
        dpiX_ = x;
        dpiY_ = y;
    }

    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::uint8_t* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * stride_; }

    // Palette formats only: up to 16 or 256 entries. Grey formats have an
    // implicit linear grey ramp and report it here too.
    const std::vector<PaletteEntry>& palette() const { return palette_; }
    void setPalette(std::vector<PaletteEntry> palette);

    // Bw1 helpers.
    bool isBlack(int x, int y) const { return !(row(y)[x >> 3] & (0x80 >> (x & 7))); }
    void setBlack(int x, int y, bool black) {
        std::uint8_t& b = row(y)[x >> 3];
        if (black)
            b &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
        else
            b |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }

    static std::size_t strideFor(int width, PixelFormat format);
    // Whether the constructor accepts that size and format.
    static bool sizeAllowed(int width, int height, PixelFormat format);
    static std::vector<PaletteEntry> greyRamp(int entries);

private:
    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Bw1;
    int dpiX_ = kDefaultDpi;
    int dpiY_ = kDefaultDpi;
    std::size_t stride_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<PaletteEntry> palette_;
};

}  // namespace dokarscan::imaging
