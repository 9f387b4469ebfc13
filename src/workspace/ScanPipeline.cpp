/*
 * Turns each page the scanner delivers into one or two filed image files. The page is copied into
 * the run's TTiffGraphic and processed by pixel format while its barcodes are read. A wide sheet
 * with two form barcodes is split, and then each half is compressed, dropped if blank, given a
 * target by PageFiling, written and committed. ScanState is shared with PageFiling, so the
 * barcodes read here drive filing and filing's targetPath is where the file goes.
 */
#include "workspace/ScanPipeline.h"

#include <sstream>

#include "control/FormLookup.h"
#include "imaging/BarcodeReader.h"
#include "imaging/CleanupBorderTransform.h"
#include "imaging/DeskewTransform.h"
#include "imaging/ImageUtilities.h"
#include "workspace/PageFiling.h"

namespace dokarscan::workspace {

using imaging::Page;
using imaging::PixelFormat;
using imaging::TTiffCompression;
using imaging::TTiffGraphic;

ScanPipeline::ScanPipeline(ScanState& state, PageFiling& filing, const control::FormLookup& lookup,
                           PipelineSettings settings)
    : s_(state), filing_(filing), lookup_(lookup), settings_(settings) {}

void ScanPipeline::setCompression(TTiffGraphic& page) const {
    switch (page.format()) {
        case PixelFormat::Bw1:
            page.SetCompression(TTiffCompression::tcCcittG4);
            break;
        case PixelFormat::Grey8:
        case PixelFormat::Rgb24:
            page.SetCompression(TTiffCompression::tcJpeg);
            // The JPEG quality is the configured file compression value cast to 8 bits.
            page.JpegQuality = static_cast<std::uint8_t>(settings_.fileCompression);
            break;
        default:
            page.SetCompression(TTiffCompression::tcPackBits);
            break;
    }
}

// A page counts as blank when its encoded size under its current compression falls below the
// threshold in bytes, so the compression must be set before the test.
bool ScanPipeline::IsBlankPage(const TTiffGraphic& page, std::int64_t threshold) {
    TTiffGraphic copy(page);
    std::ostringstream out(std::ios::binary);
    copy.SaveToStream(out);
    return static_cast<std::int64_t>(out.str().size()) < threshold;
}

void ScanPipeline::readBarcodes(const Page& page) {
    s_.barcodeInfo = imaging::TQtxBarcodeinf{};
    if (page.format() == PixelFormat::Bw1) {
        imaging::ReadPageBarcodes(page, s_.barcodeInfo);
        return;
    }
    Page bw = page;
    imaging::ToBlackWhite(bw);
    imaging::ReadPageBarcodes(bw, s_.barcodeInfo);
}

// Returns the angle of the first barcode read at a non-zero angle, or 0 when there is none. With
// formLengthOnly, only barcodes as long as a form identifier count.
int ScanPipeline::firstTurnAngle(bool formLengthOnly) const {
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (info.Angles[k] == 0) continue;
        if (formLengthOnly && static_cast<int>(info.Texts[k].size()) != settings_.formIdLen) continue;
        return info.Angles[k];
    }
    return 0;
}

bool ScanPipeline::ShouldSplitPage(const Page& page) const {
    // Only sheets wider than four times the horizontal DPI qualify, for example more than 1200
    // pixels at 300 DPI, and only with exactly two valid form barcodes; one or three do not split.
    if (page.width() <= 4 * page.dpiX()) return false;
    int forms = 0;
    const auto& info = s_.barcodeInfo;
    for (int i = 0; i < info.Count; ++i) {
        const std::string& t = info.Texts[static_cast<std::size_t>(i)];
        if (static_cast<int>(t.size()) == settings_.formIdLen && lookup_.isFormValid(t, false, 0)) ++forms;
    }
    return forms == 2;
}

void ScanPipeline::ShowScannedPage(PageAcquiredResult& result) {
    // The count rises for every page, even when a new case's show mode leaves it unshown.
    ++s_.pageCount;
    ScanAction show{ScanAction::Kind::ShowPage};
    show.file = s_.targetPath;
    if (s_.kind == ScanKind::NewCase) {
        if (settings_.scanShowMode != 0 && settings_.scanShowMode != 1) return;
        show.setAntiAliased = true;
        show.antiAliased = settings_.scanShowMode == 0;
    }
    result.actions.push_back(show);
}

void ScanPipeline::writePage(TTiffGraphic& half) const {
    if (s_.kind == ScanKind::Template) {
        half.AppendToFile(s_.targetPath);  // every page of a template run goes into one file
    } else {
        half.SaveToFile(s_.targetPath);  // a fresh one-page file, never added to a stale one
    }
}

PageAcquiredResult ScanPipeline::ScannerPageAcquired(TTiffGraphic& runPage, const Page& image, int xDpi, int yDpi) {
    PageAcquiredResult result;
    // 1.
    runPage.Assign(image);
    if (xDpi > 0 && yDpi > 0) runPage.setDpi(xDpi, yDpi);
    Page& page = runPage;
    // 2.
    switch (page.format()) {
        case PixelFormat::Bw1: {
            readBarcodes(page);
            // For black-and-white pages the page itself is turned and read again, and reverse,
            // deskew and border cleaning apply only to this format.
            if (int angle = firstTurnAngle(true)) {
                imaging::RotateImage(page, angle);
                readBarcodes(page);
            }
            if (settings_.scanReverse) imaging::NegativeImage(page);
            if (settings_.scanDeskew) imaging::DeskewImage(page);
            if (settings_.scanBoardClear) imaging::CleanBorderImage(page);
            break;
        }
        case PixelFormat::Palette8:
            imaging::GrayImage(page);
            [[fallthrough]];
        default: {
            // Grey, colour, 4-bit and palette pages: the barcodes of their own
            // black-and-white copy, turned when a form barcode says so.
            Page bw = page;
            imaging::ToBlackWhite(bw);
            readBarcodes(bw);
            if (int angle = firstTurnAngle(true)) {
                imaging::RotateImage(bw, angle);
                readBarcodes(bw);
            }
            break;
        }
    }
    // 3. A double-width sheet: the right half first.
    std::vector<TTiffGraphic> halves;
    halves.emplace_back(runPage);
    // The split test uses the barcodes read in step 2. A sheet 2400 pixels wide gives the right
    // half 1200..2400 as halves[0] and the left half 0..1200 after it.
    if (ShouldSplitPage(page)) {
        const int w = page.width(), h = page.height();
        TTiffGraphic left(runPage);
        imaging::CropImage(halves[0], {w / 2, 0, w, h});
        imaging::CropImage(left, {0, 0, w / 2, h});
        halves.push_back(std::move(left));
    }
    // 4.
    for (auto& half : halves) {
        setCompression(half);
        if (settings_.blankDelete && IsBlankPage(half, settings_.blankSize)) {
            ++result.dropped;
            continue;
        }
        // Reading again replaces the shared barcodeInfo with this half's codes, so filing sees
        // only them; a turn found here is not followed by another read.
        readBarcodes(half);
        if (int angle = firstTurnAngle(false)) {
            imaging::RotateImage(half, angle);
            setCompression(half);
        }
        filing_.PrepareScannedPageTarget(result.actions);
        // An empty target means filing refused the page, and nothing is written for it.
        if (s_.targetPath.empty()) {
            ++result.unfiled;
            continue;
        }
        writePage(half);
        filing_.commitPage();
        // After commitPage, the target path names the filed page, and that name is what is
        // recorded.
        result.written.push_back(s_.targetPath);
        ShowScannedPage(result);
    }
    return result;
}

}  // namespace dokarscan::workspace
