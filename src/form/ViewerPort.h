#pragma once

#include <filesystem>

#include "imaging/viewer/TZoomMode.h"

namespace dokarscan::form {

// What the other helpers ask of the page viewers (FormViewers implements it):
// the first viewer made current, zoomed, turned, smoothed or showing a
// scanned page; the current viewer zoomed or read again; the layout narrowed
// to one viewer and back.
class ViewerPort {
public:
    // ISB1 becomes the current viewer, as if clicked.
    virtual void MakeFirstCurrent() = 0;
    // The current viewer zoomed as its menu says (its scroll and zoom kept).
    virtual void ZoomCurrent(imaging::TZoomMode mode) = 0;
    // ISB1 zoomed (`percent` for zmPercent).
    virtual void ZoomFirst(imaging::TZoomMode mode, int percent) = 0;
    // ISB1's page turned by the angle (clockwise) and written back; false
    // (with a message) when it shows none or was not written.
    virtual bool TurnFirstPage(int angle) = 0;
    // The current viewer reads its page file again.
    virtual void ReloadCurrent() = 0;
    virtual bool CurrentShowsPage() const = 0;
    // Shows page 1 of a scanned file in ISB1, whole page in view (the viewers
    // are cleared first when it already shows one).
    virtual void ShowScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) = 0;
    // The page in ISB1 smoothed (nothing when it shows none).
    virtual void SmoothFirstPage() = 0;
    // Layout 0 with ISB1 at fit width, until RestoreLayout.
    virtual void SingleViewerFitWidth() = 0;
    // The layout and ISB1's zoom as they were before SingleViewerFitWidth.
    virtual void RestoreLayout() = 0;

protected:
    ~ViewerPort() = default;
};

}  // namespace dokarscan::form
