/*
 * Runs the scan buttons and tree menu command. Each one checks readiness, resets the shared
 * ScanState for a new case or for added pages, and disables the work panels. It then runs one
 * TWAIN batch through StartTwainScan, re-enables the panels and reports blank pages. Each page
 * arrives through the Acquire callback, which reads its bitmap, hands it to the pipeline for
 * filing and to the UI, and adds to the batch counts lastWritten_ and lastDropped_. A source that
 * was opened is always closed at the end.
 */
#include "workspace/scan/ScanCommands.h"

#include "imaging/PackedDib.h"
#include "imaging/TTiffGraphic.h"
#include "platform/twain/GlobalMemory.h"
#include "platform/twain/TScanner.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/scan/PageFiling.h"

namespace dokarscan::workspace {

using support::FormatMsg;
using support::GetMsg;
namespace twain = platform::twain;

ScanCommands::ScanCommands(ScanCommandsUi& ui, twain::TScanner& scanner, ScanState& state, PageFiling& filing,
                           ScanPipeline& pipeline)
    : ui_(ui), scanner_(scanner), s_(state), filing_(filing), pipeline_(pipeline) {}

void ScanCommands::NewScanBtnClick() {
    // Nothing in the state is changed before the downloaded information is ready.
    if (!ui_.infoLoaded()) {
        ui_.showMessage(GetMsg("資訊尚未下載完成,請稍候或重新進入"));
        return;
    }
    ui_.log("掃瞄開始");
    using control::ScanMode;
    // In these modes a new scan becomes an added-page scan on the first case; with no case in the
    // tree nothing happens.
    if (settings_.mode.isOneOf({ScanMode::Rscan, ScanMode::Escan, ScanMode::Dscan})) {
        if (!ui_.rootHasChild()) return;
        ui_.selectFirstCase();
        AddScanBtnClick();
        return;
    }
    ui_.selectRoot();
    ui_.setWorkPanelsEnabled(false);
    s_.kind = ScanKind::NewCase;
    // A page count of 0 makes the filing replace an existing local copy of the case and list the
    // case with its first page.
    s_.pageCount = 0;
    s_.docPath.clear();
    s_.caseNo.clear();
    s_.guideFormId.clear();
    s_.dividerFormId.clear();
    ui_.clearViewers();
    StartTwainScan();
    ui_.log("掃瞄結束");
    ui_.setWorkPanelsEnabled(true);
    ui_.refreshCaseList();
    // Repeats the blank-page status after the refresh, using the last batch's count.
    showBlankPages();
}

void ScanCommands::AddScanBtnClick() {
    if (!ui_.infoLoaded()) {
        ui_.showMessage(GetMsg("資訊尚未下載完成,請稍候或重新進入"));
        return;
    }
    if (!ui_.caseSelected()) {
        ui_.showMessage(GetMsg("請先選擇案件"));
        return;
    }
    ui_.setWorkPanelsEnabled(false);
    s_.kind = ScanKind::AddPages;
    // Counting goes on from the pages already loaded, so filing does not treat the first new page
    // as the case's first.
    s_.pageCount = ui_.loadedPageCount();
    s_.docPath = ui_.currentCaseDir();
    s_.caseNo = ui_.currentCaseNo();
    s_.docDir = ui_.currentDocDir();
    s_.caseNodeSelected = ui_.caseNodeIsSelected();
    s_.guideFormId.clear();
    s_.dividerFormId.clear();
    // Cleared so that filing records the first document folder it enters; afterAddScan receives
    // that folder.
    s_.firstDocDir.clear();
    StartTwainScan();
    ui_.setWorkPanelsEnabled(true);
    ui_.afterAddScan(s_.caseNo, s_.firstDocDir);
    showBlankPages();
}

void ScanCommands::PM103Click() {
    // With no node selected nothing happens; the root starts a new case, and any other node adds
    // pages.
    if (!ui_.anyNodeSelected()) return;
    if (ui_.rootSelected()) {
        ui_.log("Tree NewScanBtnClick");
        NewScanBtnClick();
    } else {
        ui_.log("Tree AddScanBtnclick");
        AddScanBtnClick();
    }
}

void ScanCommands::SelectScanBtnClick() {
    ui_.setWorkPanelsEnabled(false);
    try {
        // A failed source selection is reported and logged, and the panels are enabled again
        // either way.
        scanner_.SelectSource();
    } catch (const std::exception& e) {
        ui_.showMessage(GetMsg("TWAIN 掃瞄驅動尚未安裝"));
        ui_.log(std::string("source selection failed: ") + e.what());
    }
    ui_.setWorkPanelsEnabled(true);
}

void ScanCommands::showBlankPages() {
    if (lastDropped_ > 0) ui_.showStatus(FormatMsg(GetMsg("本批有%d頁為空白頁,未存檔"), {lastDropped_}));
}

void ScanCommands::StartTwainScan() {
    // Reset before the checks, so a refused start reports no blank pages from an earlier batch.
    lastWritten_ = 0;
    lastDropped_ = 0;
    if (scanner_.IsAcquiring()) {
        ui_.showMessage(GetMsg("掃瞄進行中,請稍候"));
        return;
    }
    if (!scanner_.IsAvailable()) {
        ui_.showMessage(GetMsg("TWAIN 掃瞄驅動尚未安裝"));
        return;
    }
    // Its address goes to Acquire, and the callback casts its context back to a TTiffGraphic for
    // the pipeline.
    imaging::TTiffGraphic runPage;
    // On failure openSource has already reported the error and tried to close the source.
    if (!openSource()) return;
    acquireBatch(runPage);
    try {
        // A closing error is only logged, so the blank-page report still follows.
        scanner_.CloseSource();
    } catch (const std::exception& e) {
        ui_.log(e.what());
    }
    // A batch whose pages the blank rule dropped says so: the operator sees
    // why fewer pages were filed than scanned.
    if (lastDropped_ > 0) {
        ui_.log(FormatMsg(GetMsg("本批有%d頁為空白頁,未存檔"), {lastDropped_}));
        showBlankPages();
    }
}

bool ScanCommands::openSource() {
    // Resolution, pixel type and UI are set before opening; duplex and image settings are set
    // after it, inside the try.
    scanner_.SetXResolution(static_cast<std::int16_t>(settings_.scanDpi));
    scanner_.SetYResolution(static_cast<std::int16_t>(settings_.scanDpi));
    scanner_.SetImageType(settings_.pixelType);
    scanner_.SetShowUI(settings_.showUI);
    try {
        scanner_.OpenSource();
        scanner_.SetDuplexEnabled(settings_.duplex);
        // A sample scan is single-sided whatever the duplex setting says.
        if (settings_.mode == control::ScanMode::SampleScan) scanner_.SetDuplexEnabled(false);
        if (settings_.imgSetUse) {
            scanner_.SetBrightness(static_cast<std::int16_t>(settings_.bright));
            scanner_.SetContrast(static_cast<std::int16_t>(settings_.contrast));
        }
    } catch (const std::exception& e) {
        ui_.showMessage(GetMsg("掃瞄器發生錯誤!!"));
        ui_.log(std::string("scanner set-up failed: ") + e.what());
        try {
            // The close is attempted so the source is not left open; its own error is ignored.
            scanner_.CloseSource();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

void ScanCommands::acquireBatch(imaging::TTiffGraphic& runPage) {
    // A failure inside the batch ends it; the pages written stay, and the
    // operator is told.
    try {
        scanner_.Acquire(&runPage, [this](twain::TW_HANDLE bitmap, int xDpi, int yDpi, void* context) {
            // The bitmap handle is locked to read the packed DIB of its stated size.
            const auto* bytes = static_cast<const std::uint8_t*>(twain::GlobalLock(bitmap));
            imaging::Page image = imaging::ReadPackedDib(bytes, twain::GlobalSize(bitmap));
            PageAcquiredResult r =
                pipeline_.ScannerPageAcquired(*static_cast<imaging::TTiffGraphic*>(context), image, xDpi, yDpi);
            // written holds the pages filed and dropped the blank ones, summed over the batch.
            lastWritten_ += static_cast<int>(r.written.size());
            lastDropped_ += r.dropped;
            ui_.applyPageResult(r);
        });
    } catch (const std::exception& e) {
        ui_.log(std::string("scan failed: ") + e.what());
        ui_.showMessage(GetMsg("掃瞄過程發生錯誤:") + e.what());
    }
}

// Opens the source only to read its duplex capability; any error counts as no duplex, and closing
// is always tried.
bool ScanCommands::DetectDuplexSupport(twain::TScanner& scanner) {
    if (!scanner.IsAvailable()) return false;
    bool duplex = false;
    try {
        scanner.OpenSource();
        // Any value above zero counts as duplex support.
        duplex = scanner.GetDuplex() > 0;
    } catch (const std::exception&) {
        duplex = false;
    }
    try {
        scanner.CloseSource();
    } catch (const std::exception&) {
    }
    return duplex;
}

}  // namespace dokarscan::workspace
