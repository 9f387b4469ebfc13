#pragma once

#include <vector>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// A rectangle in page pixels; right and bottom lie just outside it.
struct BarcodeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const BarcodeRect&) const = default;
};

// Finds the stretches of a 1-bit page where full-height bars and gaps
// alternate between two white margins (quiet zones): along the rows for
// upright barcodes, along the columns for barcodes turned a quarter turn.
class TBarcodesFinder {
public:
    static constexpr int kMaxRegions = 1024;

    // Least quiet-zone widths in inches for the two searches.
    double MinQuietZoneH = 0.2;
    double MinQuietZoneV = 0.2;
    // Move on by a single line after a band with a hit (else by a fortieth of an inch).
    bool FineStep = false;

    // Each search starts a new region list and returns true when it found any.
    // Throws std::runtime_error for a page that is not 1-bit.
    bool FindHorizontal(const Page& page, double minWidthInches);
    bool FindVertical(const Page& page, double minWidthInches);

    int Count() const { return static_cast<int>(rects_.size()); }
    const std::vector<BarcodeRect>& Rects() const { return rects_; }
    // Throws std::out_of_range for an index outside 0..Count() - 1.
    BarcodeRect GetRect(int index) const;

    // Merges the rectangle into the first region it meets (the rectangle grown
    // by 2 pixels up and down), else appends it. Once the list holds
    // kMaxRegions regions a rectangle that meets none is dropped: returns false.
    bool AddRect(const BarcodeRect& rect);

    // Stretches of the last search that lie on one band separated by less
    // than 10 of their modules, taken together: a wide space of a symbol with
    // large modules can be as wide as the quiet zone and split it in two.
    // Kept apart from the regions (which stay as the search found them) and
    // merged among themselves the same way.
    const std::vector<BarcodeRect>& JoinedRects() const { return joined_; }

private:
    bool addJoined(const BarcodeRect& rect, bool alongRows);
    // Merges `rect` into the first entry that meets `grown`, else appends it.
    static bool mergeInto(std::vector<BarcodeRect>& rects, const BarcodeRect& rect, const BarcodeRect& grown);

    std::vector<BarcodeRect> rects_;
    std::vector<BarcodeRect> joined_;
};

}  // namespace dokarscan::imaging
