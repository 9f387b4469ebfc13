/*
 * Turns each scanned image into filed page files. ScannerPageAcquired puts the image on the run's
 * page, and readSheet reads the sheet's barcodes, turning and cleaning a black-and-white sheet in
 * place. ShouldSplitPage then decides whether the sheet becomes a right half and a left half. Each
 * half is compressed, tested for blankness on its encoded size, read for barcodes again, turned,
 * given a target by PageFiling, written and committed. Every step shares ScanState's barcode
 * record, target path and page count, and lastRead_/lastInfo_ cache one reading that is cleared at
 * the start and end of each image.
 */
#include "workspace/scan/ScanPipeline.h"

#include <cstring>
#include <sstream>

#include "control/store/FormLookup.h"
#include "imaging/BarcodeReader.h"
#include "imaging/Bw1Rotation.h"
#include "imaging/CleanupBorderTransform.h"
#include "imaging/DeskewTransform.h"
#include "imaging/ImageUtilities.h"
#include "support/AtomicFile.h"
#include "workspace/scan/FilingCompression.h"
#include "workspace/scan/PageFiling.h"

namespace dokarscan::workspace {

using imaging::Page;
using imaging::PixelFormat;
using imaging::TTiffCompression;
using imaging::TTiffGraphic;

ScanPipeline::ScanPipeline(ScanState& state, PageFiling& filing, const control::FormLookup& lookup,
                           PipelineSettings settings)
    : s_(state), filing_(filing), lookup_(lookup), settings_(settings) {}

namespace {

// The page as a one-page TIFF file with its current compression.
std::string encodedPage(TTiffGraphic& page) {
    // A binary stream, so the string holds exactly the bytes a one-page file would hold; the blank
    // test measures these bytes and writePage may write them unchanged.
    std::ostringstream out(std::ios::binary);
    page.SaveToStream(out);
    return std::move(out).str();
}

// Geometry, format, resolution and stride are compared first, so memcmp only runs over two buffers
// of the same stride * height bytes.
bool samePixels(const Page& a, const Page& b) {
    return a.width() == b.width() && a.height() == b.height() && a.format() == b.format() && a.dpiX() == b.dpiX() &&
           a.dpiY() == b.dpiY() && a.stride() == b.stride() &&
           std::memcmp(a.data(), b.data(), a.stride() * static_cast<std::size_t>(a.height())) == 0;
}

}  // namespace

bool ScanPipeline::IsBlankPage(const TTiffGraphic& page, std::int64_t threshold) {
    // A copy, because encodedPage saves through a non-const page. With a threshold of 3072, a page
    // that encodes to 2000 bytes counts as blank.
    TTiffGraphic copy(page);
    return static_cast<std::int64_t>(encodedPage(copy).size()) < threshold;
}

void ScanPipeline::readBarcodes(const Page& bw) {
    // Other formats are read from a black-and-white copy, and the caller's page is left as it was.
    if (bw.format() != PixelFormat::Bw1) {
        Page converted = bw;
        imaging::ToBlackWhite(converted);
        readBarcodes(converted);
        return;
    }
    // A half that is unchanged from the sheet read just before reuses that reading, so the same
    // pixels are never decoded twice.
    if (!lastRead_.empty() && samePixels(bw, lastRead_)) {
        s_.barcodeInfo = lastInfo_;
        return;
    }
    // Cleared first, so entries of an earlier page cannot remain in the record.
    s_.barcodeInfo = imaging::TQtxBarcodeinf{};
    imaging::ReadPageBarcodes(bw, s_.barcodeInfo);
    lastRead_ = bw;
    lastInfo_ = s_.barcodeInfo;
}

int ScanPipeline::firstTurnAngle(bool formLengthOnly) const {
    const auto& info = s_.barcodeInfo;
    // Returns the first non-zero angle. With formIdLen 8 and barcodes "AB12" at 90 and "ABCD1234"
    // at 180, true gives 180 and false gives 90.
    for (int i = 0; i < info.Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (info.Angles[k] == 0) continue;
        if (formLengthOnly && static_cast<int>(info.Texts[k].size()) != settings_.formIdLen) continue;
        return info.Angles[k];
    }
    return 0;
}

bool ScanPipeline::ShouldSplitPage(const Page& page) const {
    // Four inches in pixels: at 300 dpi, a page 1200 wide is never split and a page 2550 wide is
    // checked.
    if (page.width() <= 4 * page.dpiX()) return false;
    int forms = 0;
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i) {
        const std::string& t = info.Texts[static_cast<std::size_t>(i)];
        // A duplicate text counts twice; three valid form barcodes also mean no split.
        if (static_cast<int>(t.size()) == settings_.formIdLen && lookup_.isFormValid(t, false, 0)) ++forms;
    }
    return forms == 2;
}

void ScanPipeline::ShowScannedPage(PageAcquiredResult& result) {
    // Counted even when new-case scans show nothing.
    ++s_.pageCount;
    ScanAction show{ScanAction::Kind::ShowPage};
    show.file = s_.targetPath;
    if (s_.kind == ScanKind::NewCase) {
        // A new-case scan with any other mode adds no ShowPage; other kinds always show, without
        // touching anti-aliasing.
        if (settings_.scanShowMode != 0 && settings_.scanShowMode != 1) return;
        show.setAntiAliased = true;
        show.antiAliased = settings_.scanShowMode == 0;
    }
    result.actions.push_back(show);
}

void ScanPipeline::writePage(TTiffGraphic& half, const std::string& encoded) const {
    if (s_.kind == ScanKind::Template) {
        half.AppendToFile(s_.targetPath);  // every page of a template run goes into one file
    } else if (!encoded.empty()) {
        support::writeFileAtomically(s_.targetPath, encoded);  // a fresh one-page file
    } else {
        half.SaveToFile(s_.targetPath);  // a fresh one-page file, never added to a stale one
    }
}

Page ScanPipeline::readSheet(Page& page) {
    Page bwCopy;
    switch (page.format()) {
        case PixelFormat::Bw1: {
            readBarcodes(page);
            // Only barcodes of form-identifier length turn the sheet; after turning, it is read
            // again so the record matches the turned pixels.
            if (int angle = firstTurnAngle(true)) {
                imaging::RotateImage(page, angle);
                readBarcodes(page);
            }
            // Reversal, deskew and border clean-up act only on black-and-white sheets, after the
            // turn, on the run page itself.
            if (settings_.scanReverse) imaging::NegativeImage(page);
            if (settings_.scanDeskew) imaging::DeskewImage(page);
            if (settings_.scanBoardClear) imaging::CleanBorderImage(page);
            break;
        }
        case PixelFormat::Palette8:
            // A palette sheet is made grey and then handled like any grey sheet.
            imaging::GrayImage(page);
            [[fallthrough]];
        default: {
            // Grey, colour, 4-bit and palette pages: the barcodes of their own
            // black-and-white copy, turned when a form barcode says so.
            bwCopy = page;
            imaging::ToBlackWhite(bwCopy);
            readBarcodes(bwCopy);
            if (int angle = firstTurnAngle(true)) {
                Page turned = bwCopy;
                imaging::RotateImage(turned, angle);
                readBarcodes(turned);
            }
            break;
        }
    }
    // Empty for a black-and-white sheet, which tells the loop to read each half directly.
    return bwCopy;
}

PageAcquiredResult ScanPipeline::ScannerPageAcquired(TTiffGraphic& runPage, const Page& image, int xDpi, int yDpi) {
    PageAcquiredResult result;
    // Cleared, so a reading of the previous image is never reused for this one.
    lastRead_ = Page();
    runPage.Assign(image);
    // Without both resolutions, the page keeps the image's own; ShouldSplitPage measures width
    // against dpiX.
    if (xDpi > 0 && yDpi > 0) runPage.setDpi(xDpi, yDpi);
    Page& page = runPage;
    const Page bwCopy = readSheet(page);
    // A double-width sheet: the right half first.
    const int w = page.width(), h = page.height();
    // Decided from the whole sheet's record, before any half is read.
    const bool split = ShouldSplitPage(page);
    std::vector<TTiffGraphic> halves;
    halves.emplace_back(runPage);
    // Right half first: for w = 5100, halves[0] keeps columns 2550 to 5100 and the left half keeps
    // 0 to 2550.
    if (split) {
        TTiffGraphic left(runPage);
        imaging::CropImage(halves[0], {w / 2, 0, w, h});
        imaging::CropImage(left, {0, 0, w / 2, h});
        halves.push_back(std::move(left));
    }
    // Each half in turn: the blank test, its barcodes and turn, filing, writing.
    for (std::size_t i = 0; i < halves.size(); ++i) {
        TTiffGraphic& half = halves[i];
        // Compression is set before encoding, so the blank test measures what will be written.
        setFilingCompression(half, settings_.fileCompression, TTiffCompression::tcPackBits);
        // The blank rule is on the written size: the bytes measured are the bytes written.
        std::string encoded;
        if (settings_.blankDelete) {
            encoded = encodedPage(half);
            if (static_cast<std::int64_t>(encoded.size()) < settings_.blankSize) {
                ++result.dropped;
                continue;
            }
        }
        // A black-and-white half is read itself; an unsplit grey or colour sheet uses its shared
        // copy; a split one uses the copy's region under the half.
        if (bwCopy.empty()) {
            readBarcodes(half);
        } else if (!split) {
            readBarcodes(bwCopy);
        } else {
            const int from = i == 0 ? w / 2 : 0;
            readBarcodes(imaging::copyBw1Region(bwCopy, from, 0, half.width(), h));
        }
        // Any barcode turns the half; the encoded bytes no longer match, so compression is set
        // again and writePage saves afresh.
        if (int angle = firstTurnAngle(false)) {
            imaging::RotateImage(half, angle);
            setFilingCompression(half, settings_.fileCompression, TTiffCompression::tcPackBits);
            encoded.clear();
        }
        // Filing sets the target path and may add actions; an empty path leaves the half unfiled.
        filing_.PrepareScannedPageTarget(result.actions);
        if (s_.targetPath.empty()) {
            ++result.unfiled;
            continue;
        }
        writePage(half, encoded);
        // Committed only after the file is written.
        filing_.commitPage();
        result.written.push_back(s_.targetPath);
        ShowScannedPage(result);
    }
    // Cleared again, so the next image cannot match pixels cached from this one.
    lastRead_ = Page();
    return result;
}

}  // namespace dokarscan::workspace
