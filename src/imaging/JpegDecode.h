#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imaging/Page.h"

namespace dokarscan::imaging {

// libjpeg decoding shared by .jpg files and JPEG-compressed TIFF pages, whose
// strips are JPEG streams of their own (tables often kept once, apart).
// Damaged entropy data (libjpeg only warns about it and fills the rest with
// grey) is an error here; every stream whose size the caller admitted gets the
// memory it needs, so progressive files decode too.

// What the samples of a stream are; by its markers when the container does not say.
enum class JpegColour : std::uint8_t { ByMarkers, Grey, Rgb, YCbCr };

// libjpeg scales by n / 8; 8 / 8 is the whole picture.
constexpr int kJpegWholeScale = 8;

struct JpegHeader {
    int width = 0, height = 0;
    bool grey = false, cmyk = false, adobe = false;
    // From a JFIF marker; 0 when there is none.
    int dpiX = 0, dpiY = 0;
    // The size decoded at the scale asked for.
    int outWidth = 0, outHeight = 0;
};

struct JpegBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// Reads the header of one stream (after the tables stream, when given); false with the reason in `error`.
bool ReadJpegHeader(JpegBytes stream, JpegBytes tables, int scale, JpegHeader& header, std::string& error);

// One picture made of consecutive streams (one, or a TIFF page's strips), decoded
// at scale / 8 into `page` from its top row down. `next` gives stream `index`
// (false when it cannot be read, with the reason in `error`); it must not throw.
struct JpegPicture {
    JpegBytes tables;
    std::size_t streams = 1;
    bool (*next)(void* context, std::size_t index, JpegBytes& stream, std::string& error) = nullptr;
    void* context = nullptr;
    JpegColour colour = JpegColour::ByMarkers;
    int scale = kJpegWholeScale;
};

// Fills `page` (Grey8 or Rgb24, sized by the caller); false with the reason in
// `error` when a stream is damaged, cut short or does not fit the page.
bool DecodeJpegPicture(const JpegPicture& picture, Page& page, std::string& error);

}  // namespace dokarscan::imaging
