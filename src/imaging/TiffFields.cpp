/*
 * Wraps libtiff's variadic field calls in typed setters that turn a refused value into an
 * ETiffError naming the tag, plus a getter for text fields.
 */
#include "imaging/TiffFields.h"

#include <tiffio.h>

#include "imaging/ETiffError.h"

namespace dokarscan::imaging {

namespace {

void setIntField(TIFF* tif, std::uint32_t tag, std::uint32_t value, bool wide) {
    // TIFFSetField reads its value by the tag's type: 16-bit tags get an int, which is what a
    // short becomes in a variadic call, and 32-bit tags get a uint32.
    int ok = wide ? TIFFSetField(tif, tag, value) : TIFFSetField(tif, tag, static_cast<int>(value));
    if (!ok) throw ETiffError("TIFFSetIntField: Tag = " + std::to_string(tag));
}

}  // namespace

void SetTiffShort(TIFF* tif, std::uint32_t tag, std::uint32_t value) { setIntField(tif, tag, value, false); }
void SetTiffLong(TIFF* tif, std::uint32_t tag, std::uint32_t value) { setIntField(tif, tag, value, true); }

void SetTiffFloat(TIFF* tif, std::uint32_t tag, double value) {
    // Rational fields are passed as double, which a float becomes in a variadic call anyway.
    if (!TIFFSetField(tif, tag, value)) throw ETiffError("TIFFSetFloatField: Tag = " + std::to_string(tag));
}

void SetTiffText(TIFF* tif, std::uint32_t tag, const std::string& value) {
    if (!TIFFSetField(tif, tag, value.c_str())) throw ETiffError("TIFFSetField: Tag = " + std::to_string(tag));
}

std::string TiffText(TIFF* tif, std::uint32_t tag) {
    char* text = nullptr;
    // The text belongs to libtiff and is copied out; an absent field or a null pointer gives an
    // empty string.
    if (TIFFGetField(tif, tag, &text) && text) return text;
    return {};
}

}  // namespace dokarscan::imaging
