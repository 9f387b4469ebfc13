#pragma once

#include <array>
#include <string>

#include "imaging/BarcodesFinder.h"

namespace dokarscan::imaging {

// The barcodes read on one page: entries 0 .. Count - 1 hold the text, the
// region it was read in and the reading direction (0 along a row left to right,
// 180 right to left, 270 down a column, 90 up a column).
struct TQtxBarcodeinf {
    static constexpr int kCapacity = 40;

    int Count = 0;
    std::array<std::string, kCapacity> Texts;
    std::array<BarcodeRect, kCapacity> Rects;
    std::array<int, kCapacity> Angles{};

    bool full() const { return Count >= kCapacity; }
    // Appends an entry; refuses (false) once the record is full.
    bool add(std::string text, const BarcodeRect& rect, int angle) {
        if (full()) return false;
        Texts[static_cast<std::size_t>(Count)] = std::move(text);
        Rects[static_cast<std::size_t>(Count)] = rect;
        Angles[static_cast<std::size_t>(Count)] = angle;
        ++Count;
        return true;
    }
};

}  // namespace dokarscan::imaging
