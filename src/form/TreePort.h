#pragma once

#include <string>
#include <vector>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the document tree sees of the form beyond the basics: the marks of
// the strip, the viewers' layout, the check-help button and the commands of
// its menu that other helpers carry out.
class TreePort : public virtual FormBasics {
public:
    virtual std::vector<std::string> markedPageFiles() = 0;
    virtual void singleViewerFitWidth() = 0;
    virtual void restoreViewerLayout() = 0;
    virtual void setCaseHelpVisible(bool visible) = 0;
    // The menu's scan and import items.
    virtual void PM103Click() = 0;
    virtual void PM104Click() = 0;
    virtual std::string GetLogPrefix() const = 0;

protected:
    ~TreePort() = default;
};

}  // namespace dokarscan::form
