#pragma once

#include "form/FormBasics.h"

namespace dokarscan::workspace {
struct ScanState;
}

namespace dokarscan::form {

// What the scanner settings and the template scan see of the form beyond the
// basics: the scan's run state and commands, and the work panels.
class ScanOptionsPort : public virtual FormBasics {
public:
    virtual workspace::ScanState& scanRunState() = 0;
    virtual void setWorkPanelsEnabled(bool on) = 0;
    virtual void StartTwainScan() = 0;
    virtual void setDuplexCheck(bool on) = 0;

protected:
    ~ScanOptionsPort() = default;
};

}  // namespace dokarscan::form
