#pragma once

#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the case transfer sees of the form beyond the basics: the busy panel
// with a text and the page's close event.
class TransferPort : public virtual FormBasics {
public:
    virtual void showBusyText(bool on, const std::string& text) = 0;
    virtual void fireClosePage() = 0;

protected:
    ~TransferPort() = default;
};

}  // namespace dokarscan::form
