#pragma once

#include <string>
#include <vector>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the document tree sees of the form beyond the basics: the marks of
// the strip, the viewers' layout and the add-credit choice.
class TreePort : public virtual FormBasics {
public:
    virtual std::vector<std::string> markedPageFiles() = 0;
    virtual void singleViewerFitWidth() = 0;
    virtual void ResetAddCreditChoice() = 0;
    virtual std::string GetLogPrefix() const = 0;

protected:
    ~TreePort() = default;
};

}  // namespace dokarscan::form
