#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include "form/FormScan.h"
#include "form/TLN_DOKARScanX.h"

namespace dokarscan::form {

namespace {

int currentLoopLevel() { return QThread::currentThread()->loopLevel(); }

// How often a released form looks whether its handlers have ended.
constexpr int kReleaseRetryMs = 50;

}  // namespace

void TLN_DOKARScanX::processEvents(QEventLoop::ProcessEventsFlags flags) {
    ++pumping_;
    QCoreApplication::processEvents(flags);
    --pumping_;
}

bool TLN_DOKARScanX::outsideOwnHandlers() const {
    // A dialog or a scan of the form runs an event loop above the host's; the
    // form's own event processing is counted.
    return pumping_ == 0 && (hostLoopLevel_ < 0 || currentLoopLevel() <= hostLoopLevel_);
}

void TLN_DOKARScanX::closeOpenDialogs() {
    for (QDialog* d : findChildren<QDialog*>())
        if (d->isVisible()) d->reject();
}

void TLN_DOKARScanX::release() {
    if (released_) return;
    released_ = true;
    // A running batch ends after the pages already delivered.
    if (scan_) scan_->stopBatch();
    DestroyEvent();
    FEventSink = nullptr;
    hide();
    setParent(nullptr);
    closeOpenDialogs();
    // The release may come from inside one of the form's own handlers (the
    // host's timer firing in a message box of the start-up, for one). Deleting
    // the form there would pull it from under that handler: the deletion waits
    // until control is back in the host's loop, outside every handler.
    if (outsideOwnHandlers()) {
        deleteLater();
        return;
    }
    auto* retry = new QTimer(this);
    retry->setInterval(kReleaseRetryMs);
    connect(retry, &QTimer::timeout, this, [this, retry] {
        closeOpenDialogs();  // a handler may have opened another one meanwhile
        if (!outsideOwnHandlers()) return;
        retry->stop();
        deleteLater();
    });
    retry->start();
    // A host that ends its loop meanwhile deletes what is posted for deletion.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { deleteLater(); });
}

}  // namespace dokarscan::form
