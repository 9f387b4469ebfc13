#pragma once

#include <string>

namespace dokarscan::workspace {

struct ScanState;

// What the template scan asks of the control's window.
class TemplateScanUi {
public:
    virtual ~TemplateScanUi() = default;
    // Empties the page viewers and lays out one viewer.
    virtual void prepareViewers() = 0;
    // Shows the busy panel with the text, or hides it (which enables the work panels).
    virtual void setBusy(bool on, const std::string& text) = 0;
    virtual void setWorkPanelsEnabled(bool on) = 0;
    // Runs one acquisition with the prepared scan state; the number of pages filed.
    virtual int acquire(ScanState& state) = 0;
};

}  // namespace dokarscan::workspace
