#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "imaging/ETiffError.h"
#include "imaging/FileGraphic.h"
#include "imaging/TTiffCompression.h"
#include "support/Clock.h"

namespace dokarscan::imaging {

class TiffHandle;

// One private ASCII tag (40000 + index): read and written only when its flags say so.
struct TCustomTiffTag {
    bool Read = false;
    bool Write = false;
    std::string Value;
};

// The TIFF text tags kept with a page.
enum class TiffTextTag : std::uint16_t {
    DocumentName = 269,
    ImageDescription = 270,
    Make = 271,
    Model = 272,
    PageName = 285,
    Software = 305,
    DateTime = 306,
    Artist = 315,
    HostComputer = 316,
};

// A page read from or written to a TIFF page file: one page of a multi-page
// TIFF is read; a page is written as a new one-page TIFF or appended.
class TTiffGraphic : public FileGraphic {
public:
    static constexpr std::int32_t kWholePage = 2147483647;
    static constexpr int kPrivateTagCount = 20;
    static constexpr int kFirstPrivateTag = 40000;
    // Written into Software when the property is empty.
    static const char* const kDefaultSoftware;

    TTiffGraphic();
    TTiffGraphic(const TTiffGraphic&) = default;
    TTiffGraphic& operator=(const TTiffGraphic&) = default;

    // Copies the page; from another TTiffGraphic also RowsPerStrip and
    // JpegQuality. Compression becomes the default of the pixel format; texts and
    // private tags stay as they are.
    void Assign(const Page& source) override;
    void Assign(const TTiffGraphic& source);

    // A new empty image and the default compression of its format.
    void NewImage(int width, int height, PixelFormat format, const std::vector<PaletteEntry>& palette, int dpiX,
                  int dpiY);

    TTiffCompression Compression() const { return compression_; }
    // Throws ImagingError "<compression> compression not supported with <format> images"
    // and keeps the old value when the pair does not suit.
    void SetCompression(TTiffCompression value);

    std::int32_t RowsPerStrip() const { return rowsPerStrip_; }
    void SetRowsPerStrip(std::int32_t value);  // clamped to 1..kWholePage

    std::uint8_t JpegQuality = 20;

    const std::string& GetUserTag1() const { return tags_[0].Value; }
    void SetUserTag1(const std::string& text) { tags_[0].Value = text; }
    TCustomTiffTag& CustomTag(int index) { return tags_.at(static_cast<std::size_t>(index)); }
    const TCustomTiffTag& CustomTag(int index) const { return tags_.at(static_cast<std::size_t>(index)); }

    const std::string& Text(TiffTextTag tag) const;
    void SetText(TiffTextTag tag, std::string value);

    // The clock DateTime is taken from when its property is empty (not owned).
    void SetClock(const support::Clock& clock) { clock_ = &clock; }

    bool IsValidFormat(std::istream& stream) const override;
    int PageCount(std::istream& stream) override;
    Size PageSize(std::istream& stream, int page) override;
    // Pages of plain samples are averaged down while their rows are decoded.
    std::size_t ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target) override;
    void LoadPageFromStream(std::istream& stream, int page) override;
    void SaveToStream(std::ostream& stream) override;
    // Appends the page as the last page of the TIFF in the stream (the stream is
    // taken from its start); an empty stream gets a new one-page TIFF.
    void AppendToStream(std::iostream& stream);

    // Appends to a page file (created when missing) through a temporary copy
    // renamed over it, so the file is never left half written.
    void AppendToFile(const std::filesystem::path& file);

private:
    // They read and write pages in a run through one handle.
    friend class TiffPageReader;
    friend class TiffPageWriter;

    // The text tags in the order of texts_.
    static constexpr std::array<TiffTextTag, 9> kTextTags = {
        TiffTextTag::DocumentName, TiffTextTag::ImageDescription, TiffTextTag::Make,
        TiffTextTag::Model,        TiffTextTag::PageName,         TiffTextTag::Software,
        TiffTextTag::DateTime,     TiffTextTag::Artist,           TiffTextTag::HostComputer,
    };

    static std::size_t textIndex(TiffTextTag tag);
    void writeImage(TiffHandle& tif);
    void readImage(TiffHandle& tif, int page);

    TTiffCompression compression_ = TTiffCompression::tcCcittG4;
    std::int32_t rowsPerStrip_ = kWholePage;
    std::array<TCustomTiffTag, kPrivateTagCount> tags_;
    std::array<std::string, 9> texts_;
    const support::Clock* clock_ = &support::Clock::system();
};

}  // namespace dokarscan::imaging
