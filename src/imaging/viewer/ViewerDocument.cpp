/*
 * Holds the page a viewer shows, the file and page it came from and the TIFF annotation text. A
 * page over a pixel bound is read reduced, and reduced_ then records the page as its file holds
 * it. ReadPart can add a more detailed part beside the reduced copy, which PictureFor hands to the
 * renderer when it covers the asked rectangle. Each load goes through dropHeld first, so the old
 * page, reduced record and part are released before the new page is read. While reduced, saving
 * refuses to write, and LoadWhole or WholeCopy give the full page.
 */
#include "imaging/viewer/ViewerDocument.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/TTiffGraphic.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

namespace {

// A TIFF graphic with no pixels stands for nothing shown, so graphic_ holds an object even when no
// page is loaded.
std::unique_ptr<FileGraphic> emptyPage() { return std::make_unique<TTiffGraphic>(); }

// Throws rather than returning null, so a save to an unregistered extension fails before anything
// is written.
std::unique_ptr<FileGraphic> formatFor(std::string_view extension) {
    std::unique_ptr<FileGraphic> g = CreateGraphicForExtension(extension);
    if (!g)
        throw ImagingError("Graphic files of " + std::string(extension) +
                           " format are not supported or not registered");
    return g;
}

}  // namespace

ViewerDocument::ViewerDocument() : graphic_(emptyPage()) {}
ViewerDocument::~ViewerDocument() = default;

namespace {

std::ifstream openPageFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    return in;
}

long long pixelsOf(const Page& page) { return static_cast<long long>(page.width()) * page.height(); }

}  // namespace

int ViewerDocument::ViewReduction(FileGraphic::Size size, long long pixels) {
    // Sides as a header states them may be near the largest int: reckoned wide.
    const long long width = std::max(size.width, 1), height = std::max(size.height, 1);
    // Holding pixels at least 1 keeps the division below away from zero for a bound of 0 or less.
    const long long bound = std::max(pixels, 1LL);
    // Pixels held after reducing k times with sides rounded up. For 30000 x 30000 and a bound of
    // 70 million, the square root estimate is 3, held(3) is 100 million, over the bound, so k goes
    // to 4, which holds 56.25 million; for 20000 x 10000 the estimate rounds to 1, is raised to 2,
    // and 50 million fits.
    const auto held = [&](long long k) { return ((width + k - 1) / k) * ((height + k - 1) / k); };
    // From the square root of the ratio the least k is a few steps away.
    auto k = std::max(2LL, static_cast<long long>(std::sqrt(static_cast<double>(width) * static_cast<double>(height) /
                                                            static_cast<double>(bound))));
    while (k > 2 && held(k - 1) <= bound) --k;
    while (held(k) > bound) ++k;
    return static_cast<int>(std::min<long long>(k, std::numeric_limits<int>::max()));
}

// A bound of 0 turns reduction off, so this read is always whole.
void ViewerDocument::LoadPageFile(const std::filesystem::path& file, int page) { LoadPageForView(file, page, 0); }

void ViewerDocument::LoadPageForView(const std::filesystem::path& file, int page, long long pixels) {
    // Opening happens outside the try, so a file that cannot be opened throws before any held
    // state or the file name changes.
    std::ifstream in = openPageFile(file);
    try {
        FileGraphic::Size size;
        if (pixels > 0) {
            try {
                size = PageSizeOfStream(in, file, page);
            } catch (const std::exception&) {
                // The read below reports what is wrong, as it always has.
                in.clear();
                // clear() must come first: seekg does nothing on a stream whose failbit is set.
                in.seekg(0);
            }
        }
        const long long whole = static_cast<long long>(size.width) * size.height;
        if (pixels <= 0 || whole <= pixels) {
            LoadFromStream(in, file, page);
        } else {
            const int k = ViewReduction(size, pixels);
            // dropHeld also clears reduced_, which is set again below only when the read page is
            // smaller.
            dropHeld();
            // A picture of the sides rounded down asks the reader for no less than k.
            graphic_ = LoadGraphicReduced(in, file, page, {std::max(1, size.width / k), std::max(1, size.height / k)});
            const FileGraphic::Whole inFile = graphic_->WholePage();
            // A reader that cannot reduce returns the page whole; reduced_ then stays empty and
            // the document is not Reduced.
            if (graphic_->width() < inFile.size.width || graphic_->height() < inFile.size.height) reduced_ = inFile;
            newGraphicLoaded();
        }
    } catch (...) {
        // The loads above already dropped the old page, so the file name is cleared before
        // rethrowing to tie the empty page to no file.
        fileName_.clear();
        throw;
    }
    // Name and page are kept only after a successful read; LoadWhole, WholeCopy and ReadPart
    // reopen the file through them.
    fileName_ = file;
    page_ = page;
}

void ViewerDocument::LoadFromStream(std::istream& stream, const std::filesystem::path& fileName, int page) {
    dropHeld();
    graphic_ = LoadGraphic(stream, fileName, page);
    newGraphicLoaded();
}

void ViewerDocument::dropHeld() {
    // The old page goes before the new one is read.
    graphic_ = emptyPage();
    reduced_.reset();
    part_.reset();
    partsUnreadable_ = false;
}

FileGraphic::Whole ViewerDocument::PageInFile() const {
    if (reduced_) return *reduced_;
    const FileGraphic& g = *graphic_;
    return {{g.width(), g.height()}, g.format(), g.dpiX(), g.dpiY()};
}

void ViewerDocument::LoadWhole() {
    // Rereads through LoadPageFile, whose bound of 0 skips reduction; a failure leaves the
    // document as LoadPageFile leaves it.
    if (reduced_) LoadPageFile(std::filesystem::path(fileName_), page_);
}

Page ViewerDocument::WholeCopy() const {
    if (!reduced_) return *graphic_;
    // The whole page is read fresh and moved out as its Page base, leaving the held reduced copy
    // as it was.
    std::unique_ptr<FileGraphic> whole = LoadGraphicFile(fileName_, page_);
    return std::move(static_cast<Page&>(*whole));
}

bool ViewerDocument::ReadPart(const DecodePart& part) {
    // Once a reader has shown it cannot read parts, later calls return false without opening the
    // file again.
    if (!reduced_ || partsUnreadable_) return false;
    part_.reset();  // the old part goes before the new one is read
    std::ifstream in = openPageFile(fileName_);
    std::unique_ptr<FileGraphic> read =
        LoadGraphicPart(in, fileName_, page_, part, {graphic_->width(), graphic_->height()});
    // A reader without part support still returns a graphic, with no PartRead record; the flag
    // stops further tries.
    if (!read->PartRead()) {
        partsUnreadable_ = true;
        return false;
    }
    part_ = std::move(read);
    return true;
}

PagePicture ViewerDocument::PictureFor(int left, int top, int right, int bottom, double scale) const {
    const FileGraphic::Size size = PageInFile().size;
    // What lies beyond the page is white whatever the picture.
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, size.width), bottom = std::min(bottom, size.height);
    if (part_) {
        const DecodePart& p = *part_->PartRead();
        // factor is page pixels per part pixel, so a factor of 2 gives 0.5 part pixels per page
        // pixel; the part is used only if that reaches the wanted scale and it contains the whole
        // clamped rectangle.
        const double partScale = 1.0 / p.factor;
        if (partScale >= scale && left >= p.left && top >= p.top && right <= p.left + p.width &&
            bottom <= p.top + p.height)
            return {part_.get(), partScale, p.left, p.top};
    }
    // The held page's scale is its width over the width in the file: 1 when held whole, 7500 /
    // 30000 = 0.25 for a copy reduced 4 times.
    return {graphic_.get(), size.width > 0 ? static_cast<double>(graphic_->width()) / size.width : 1.0, 0, 0};
}

long long ViewerDocument::HeldPixels() const { return pixelsOf(*graphic_) + (part_ ? pixelsOf(*part_) : 0); }

void ViewerDocument::newGraphicLoaded() {
    // Other formats keep the text of the last TIFF page.
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(graphic_.get())) annotationText_ = tiff->GetUserTag1();
}

void ViewerDocument::SavePageFile(const std::filesystem::path& file) { SavePageFile(file, file.extension().string()); }

void ViewerDocument::SavePageFile(const std::filesystem::path& file, std::string_view extension) {
    if (Empty()) throw ImagingError("an empty page is not saved over " + file.string());
    // Both checks throw before the file is touched; the page is then written to memory whole and
    // only then to the file.
    CheckWhole(file);
    std::ostringstream out(std::ios::binary);
    SaveToStream(out, extension);
    support::writeFileAtomically(file, out.view());
    // The name changes only after the write succeeded.
    fileName_ = file;
}

void ViewerDocument::CheckWhole(const std::filesystem::path& file) const {
    if (reduced_) throw ImagingError("the page is held reduced for the view; it is not written over " + file.string());
}

void ViewerDocument::SaveToStream(std::ostream& stream, std::string_view extension) const {
    // Checked here too because SaveToStream can be called directly, not only through SavePageFile.
    CheckWhole(fileName_);
    std::unique_ptr<FileGraphic> g = formatFor(extension);
    g->Assign(*graphic_);
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(g.get())) tiff->SetUserTag1(annotationText_);
    g->SaveToStream(stream);
}

void ViewerDocument::Assign(std::unique_ptr<FileGraphic> graphic) {
    dropHeld();
    // A null graphic leaves the empty page that dropHeld put in place.
    if (graphic) graphic_ = std::move(graphic);
    newGraphicLoaded();
}

void ViewerDocument::Clear() {
    dropHeld();
    fileName_.clear();
    annotationText_.clear();
}

int ViewerDocument::FilePageCount(const std::filesystem::path& file) {
    std::ifstream in = openPageFile(file);
    return PageCountOfStream(in, file);
}

}  // namespace dokarscan::imaging
