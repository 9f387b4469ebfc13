#pragma once

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the scan commands and the scanner settings see of the form beyond the
// basics: whether the host let it go and the work panels.
class ScanPort : public virtual FormBasics {
public:
    // The host let the control go: prompts go to the log instead.
    virtual bool released() const = 0;
    // The work panels on or off; once on, the keys go to the tree.
    virtual void setWorkPanelsEnabled(bool on) = 0;

protected:
    ~ScanPort() = default;
};

}  // namespace dokarscan::form
