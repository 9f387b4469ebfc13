#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QThread>
#include <QTreeWidget>

#include "form/BusyInputGuard.h"
#include "form/FormPrint.h"
#include "form/FormScan.h"
#include "form/FormScanOptions.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "form/TLN_DOKARScanX.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"

#ifndef DOKARSCAN_FILE_VERSION
#define DOKARSCAN_FILE_VERSION ""
#endif

namespace dokarscan::form {

using control::ScanMode;
using control::StartupSequence;

int gTimingCreateWait();

namespace {
// Posted by the creation handler: the form activates itself once it runs.
const QEvent::Type kActivateOnClick = static_cast<QEvent::Type>(QEvent::User + 1);

class ActivateEventPost : public QEvent {
public:
    ActivateEventPost() : QEvent(kActivateOnClick) {}
};
}  // namespace

std::string TLN_DOKARScanX::GetFileVersionText() { return DOKARSCAN_FILE_VERSION; }

std::string TLN_DOKARScanX::GetLogPrefix() const { return StartupSequence::logPrefix(s_.curCaseNo); }

void TLN_DOKARScanX::ActiveFormCreate() {
    QCoreApplication::postEvent(this, new ActivateEventPost);
    viewers_->PrepareViewers();
    QThread::msleep(static_cast<unsigned long>(gTimingCreateWait()));
    Timer1->start();
}

void TLN_DOKARScanX::Timer1Timer() {
    Timer1->stop();
    // The start-up timer comes from the host's own loop.
    hostLoopLevel_ = QThread::currentThread()->loopLevel();
    StartupSequence startup(s_, *this, *services_);
    try {
        startup.run();
    } catch (const std::exception& e) {
        // As the host framework does with an exception of a handler: show it.
        prompts_->showMessage(e.what());
        // A start-up that ended this way is stopped like any other: the busy
        // panel and its wait cursor must not stay on the host for good.
        ShowBusy(false, true);
    }
    // The page may release the control while the start-up lets events run (a
    // message box, the busy panel); what it downloaded after that goes too.
    if (destroyed_) deleteDownloadedCase();
    ui_->Memo1->setPlainText(QString::fromStdString(s_.replyMemo));
}

void TLN_DOKARScanX::Timer2Timer() {
    const QString busy = QString::fromStdString(s_.busyText);
    if (ui_->Panel22->text() == busy + "......")
        ui_->Panel22->setText(busy);
    else
        ui_->Panel22->setText(ui_->Panel22->text() + ".");
    processEvents();
}

void TLN_DOKARScanX::placeBusyPanels() {
    const QSize area = viewers_->areaSize();
    for (QWidget* w : {static_cast<QWidget*>(ui_->Panel22), static_cast<QWidget*>(ui_->Panel8)})
        w->move(area.width() / 2 - w->width() / 2, area.height() / 2 - w->height() / 2);
    // The diagnostics memos lie along the bottom of the viewer area.
    int bottom = area.height();
    for (QWidget* m : {static_cast<QWidget*>(ui_->Display1), static_cast<QWidget*>(ui_->Memo1)}) {
        if (!m->isVisible()) continue;
        const int h = 90;
        m->setGeometry(0, bottom - h, area.width(), h);
        bottom -= h;
    }
}

void TLN_DOKARScanX::ShowBusy(bool on, bool withText) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (withText) {
            ui_->Panel22->setText(QString::fromStdString(s_.busyText));
            placeBusyPanels();
            // The panel stays on over whatever the command opens (its dialogs,
            // the printer's) and is painted now: the work that follows may not
            // let it paint.
            ui_->Panel22->show();
            ui_->Panel22->raise();
            ui_->Panel22->repaint();
            Timer2->start();
        } else {
            placeBusyPanels();
            ui_->Panel8->show();
            ui_->Panel8->raise();
        }
        // Disabled before the panel paints, and no user input is taken meanwhile:
        // a queued second click must not start a command inside this one.
        // Disabling a panel takes the keyboard from the control in it (the
        // tree, whose arrow keys would then go nowhere): it gets it back after.
        QWidget* focus = QApplication::focusWidget();
        if (!focusBeforeBusy_ && focus && (ui_->Panel1->isAncestorOf(focus) || ui_->Panel2->isAncestorOf(focus)))
            focusBeforeBusy_ = focus;
        ui_->Panel1->setEnabled(false);
        ui_->Panel2->setEnabled(false);
        busyInput_->hold();
        processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        ui_->Panel22->hide();
        ui_->Panel8->hide();
        Timer2->stop();
        // Clicks made meanwhile (on the greyed buttons) go, not run now.
        busyInput_->release();
        ui_->Panel1->setEnabled(true);
        ui_->Panel2->setEnabled(true);
        if (QWidget* focus = focusBeforeBusy_.data();
            focus && focus->isVisible() && focus->isEnabled() && !QApplication::focusWidget())
            focus->setFocus(Qt::OtherFocusReason);
        focusBeforeBusy_ = nullptr;
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

void TLN_DOKARScanX::layoutToolbarForMode(ScanMode mode) {
    auto& u = *ui_;
    scan().layoutForMode(mode);
    scanOptions_->layoutForMode(mode);
    viewers_->layoutForMode(mode);
    if (mode == ScanMode::SampleScan) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{u.PJLinkedMenuSpeedButton2, u.CheckCaseBtn, u.Panel18, u.TransBtn})
            w->setVisible(false);
        for (QWidget* w : std::initializer_list<QWidget*>{u.Panel1, u.Panel6}) w->setVisible(true);
    } else if (mode == ScanMode::Fscan) {
        u.Panel1->setVisible(true);
    } else {
        for (QWidget* w :
             std::initializer_list<QWidget*>{u.Panel18, u.Panel1, u.Panel6, u.Panel23, u.AttFileGB, u.Splitter2})
            w->setVisible(true);
    }
}

void TLN_DOKARScanX::layoutOneViewer() {
    viewers_->LayoutViewers(1, 1, 1);
    processEvents();
}

QLabel* TLN_DOKARScanX::statusLabel(int index) const {
    QLabel* const panels[] = {ui_->StatusBar1_0, ui_->StatusBar1_1, ui_->StatusBar1_2, ui_->StatusBar1_3,
                              ui_->StatusBar1_4};
    return index >= 0 && index < 5 ? panels[index] : nullptr;
}

void TLN_DOKARScanX::setStatusPanel(int index, const std::string& text) {
    if (auto* l = statusLabel(index)) l->setText(QString::fromStdString(text));
}

std::string TLN_DOKARScanX::statusPanel(int index) const {
    auto* l = statusLabel(index);
    return l ? l->text().toStdString() : std::string();
}

void TLN_DOKARScanX::showPrintLabel() { print().showLabel(); }

void TLN_DOKARScanX::applyScanDefaultsAndResetViewers() {
    ApplyScanDefaults();
    viewers_->ResetViewerStates();
}

void TLN_DOKARScanX::ApplyScanDefaults() { scanOptions_->ApplyScanDefaults(); }

void TLN_DOKARScanX::disableWorkPanels() {
    ui_->Panel1->setEnabled(false);
    ui_->Panel2->setEnabled(false);
}

void TLN_DOKARScanX::setDuplexCheck(bool on) { scan().setDuplexCheck(on); }

void TLN_DOKARScanX::showScanHint(const std::string& caption) {
    ui_->DenialTimeLb->setText(QString::fromStdString(caption));
    ui_->DenialTimeLb->setVisible(true);
}

void TLN_DOKARScanX::rebuildTree() { RefreshCaseList(); }

void TLN_DOKARScanX::selectFirstCase() { tree().selectFirstCase(); }

void TLN_DOKARScanX::appendTransferLog(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) ui_->Display1->appendPlainText(QString::fromStdString(line));
}

}  // namespace dokarscan::form
