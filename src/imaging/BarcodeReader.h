#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "imaging/BarcodesFinder.h"
#include "imaging/Page.h"
#include "imaging/QtxBarcodeinf.h"

namespace dokarscan::imaging {

// What one region read as: the text and its symbology (1 Code 39, 2 Code 128).
struct TBarcodeStringResult {
    std::string Text;
    std::uint8_t Kind = 0;
};

inline constexpr std::uint8_t kKindCode39 = 1;
inline constexpr std::uint8_t kKindCode128 = 2;

// Reads every Code 39 and Code 128 barcode of a 1-bit page into `info` and
// returns the number of entries. Any other page (or an empty one) gives 0.
// Texts holding a character that cannot stand in a file name, "%" or "$" are
// left out, as are empty texts and a text already read close by.
int ReadPageBarcodes(const Page& page, TQtxBarcodeinf& info);

// Reads one region found along the rows (or the columns): up to 99 scan lines,
// each tried forwards and then backwards; `reversed` tells which one read.
bool ReadBarcodeHorizontal(const Page& page, const BarcodeRect& region, bool& reversed, TBarcodeStringResult& result);
bool ReadBarcodeVertical(const Page& page, const BarcodeRect& region, bool& reversed, TBarcodeStringResult& result);

// True when one of the first `count` entries has the same text and its
// region's top-left corner lies within half an inch of this region's.
bool IsDuplicateBarcode(const TQtxBarcodeinf& info, std::string_view text, int count, const BarcodeRect& region,
                        double dpi);

// True when the text may be taken: not empty and none of ? % $ / \ : * " < > |.
bool IsAcceptableBarcodeText(std::string_view text);

}  // namespace dokarscan::imaging
