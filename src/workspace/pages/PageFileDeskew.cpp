#include "workspace/pages/PageFileDeskew.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "imaging/DeskewTransform.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImagingError.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/TiffPageReader.h"
#include "imaging/TiffPageWriter.h"
#include "support/AtomicFile.h"
#include "support/MessageLookup.h"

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
    std::ifstream in(file, std::ios::binary);
    if (!in) throw imaging::ImagingError(support::GetMsg("無法開啟檔案"));
    if (imaging::PageCountOfStream(in, file) <= 1) {
        in.clear();
        in.seekg(0);
        std::unique_ptr<FileGraphic> page = imaging::LoadGraphic(in, file, 1);
        const Page before = *page;
        imaging::DeskewImage(*page);
        if (SamePixels(before, *page)) return false;
        std::ostringstream out(std::ios::binary);
        page->SaveToStream(out);
        support::writeFileAtomically(file, out.view());
        return true;
    }
    // Several pages are TIFF pages, read and written again in one run: the
    // cost grows with the pages, and only one page is held at a time.
    in.clear();
    in.seekg(0);
    if (imaging::SignatureFormat(in) != ".TIF") throw imaging::ImagingError(support::GetMsg("多頁的檔案不是TIFF檔"));
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    imaging::TiffPageWriter writer(out);
    imaging::TiffPageReader reader(in);
    bool changed = false, jpeg = false;
    for (;;) {
        imaging::TTiffGraphic page;
        if (!reader.next(page)) break;
        const Page before = page;
        imaging::DeskewImage(page);
        changed = changed || !SamePixels(before, page);
        jpeg = jpeg || page.Compression() == imaging::TTiffCompression::tcJpeg;
        writer.add(page);
    }
    writer.close();
    if (!changed) return false;
    // A JPEG-compressed page would lose quality by being written again, so such
    // a file is refused whole rather than changed.
    if (jpeg) throw imaging::ImagingError(support::GetMsg("檔案中有JPEG壓縮的頁面,整個檔案未做歪斜矯正"));
    support::writeFileAtomically(file, out.view());
    return true;
}

}  // namespace dokarscan::workspace
