#include "workspace/pages/PageFileDeskew.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "imaging/DeskewTransform.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/TTiffGraphic.h"
#include "support/AtomicFile.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using imaging::FileGraphic;
using imaging::Page;

bool SamePixels(const Page& a, const Page& b) {
    if (a.width() != b.width() || a.height() != b.height() || a.format() != b.format() || a.palette() != b.palette())
        return false;
    const long long bits = static_cast<long long>(a.width()) * a.bitsPerPixel();
    const auto whole = static_cast<std::size_t>(bits / 8);
    const int rest = static_cast<int>(bits % 8);
    // Bits of the last byte beyond the row's last pixel are padding too.
    const auto mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
    for (int y = 0; y < a.height(); ++y) {
        const std::uint8_t* ra = a.row(y);
        const std::uint8_t* rb = b.row(y);
        if (std::memcmp(ra, rb, whole) != 0) return false;
        if (rest != 0 && ((ra[whole] ^ rb[whole]) & mask) != 0) return false;
    }
    return true;
}

bool DeskewPageFile(const fs::path& file) {
    std::vector<std::unique_ptr<FileGraphic>> pages;
    bool changed = false;
    {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw imaging::ImagingError("cannot open " + file.string());
        const int count = imaging::PageCountOfStream(in, file);
        for (int k = 1; k <= count; ++k) {
            in.clear();
            in.seekg(0);
            std::unique_ptr<FileGraphic> page = imaging::LoadGraphic(in, file, k);
            const Page before = *page;
            imaging::DeskewImage(*page);
            changed = changed || !SamePixels(before, *page);
            pages.push_back(std::move(page));
        }
    }
    if (!changed) return false;
    if (pages.size() == 1) {
        std::ostringstream out(std::ios::binary);
        pages.front()->SaveToStream(out);
        support::writeFileAtomically(file, out.view());
        return true;
    }
    // Several pages are TIFF pages: the first starts the file, the others follow it.
    // A JPEG-compressed page would lose quality by being written again, so such
    // a file is refused whole rather than changed.
    for (const auto& page : pages) {
        auto* tiff = dynamic_cast<imaging::TTiffGraphic*>(page.get());
        if (!tiff) throw imaging::ImagingError(file.filename().string() + ": a page of several is not a TIFF page");
        if (tiff->Compression() == imaging::TTiffCompression::tcJpeg)
            throw imaging::ImagingError(file.filename().string() +
                                        " holds JPEG-compressed pages beside others; it was not deskewed");
    }
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        auto* tiff = static_cast<imaging::TTiffGraphic*>(pages[i].get());
        if (i == 0)
            tiff->SaveToStream(out);
        else
            tiff->AppendToStream(out);
    }
    support::writeFileAtomically(file, out.view());
    return true;
}

}  // namespace dokarscan::workspace
