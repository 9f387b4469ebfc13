/*
 * Shows a source's dialog and progress indicator and collects stop requests: beginBatch clears
 * stop_; rejecting the indicator, Escape or requestStop sets it; stopRequested reads it after
 * handling pending events.
 */
#include "platform/twain/qt/QtSourceUi.h"

#include <QCoreApplication>

#include "platform/twain/qt/SourceDialog.h"

namespace dokarscan::platform::twain {

QtSourceUi::~QtSourceUi() {
    delete escape_.data();
    delete progress_.data();
}

bool QtSourceUi::showDialog(const std::string& sourceName, SourceOptions& options) {
    SourceDialog dialog(parent_, sourceName, options);
    // A stop asked while the dialog was open turns even an accepted dialog into no scan, and
    // options stay unchanged.
    if (dialog.exec() != QDialog::Accepted || stop_) return false;
    dialog.write(options);
    return true;
}

void QtSourceUi::beginProgress(const std::string& sourceName) {
    // Any earlier indicator and shortcut are replaced, so only one of each exists.
    delete progress_.data();
    progress_ = new SourceProgress(parent_, sourceName);
    QObject::connect(progress_.data(), &QDialog::rejected, progress_.data(), [this] { stop_ = true; });
    delete escape_.data();
    if (parent_) {
        escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), parent_);
        escape_->setContext(Qt::ApplicationShortcut);
        QObject::connect(escape_.data(), &QShortcut::activated, escape_.data(), [this] { stop_ = true; });
    }
    progress_->show();
    progress_->raise();
    progress_->activateWindow();
}

void QtSourceUi::pagesDelivered(int count) {
    if (progress_) progress_->setDelivered(count);
}

void QtSourceUi::endProgress() {
    delete escape_.data();
    if (!progress_) return;
    progress_->hide();
    progress_->deleteLater();
    progress_ = nullptr;
}

bool QtSourceUi::stopRequested() {
    // Handling pending events first lets a Cancel click or an Escape press reach stop_ before it
    // is read.
    QCoreApplication::processEvents();
    return stop_;
}

}  // namespace dokarscan::platform::twain
