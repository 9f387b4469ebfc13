#pragma once

#include <cstdint>
#include <string>

#include "control/properties/ControlProperties.h"
#include "workspace/scan/ScanPipeline.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::platform::twain {
class TScanner;
}

namespace dokarscan::workspace {

class PageFiling;

// What the scan commands ask of the control's window and tree.
class ScanCommandsUi {
public:
    virtual ~ScanCommandsUi() = default;
    virtual void showMessage(const std::string& text) = 0;
    virtual void log(const std::string& text) = 0;  // one log line with the form's prefix
    virtual void setWorkPanelsEnabled(bool on) = 0;
    virtual bool infoLoaded() const = 0;
    virtual bool rootHasChild() const = 0;
    // Selects the root's first child (the case) and runs the tree click.
    virtual void selectFirstCase() = 0;
    // Selects and expands the root (not its children) and runs the tree click.
    virtual void selectRoot() = 0;
    virtual bool rootSelected() const = 0;
    virtual bool anyNodeSelected() const = 0;
    // The tree selection: a case is selected, the selected node is the case
    // node itself, the case number, its folder, the document folder, and the
    // page entries loaded for the node.
    virtual bool caseSelected() const = 0;
    virtual bool caseNodeIsSelected() const = 0;
    virtual std::string currentCaseNo() const = 0;
    virtual std::string currentCaseDir() const = 0;
    virtual std::string currentDocDir() const = 0;
    virtual int loadedPageCount() const = 0;
    // Clears the page viewers, the thumbnail strip and the loaded page list.
    virtual void clearViewers() = 0;
    // Rebuilds the whole tree from the case list.
    virtual void refreshCaseList() = 0;
    // After an add-pages scan: the case's nodes and captions rebuilt, its
    // check results cleared, the document selected and clicked.
    virtual void afterAddScan(const std::string& caseNo, const std::string& firstDocDir) = 0;
    // Applies what the pipeline made of one page, then lets pending events run.
    virtual void applyPageResult(const PageAcquiredResult& result) = 0;
    // A line of the window's status bar.
    virtual void showStatus(const std::string& text) = 0;
};

// The scan settings of the form that an acquisition sends to the source.
struct AcquireSettings {
    int scanDpi = control::kDefaultScanDpi;
    std::uint8_t pixelType = 0;  // 0 black and white, 2 grey, 5 colour
    bool showUI = true;          // the source's own dialog (check box CB1)
    bool duplex = false;
    bool imgSetUse = false;
    int bright = 0;
    int contrast = 0;
    control::ScanModeText mode;
};

// The scan commands of the form: a new-case scan, an add-pages scan, the tree
// menu's scan, the source choice and one acquisition through the scanner.
class ScanCommands {
public:
    ScanCommands(ScanCommandsUi& ui, platform::twain::TScanner& scanner, ScanState& state, PageFiling& filing,
                 ScanPipeline& pipeline);

    AcquireSettings& settings() { return settings_; }

    void NewScanBtnClick();
    void AddScanBtnClick();
    void PM103Click();
    void SelectScanBtnClick();
    void CB1Click(bool checked) { settings_.showUI = checked; }
    void StartTwainScan();

    // Whether the default source scans both sides; false (no message) when
    // there is no source manager or the source cannot be opened or asked.
    static bool DetectDuplexSupport(platform::twain::TScanner& scanner);

    // Pages written by the last acquisition (for the form's log and tests).
    int lastPagesWritten() const { return lastWritten_; }
    // Pages the last acquisition dropped as blank.
    int lastPagesDropped() const { return lastDropped_; }

private:
    ScanCommandsUi& ui_;
    platform::twain::TScanner& scanner_;
    ScanState& s_;
    PageFiling& filing_;
    ScanPipeline& pipeline_;
    AcquireSettings settings_;
    int lastWritten_ = 0;
    int lastDropped_ = 0;

    // The status bar says how many pages the last acquisition dropped as blank.
    void showBlankPages();
    // Sends the scan settings and opens the source; false (told, source
    // closed again) when the source cannot be opened or set up.
    bool openSource();
    // One batch from the open source, every page through the pipeline.
    void acquireBatch(imaging::TTiffGraphic& runPage);
};

}  // namespace dokarscan::workspace
