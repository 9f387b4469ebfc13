#pragma once

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the scanner settings and the template scan see of the form beyond the
// basics: the work panels.
class ScanOptionsPort : public virtual FormBasics {
public:
    virtual void setWorkPanelsEnabled(bool on) = 0;

protected:
    ~ScanOptionsPort() = default;
};

}  // namespace dokarscan::form
