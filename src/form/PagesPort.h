#pragma once

#include <filesystem>

#include "form/FormBasics.h"
#include "imaging/viewer/TZoomMode.h"

namespace dokarscan::form {

// What the thumbnail strip and the page commands see of the form: the
// viewers they show pages in (through the viewers' own helper).
class PagesPort : public virtual FormBasics {
public:
    // ISB1 shows page 1 of `file` fitted to the page (smoothed when the box
    // is ticked; a page it cannot show is told) and becomes the current viewer.
    virtual void showPage(const std::filesystem::path& file) = 0;
    // ISB1 becomes the current viewer, as if clicked.
    virtual void makeFirstViewerCurrent() = 0;
    // The current viewer zoomed as its menu says (its scroll and zoom kept).
    virtual void zoomCurrentViewer(imaging::TZoomMode mode) = 0;
    // ISB1 zoomed (`percent` for zmPercent).
    virtual void zoomFirstViewer(imaging::TZoomMode mode, int percent) = 0;
    // ISB1's page turned by the angle (clockwise) and written back; false
    // (with a message) when it shows none or was not written.
    virtual bool turnFirstPage(int angle) = 0;
    // The current viewer reads its page file again.
    virtual void reloadCurrentViewer() = 0;
    virtual bool currentViewerShowsPage() = 0;

protected:
    ~PagesPort() = default;
};

}  // namespace dokarscan::form
