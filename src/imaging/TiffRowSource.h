#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/DecodeTarget.h"

namespace dokarscan::imaging {

class TiffHandle;

// The rows of a TIFF page of plain samples (1-bit, or one or three samples of
// 8 or 16 bits) decoded one by one from the top, in strips or tiles, planes
// together or apart, as 1-bit rows or 8-bit samples side by side. Only the
// strips or tiles the asked part touches are decoded, and no more than a band
// of them is held.
class TiffRowSource {
public:
    struct Layout {
        int width = 0, height = 0;
        int bits = 0, samples = 0;
        bool planesApart = false, tiled = false;
        std::uint32_t rowsPerStrip = 0;
    };
    // The layout of the handle's current page when its samples are plain:
    // 1-bit, or one grey or three red, green, blue samples of 8 or 16 bits,
    // not JPEG-coded. Nothing for other pages.
    static std::optional<Layout> PlainLayout(const TiffHandle& handle);
    // The decoded rows a source holds at most for a page of `layout`.
    static std::size_t BandBytes(const TiffHandle& handle, const Layout& layout);

    // Throws ETiffError when the page's strips or tiles cannot be used.
    TiffRowSource(const TiffHandle& handle, const Layout& layout, const DecodePart& part);

    // The first row decoding starts at: the start of the strip or tile row
    // that holds the part's first row.
    int FirstRow() const { return firstRow_; }
    // Row `y`; rows are asked for in order from FirstRow() to the part's end.
    // Throws ETiffError for damaged or unreadable data.
    const std::uint8_t* Row(int y);

private:
    void readBand(int top);
    const std::uint8_t* toEightBits(const std::uint8_t* const* planes);

    const TiffHandle& handle_;
    Layout layout_;
    DecodePart part_;
    int firstRow_ = 0;
    int bandTop_ = -1, bandRows_ = 0;
    std::size_t planeRowBytes_ = 0;  // one row of one plane as stored
    std::uint32_t tileWidth_ = 0, tileHeight_ = 0;
    std::vector<std::uint8_t> band_;   // the decoded rows of each plane, plane after plane
    std::vector<std::uint8_t> piece_;  // one tile or strip as decoded
    std::vector<std::uint8_t> row_;    // a row as handed out, when it must be put together
    int warningsBefore_ = 0;
};

}  // namespace dokarscan::imaging
