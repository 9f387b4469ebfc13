#pragma once

#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the case transfer sees of the form beyond the basics: the add-credit
// choice reset and set, the check-help button, the busy panel with a text and
// the page's close event.
class TransferPort : public virtual FormBasics {
public:
    virtual void ResetAddCreditChoice() = 0;
    virtual void showBusyText(bool on, const std::string& text) = 0;
    virtual void fireClosePage() = 0;
    // The check-help button and the add-credit choice, owned by their helpers.
    virtual void setCaseHelpVisible(bool visible) = 0;
    virtual void showAddCreditChoice(int item) = 0;

protected:
    ~TransferPort() = default;
};

}  // namespace dokarscan::form
