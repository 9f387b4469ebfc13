#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/FileGraphic.h"
#include "imaging/viewer/ViewRenderer.h"

namespace dokarscan::imaging {

// The page a viewer shows, the file it came from and the annotation text that
// travels with TIFF pages in tag 40000. No toolkit here.
class ViewerDocument {
public:
    // A page of more pixels than this is held for a view read reduced to no
    // more (about 67 MiB as grey), and parts of it are read as the view needs
    // them; every page the import admits is held whole.
    static constexpr long long kViewPagePixels = 70'000'000;

    ViewerDocument();
    ~ViewerDocument();

    // The shown page (a reduced copy while Reduced()); an empty page when nothing is shown. Owners may change it
    // in place; the reference holds until the next load or Clear.
    FileGraphic& Graphic() { return *graphic_; }
    const FileGraphic& Graphic() const { return *graphic_; }
    bool Empty() const { return graphic_->empty(); }

    const std::filesystem::path& FileName() const { return fileName_; }
    const std::string& AnnotationText() const { return annotationText_; }
    void SetAnnotationText(std::string text) { annotationText_ = std::move(text); }

    // Shows page `page` (1-based; 0 also means the first) of the file, read by
    // the class of its content. A file that cannot be opened changes nothing.
    // A page that cannot be read leaves an empty page and no file name, so no
    // later save can put an empty page over the file. Both throw.
    void LoadPageFile(const std::filesystem::path& file, int page);
    // Reads a page from a stream; `fileName` only names the format. A failed
    // read leaves an empty page. Does not change FileName.
    void LoadFromStream(std::istream& stream, const std::filesystem::path& fileName, int page);
    // As LoadPageFile, for a view: a page of more than `pixels` pixels by its
    // header is held read reduced (as far as its reader can) to no more than
    // that. Errors as LoadPageFile.
    void LoadPageForView(const std::filesystem::path& file, int page, long long pixels = kViewPagePixels);
    // The least whole k for which a page of `size` reduced k times (sides
    // rounded up) holds no more than `pixels` pixels; at least 2.
    static int ViewReduction(FileGraphic::Size size, long long pixels);

    // True while the held page is a reduced copy of the page in its file.
    // Such a page only serves the view: whatever works on the page itself
    // (turning, writing, barcodes) uses LoadWhole or WholeCopy first.
    bool Reduced() const { return reduced_.has_value(); }
    // Throws ImagingError, naming `target`, while a reduced copy is held: such
    // a picture is never written over a page.
    void CheckWhole(const std::filesystem::path& target) const;
    // The page as its file holds it: size, pixel format and resolution.
    FileGraphic::Whole PageInFile() const;
    // Reads the page whole from its file when a reduced copy is held.
    void LoadWhole();
    // A copy of the whole page: the held page, or read from its file when the
    // held page is reduced.
    Page WholeCopy() const;

    // A picture of part of the page held beside a reduced copy, so that a view
    // needing more detail than the copy has can draw from it.
    // Reads `part` of a reduced page (nothing for a page held whole). False,
    // holding no part, when the page's reader cannot read parts; throws the
    // reader's error.
    bool ReadPart(const DecodePart& part);
    // The held part when it covers the page rectangle with at least `scale`
    // pixels per page pixel, else the held page; left/top/right/bottom in page pixels.
    PagePicture PictureFor(int left, int top, int right, int bottom, double scale) const;
    // Pixels held: the page and any part.
    long long HeldPixels() const;

    // Writes the page into `file` in the format of its extension, through a
    // temporary file renamed over it, and remembers the name. Throws
    // ImagingError for an empty page or an extension without a format class,
    // before the file is touched.
    void SavePageFile(const std::filesystem::path& file);
    // The same in the format registered for `extension`, whatever the file's name.
    void SavePageFile(const std::filesystem::path& file, std::string_view extension);
    // Writes the page in the format registered for `extension`; TIFF pages
    // carry the annotation text in tag 40000.
    void SaveToStream(std::ostream& stream, std::string_view extension) const;

    // Replaces the shown page (the file name stays).
    void Assign(std::unique_ptr<FileGraphic> graphic);
    // Empties the page, the file name and the annotation text.
    void Clear();

    // Pages in the file by the class of its extension; 1 when none is registered.
    static int FilePageCount(const std::filesystem::path& file);

private:
    void newGraphicLoaded();
    void dropHeld();

    std::unique_ptr<FileGraphic> graphic_;
    std::optional<FileGraphic::Whole> reduced_;  // the page in its file while a reduced copy is held
    int page_ = 1;
    std::unique_ptr<FileGraphic> part_;
    bool partsUnreadable_ = false;
    std::filesystem::path fileName_;
    std::string annotationText_;
};

}  // namespace dokarscan::imaging
