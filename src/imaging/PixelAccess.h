#pragma once

#include <cstdint>
#include <unordered_map>

#include "imaging/Page.h"

namespace dokarscan::imaging {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Grey level of a colour with the ITU-R BT.601 luma weights (0.299, 0.587,
// 0.114), rounded.
inline std::uint8_t greyOf(int red, int green, int blue) {
    return static_cast<std::uint8_t>((299 * red + 587 * green + 114 * blue + 500) / 1000);
}

// Value of a pixel index (1, 4 or 8 bits) or colour of any pixel.
int pixelIndex(const Page& page, int x, int y);
Rgb pixelColour(const Page& page, int x, int y);

// Stores a pixel's index (Bw1: 1 white, 0 black; 4- and 8-bit formats).
void setPixelIndex(Page& page, int x, int y, int value);

// Sets pixels from colours on a page of any format: grey formats take the grey
// level, 1-bit pages black below 128, palette pages the nearest palette entry.
class PixelColourSetter {
public:
    explicit PixelColourSetter(Page& page) : page_(page) {}
    void set(int x, int y, Rgb colour);

private:
    int nearestEntry(Rgb colour);
    Page& page_;
    std::unordered_map<std::uint32_t, int> cache_;
};

}  // namespace dokarscan::imaging
