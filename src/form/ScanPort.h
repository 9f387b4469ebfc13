#pragma once

#include <filesystem>
#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the scan commands see of the form beyond the basics: the tree they
// select in and rebuild, and the viewer a scanned page shows in.
class ScanPort : public virtual FormBasics {
public:
    // The host let the control go: prompts go to the log instead.
    virtual bool released() const = 0;
    virtual void RefreshCaseList() = 0;
    virtual void ResetAddCreditChoice() = 0;
    // The work panels on or off; once on, the keys go to the tree.
    virtual void setWorkPanelsEnabled(bool on) = 0;
    virtual void selectFirstCase() = 0;
    virtual void selectRoot() = 0;
    // The selected case's new pages are in the tree; its first document filed is shown.
    virtual void afterAddScan(const std::string& caseNo, const std::string& firstDocDir) = 0;
    virtual void showScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) = 0;

protected:
    ~ScanPort() = default;
};

}  // namespace dokarscan::form
