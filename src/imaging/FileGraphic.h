#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/DecodeTarget.h"
#include "imaging/Page.h"

namespace dokarscan::imaging {

// A page that can read itself from and write itself to one file format.
// Streams are read and written from their current position on.
class FileGraphic : public Page {
public:
    using Progress = std::function<void(int percent)>;

    FileGraphic() = default;
    virtual ~FileGraphic() = default;

    // Takes a copy of the pixels, palette and resolution of `source`.
    virtual void Assign(const Page& source);

    // True when the stream starts with this format's signature; the stream
    // position is left where it was.
    virtual bool IsValidFormat(std::istream& stream) const = 0;

    // Number of pages in the file held by the stream; 1 for single-page formats.
    virtual int PageCount(std::istream& stream);

    struct Size {
        int width = 0, height = 0;
    };
    // Width and height of page `page` read from its header, without decoding
    // its pixels (formats without a cheap header read load the page). The
    // stream position is kept.
    virtual Size PageSize(std::istream& stream, int page);

    // What reading page `page` for a picture of no more than `target` may
    // hold at most, by its header: the whole page at 4 bytes a pixel unless
    // the reader averages it down while decoding. The stream position is kept.
    virtual std::size_t ReducedReadBytes(std::istream& stream, int page, const DecodeTarget& target);

    // Reads page `page` (counted from 1) of the file in the stream.
    virtual void LoadPageFromStream(std::istream& stream, int page) = 0;
    void LoadFromStream(std::istream& stream) { LoadPageFromStream(stream, 1); }

    // Writes the page as a new file at the stream's position.
    virtual void SaveToStream(std::ostream& stream) = 0;

    // File helpers. Saving writes a temporary file and renames it over `file`.
    void LoadPageFromFile(const std::filesystem::path& file, int page = 1);
    void SaveToFile(const std::filesystem::path& file);

    // Called with 0..100 while a page is read or written.
    Progress OnProgress;

    // When set, a reader that can decodes a page only as large as this picture
    // needs (ReducedJpegScale, ReductionFactor), its resolution reduced alike;
    // the page then serves that picture only. Unset: whole.
    std::optional<DecodeTarget> Reduction;
    // When set, a reader that can decodes only this part of the page, each
    // factor x factor block averaged as a reduced read averages; PartRead then
    // gives the part it holds (the left edge may move left to a whole byte).
    // Readers that cannot read parts read the page as Reduction asks and
    // leave PartRead unset.
    std::optional<DecodePart> Part;
    const std::optional<DecodePart>& PartRead() const { return partRead_; }
    // The size of the page in its file, which a reduced read does not have.
    Size WholeSize() const { return whole_.size.width > 0 ? whole_.size : Size{width(), height()}; }
    // What the page is in its file: size, pixel format and resolution (a
    // reduced read of a 1-bit page holds grey at a lower resolution).
    struct Whole {
        Size size;
        PixelFormat format = PixelFormat::Bw1;
        int dpiX = 0, dpiY = 0;
    };
    Whole WholePage() const {
        return whole_.size.width > 0 ? whole_ : Whole{{width(), height()}, format(), dpiX(), dpiY()};
    }

protected:
    FileGraphic(const FileGraphic&) = default;
    FileGraphic& operator=(const FileGraphic&) = default;

    void progress(int percent) const {
        if (OnProgress) OnProgress(percent);
    }
    // How many bytes the stream holds from its position on (the position is kept).
    static std::size_t streamBytes(std::istream& stream);
    // The stream's bytes from its position to its end (ImagingError beyond `limit`).
    static std::string readRest(std::istream& stream, std::size_t limit);
    // Compares the next bytes of the stream with `signature`; the position is kept.
    static bool startsWith(std::istream& stream, std::string_view signature);

    // Replaces the page model part (pixels, palette, dpi) of this object; a
    // reduced read gives what the page is in its file.
    void setPage(Page page, const Whole& whole) {
        static_cast<Page&>(*this) = std::move(page);
        whole_ = whole;
        partRead_.reset();
    }
    void setPage(Page page) { setPage(std::move(page), Whole{}); }
    void setPartRead(const DecodePart& part) { partRead_ = part; }

private:
    Whole whole_;
    std::optional<DecodePart> partRead_;
};

}  // namespace dokarscan::imaging
