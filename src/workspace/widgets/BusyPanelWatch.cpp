/*
 * Keeps a busy panel on screen while it is wanted, except while a modal top-level window other
 * than the panel's own is visible. show installs an application-wide event filter and hide removes
 * it, with wanted_ recording whether the filter is installed so the two stay paired. The filter
 * hides the panel when such a modal window shows and brings it back on a hide only once no other
 * modal window remains.
 */
#include "workspace/widgets/BusyPanelWatch.h"

#include <QApplication>
#include <QEvent>

namespace dokarscan::workspace {

// Parenting to the panel deletes the watch with it; panel_ is a QPointer, so it reads null if the
// panel goes first.
BusyPanelWatch::BusyPanelWatch(QWidget* panel) : QObject(panel), panel_(panel) {}

BusyPanelWatch::~BusyPanelWatch() {
    if (wanted_) qApp->removeEventFilter(this);
}

void BusyPanelWatch::show() {
    // Windows only need watching while the panel is wanted.
    if (!wanted_) qApp->installEventFilter(this);
    wanted_ = true;
    if (modalWindowOpen())
        panel_->hide();
    else
        reveal();
}

void BusyPanelWatch::hide() {
    if (wanted_) qApp->removeEventFilter(this);
    wanted_ = false;
    if (panel_) panel_->hide();
}

void BusyPanelWatch::reveal() {
    if (!panel_) return;
    panel_->show();
    panel_->raise();
}

bool BusyPanelWatch::modalWindowOpen(const QWidget* except) const {
    const QWidget* own = panel_ ? panel_->window() : nullptr;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w != own && w->isVisible() && w->isModal()) return true;
    return false;
}

bool BusyPanelWatch::eventFilter(QObject* watched, QEvent* e) {
    if (wanted_ && panel_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        auto* w = qobject_cast<QWidget*>(watched);
        // On Hide, the closing window is passed as the exception so that it never counts as still
        // open.
        if (w && w->isWindow() && w->isModal() && w != panel_->window()) {
            if (e->type() == QEvent::Show)
                panel_->hide();
            else if (!modalWindowOpen(w))
                reveal();
        }
    }
    // The base result is returned, so no event is ever consumed here.
    return QObject::eventFilter(watched, e);
}

}  // namespace dokarscan::workspace
