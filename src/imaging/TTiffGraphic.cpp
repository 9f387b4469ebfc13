/*
 * Holds the TIFF settings of a page beyond its pixels: the compression, checked against the pixel
 * format whenever it is set, the rows per strip, the JPEG quality, the private tags, and the text
 * tags found by their place in kTextTags. Assign and NewImage reset the compression to CCITT G4
 * for black and white and to PackBits otherwise, so a chosen compression must be set after the
 * page.
 */
#include "imaging/TTiffGraphic.h"

#include <algorithm>
#include <stdexcept>

namespace dokarscan::imaging {

const char* const TTiffGraphic::kDefaultSoftware = "dokarscan";

TTiffGraphic::TTiffGraphic() {
    // By default only the first private tag, the one behind GetUserTag1 and SetUserTag1, is read
    // and written; the other tags stay off until their own flags are set.
    tags_[0].Read = true;
    tags_[0].Write = true;
}

void TTiffGraphic::Assign(const Page& source) {
    FileGraphic::Assign(source);
    // The compression is reset because the earlier one may not suit the new format, for example
    // JPEG left over before a Bw1 page.
    compression_ = format() == PixelFormat::Bw1 ? TTiffCompression::tcCcittG4 : TTiffCompression::tcPackBits;
}

void TTiffGraphic::Assign(const TTiffGraphic& source) {
    // Goes through the Page overload first, which resets the compression; only then are the strip
    // and quality settings copied over.
    Assign(static_cast<const Page&>(source));
    rowsPerStrip_ = source.rowsPerStrip_;
    JpegQuality = source.JpegQuality;
}

void TTiffGraphic::NewImage(int width, int height, PixelFormat format, const std::vector<PaletteEntry>& palette,
                            int dpiX, int dpiY) {
    Page page(width, height, format, dpiX, dpiY);
    // A palette is set only for palette formats, and an empty palette is not set at all.
    if ((format == PixelFormat::Palette4 || format == PixelFormat::Palette8) && !palette.empty())
        page.setPalette(palette);
    setPage(std::move(page));
    compression_ = format == PixelFormat::Bw1 ? TTiffCompression::tcCcittG4 : TTiffCompression::tcPackBits;
}

void TTiffGraphic::SetCompression(TTiffCompression value) {
    // The check uses the current format, so the page must be in place before a compression other
    // than its default is chosen.
    if (!compressionSuitsFormat(value, format()))
        throw ImagingError(compressionDisplayName(value) + " compression not supported with " +
                           pixelFormatDisplayName(format()) + " images");
    compression_ = value;
}

// Zero or a negative value becomes one row per strip.
void TTiffGraphic::SetRowsPerStrip(std::int32_t value) { rowsPerStrip_ = std::clamp(value, 1, kWholePage); }

std::size_t TTiffGraphic::textIndex(TiffTextTag tag) {
    auto it = std::find(kTextTags.begin(), kTextTags.end(), tag);
    // Only the nine tags listed in kTextTags have a slot in texts_; any other value throws.
    if (it == kTextTags.end()) throw std::invalid_argument("not a TIFF text tag");
    return static_cast<std::size_t>(it - kTextTags.begin());
}

const std::string& TTiffGraphic::Text(TiffTextTag tag) const { return texts_[textIndex(tag)]; }
void TTiffGraphic::SetText(TiffTextTag tag, std::string value) { texts_[textIndex(tag)] = std::move(value); }

}  // namespace dokarscan::imaging
