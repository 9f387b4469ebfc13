#pragma once

#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include "platform/twain/SourceUi.h"
#include "platform/twain/qt/SourceProgress.h"

namespace dokarscan::platform::twain {

// The sources' dialog and progress indicator as Qt dialogs above `parent`.
// While the indicator shows, Escape stops the batch in whichever window of the
// application the operator is (a modal message box keeps its own Escape).
class QtSourceUi : public SourceUi {
public:
    explicit QtSourceUi(QWidget* parent) : parent_(parent) {}
    ~QtSourceUi() override;

    void beginBatch() override { stop_ = false; }
    bool showDialog(const std::string& sourceName, SourceOptions& options) override;
    void beginProgress(const std::string& sourceName) override;
    void pagesDelivered(int count) override;
    void endProgress() override;
    bool stopRequested() override;

    // Ends the running batch after the pages already delivered, as Cancel
    // does (the window closed, the control released).
    void requestStop() { stop_ = true; }
    // The indicator while a batch runs; nullptr otherwise.
    SourceProgress* progress() const { return progress_; }

private:
    QPointer<QWidget> parent_;
    QPointer<SourceProgress> progress_;
    QPointer<QShortcut> escape_;
    bool stop_ = false;
};

}  // namespace dokarscan::platform::twain
