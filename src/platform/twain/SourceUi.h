#pragma once

#include <string>

#include "platform/twain/SourceOption.h"

namespace dokarscan::platform::twain {

// What a source shows of itself on the application's screen: its own dialog
// before a batch and its progress indicator during one. The application's
// window hands it to the sources (TwainWindow::sourceUi); without one a source
// shows nothing.
class SourceUi {
public:
    virtual ~SourceUi() = default;
    // A batch is about to start: a stop asked earlier is forgotten.
    virtual void beginBatch() = 0;
    // The source's dialog over `options`; false when the operator cancelled or
    // closed it (the batch then ends without a page).
    virtual bool showDialog(const std::string& sourceName, SourceOptions& options) = 0;
    // The progress indicator: shown, the pages delivered so far, taken away.
    virtual void beginProgress(const std::string& sourceName) = 0;
    virtual void pagesDelivered(int count) = 0;
    virtual void endProgress() = 0;
    // Lets the screen run a moment; true once the operator asked to stop the
    // batch (Cancel, Escape, the window closed).
    virtual bool stopRequested() = 0;
};

}  // namespace dokarscan::platform::twain
