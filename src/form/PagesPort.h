#pragma once

#include <filesystem>

#include "form/FormBasics.h"

namespace dokarscan::form {

// What the thumbnail strip and the page commands see of the form beyond the
// basics: a page shown in the first viewer, smoothed as the window's box says.
class PagesPort : public virtual FormBasics {
public:
    // ISB1 shows page 1 of `file` fitted to the page (smoothed when the box
    // is ticked; a page it cannot show is told) and becomes the current viewer.
    virtual void showPage(const std::filesystem::path& file) = 0;

protected:
    ~PagesPort() = default;
};

}  // namespace dokarscan::form
