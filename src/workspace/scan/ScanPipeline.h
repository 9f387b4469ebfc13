#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "control/properties/ControlProperties.h"
#include "imaging/Page.h"
#include "imaging/QtxBarcodeinf.h"
#include "imaging/TTiffGraphic.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::control {
class FormLookup;
}

namespace dokarscan::workspace {

class PageFiling;

// The scanner settings the pipeline reads.
struct PipelineSettings {
    bool blankDelete = true;
    std::int64_t blankSize = 3072;  // bytes of the page as a one-page TIFF
    bool scanReverse = false;
    bool scanDeskew = false;
    bool scanBoardClear = false;
    int scanShowMode = 2;      // 0 shown smoothed, 1 shown plain, 2 not shown (new-case scans)
    int fileCompression = 50;  // JPEG quality of grey and colour pages
    int formIdLen = control::kDefaultFormIdLength;
};

// What one scanned image became.
struct PageAcquiredResult {
    std::vector<ScanAction> actions;             // for the form, in order
    std::vector<std::filesystem::path> written;  // page files written, in order
    int dropped = 0;                             // blank halves not filed
    int unfiled = 0;                             // halves that filing left without a file
};

// The per-page road of a scanned image: barcodes, turning, clean-up of
// black-and-white pages, splitting of a double-width sheet (right half first),
// blank-page test, filing, writing. The image is handled on the run's page
// object; what the form must show comes back as actions.
class ScanPipeline {
public:
    ScanPipeline(ScanState& state, PageFiling& filing, const control::FormLookup& lookup, PipelineSettings settings);

    PageAcquiredResult ScannerPageAcquired(imaging::TTiffGraphic& runPage, const imaging::Page& image, int xDpi,
                                           int yDpi);

    // The page as a new one-page TIFF in memory with its current compression
    // is smaller than the threshold.
    static bool IsBlankPage(const imaging::TTiffGraphic& page, std::int64_t threshold);
    // Wider than four inches with exactly two valid form barcodes in the record.
    bool ShouldSplitPage(const imaging::Page& page) const;
    // Counts the page written and says how the form shows it.
    void ShowScannedPage(PageAcquiredResult& result);

    const PipelineSettings& settings() const { return settings_; }
    PipelineSettings& settings() { return settings_; }

private:
    // Barcodes of a black-and-white page into the state's record. A page with the
    // same pixels as the one read last gets that reading again without a new one.
    void readBarcodes(const imaging::Page& bw);
    int firstTurnAngle(bool formLengthOnly) const;
    // Reads the barcodes of the whole sheet, turned when a form barcode says
    // so; a black-and-white sheet is also cleaned up in place. Returns the
    // black-and-white copy the barcodes of a grey or colour sheet were read
    // from (made once, shared by its halves), empty for a black-and-white one.
    imaging::Page readSheet(imaging::Page& page);
    // `encoded`: the half as a one-page file when it was made already, else empty.
    void writePage(imaging::TTiffGraphic& half, const std::string& encoded) const;

    ScanState& s_;
    PageFiling& filing_;
    const control::FormLookup& lookup_;
    PipelineSettings settings_;
    imaging::Page lastRead_;  // the page of the last barcode reading and what it gave
    imaging::TQtxBarcodeinf lastInfo_;
};

}  // namespace dokarscan::workspace
