#include "imaging/viewer/ViewerDocument.h"

#include <fstream>
#include <sstream>

#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/TTiffGraphic.h"
#include "support/AtomicFile.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::imaging {

namespace {

std::unique_ptr<FileGraphic> emptyPage() { return std::make_unique<TTiffGraphic>(); }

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

void ViewerDocument::LoadPageFile(const std::filesystem::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    try {
        LoadFromStream(in, file, page);
    } catch (...) {
        fileName_.clear();
        throw;
    }
    fileName_ = file;
}

void ViewerDocument::LoadFromStream(std::istream& stream, const std::filesystem::path& fileName, int page) {
    graphic_ = emptyPage();
    graphic_ = LoadGraphic(stream, fileName, page);
    newGraphicLoaded();
}

void ViewerDocument::newGraphicLoaded() {
    // Other formats keep the text of the last TIFF page.
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(graphic_.get())) annotationText_ = tiff->GetUserTag1();
}

void ViewerDocument::SavePageFile(const std::filesystem::path& file) { SavePageFile(file, file.extension().string()); }

void ViewerDocument::SavePageFile(const std::filesystem::path& file, std::string_view extension) {
    if (Empty()) throw ImagingError("an empty page is not saved over " + file.string());
    std::ostringstream out(std::ios::binary);
    SaveToStream(out, extension);
    support::writeFileAtomically(file, out.view());
    fileName_ = file;
}

void ViewerDocument::SaveToStream(std::ostream& stream, std::string_view extension) const {
    std::unique_ptr<FileGraphic> g = formatFor(extension);
    g->Assign(*graphic_);
    if (auto* tiff = dynamic_cast<TTiffGraphic*>(g.get())) tiff->SetUserTag1(annotationText_);
    g->SaveToStream(stream);
}

void ViewerDocument::Assign(std::unique_ptr<FileGraphic> graphic) {
    graphic_ = graphic ? std::move(graphic) : emptyPage();
    newGraphicLoaded();
}

void ViewerDocument::Clear() {
    graphic_ = emptyPage();
    fileName_.clear();
    annotationText_.clear();
}

int ViewerDocument::FilePageCount(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ImagingError(support::FormatMsg(support::GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    return PageCountOfStream(in, file);
}

}  // namespace dokarscan::imaging
