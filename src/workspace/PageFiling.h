#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/properties/ControlProperties.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::control {
class CaseStore;
class DocOperations;
class FormLookup;
class WarehouseScope;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// The settings filing reads besides the scan state.
struct FilingSettings {
    int caseNoLen = control::kDefaultCaseNoLength;
    int formIdLen = control::kDefaultFormIdLength;
    std::string imageExt = ".tif";
    control::ScanModeText mode;
    std::string modeName;
    std::string attachDir = "S_Attach";
    std::vector<std::string> noSaveFormIds;  // NO_SAVE_FORM_ID
};

// Chooses the case, document folder and file name of every scanned page (or
// half sheet) from its barcodes and the scan state, records the page in the
// case store and leaves the path to write in ScanState::targetPath: the page's
// pending name (control::PageCommit). The list line of the page is added only
// once its file is written, and the file takes its name with it (commitPage).
class PageFiling {
public:
    PageFiling(ScanState& state, control::CaseStore& store, const control::FormLookup& lookup,
               control::DocOperations& ops, const control::WarehouseScope& scope, FilingSettings settings);

    // Files the page of state.barcodeInfo; actions for the form are appended.
    void PrepareScannedPageTarget(std::vector<ScanAction>& actions);
    // Records the page just written to state.targetPath in its document list
    // and gives it its name; state.targetPath then names the filed page.
    void commitPage();

    // The first barcode of form-identifier length whose document is in scope
    // and whose form is in the form table; empty when none.
    std::string GetFormIDBarcode() const;
    // The first barcode of case-number length that may name a folder; empty when none.
    std::string GetCaseNoBarcode() const;
    // Any barcode equals an entry of NO_SAVE_FORM_ID.
    bool HasNoSaveFormBarcode() const;

    const FilingSettings& settings() const { return settings_; }
    FilingSettings& settings() { return settings_; }

private:
    void fileNewCase(std::vector<ScanAction>& actions);
    void fileAddPages(std::vector<ScanAction>& actions);
    void fileTemplate(std::vector<ScanAction>& actions);
    // A new copy folder of a divided document, or the found one.
    std::string dividedDocDir(const std::string& found, const std::string& docNo, const std::string& formId);
    void enterDocFolder(const std::string& docDir, bool listIt);
    // Sets state.pageFile to a name that is no listed page of the document;
    // false (with the refusal for the operator) when there is none.
    bool choosePageFile(const std::string& formId, std::vector<ScanAction>& actions);

    ScanState& s_;
    control::CaseStore& store_;
    const control::FormLookup& lookup_;
    control::DocOperations& ops_;
    const control::WarehouseScope& scope_;
    FilingSettings settings_;
};

}  // namespace dokarscan::workspace
