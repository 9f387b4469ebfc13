#pragma once

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

namespace dokarscan::imaging {

// Tag fields of the current page directory. The setters throw ETiffError
// naming the tag when libtiff refuses the value.
void SetTiffShort(TIFF* tif, std::uint32_t tag, std::uint32_t value);
void SetTiffLong(TIFF* tif, std::uint32_t tag, std::uint32_t value);
void SetTiffFloat(TIFF* tif, std::uint32_t tag, double value);
void SetTiffText(TIFF* tif, std::uint32_t tag, const std::string& value);
// A text field's value; empty when the page has none.
std::string TiffText(TIFF* tif, std::uint32_t tag);

}  // namespace dokarscan::imaging
