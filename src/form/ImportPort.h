#pragma once

#include <string>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the file import and the attachments see of the form beyond the basics.
class ImportPort : public virtual FormBasics {
public:
    // The busy panel's text, shown at once.
    virtual void setBusyPanelText(const std::string& text) = 0;

protected:
    ~ImportPort() = default;
};

}  // namespace dokarscan::form
