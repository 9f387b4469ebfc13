#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "imaging/FileGraphic.h"

namespace dokarscan::imaging {

// The page a viewer shows, the file it came from and the annotation text that
// travels with TIFF pages in tag 40000. No toolkit here.
class ViewerDocument {
public:
    ViewerDocument();
    ~ViewerDocument();

    // The shown page; an empty page when nothing is shown. Owners may change it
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

    std::unique_ptr<FileGraphic> graphic_;
    std::filesystem::path fileName_;
    std::string annotationText_;
};

}  // namespace dokarscan::imaging
