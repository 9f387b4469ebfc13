#pragma once

#include <filesystem>
#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the scan commands see of the form beyond the basics: the work panels,
// the add-credit choice and the viewer a scanned page shows in.
class ScanPort : public virtual FormBasics {
public:
    // The host let the control go: prompts go to the log instead.
    virtual bool released() const = 0;
    virtual void ResetAddCreditChoice() = 0;
    // The work panels on or off; once on, the keys go to the tree.
    virtual void setWorkPanelsEnabled(bool on) = 0;
    virtual void showScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) = 0;

protected:
    ~ScanPort() = default;
};

}  // namespace dokarscan::form
