#include "form/BusyInputGuard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace dokarscan::form {

BusyInputGuard::BusyInputGuard(QWidget& window, std::function<void()> drain)
    : window_(&window), drain_(std::move(drain)) {}

BusyInputGuard::~BusyInputGuard() {
    if (held_ && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

void BusyInputGuard::hold() {
    if (held_ || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(this);
    held_ = true;
}

void BusyInputGuard::release() {
    if (!held_) return;
    // Input made while busy waits in the queues (the work lets only paint
    // events through); it is taken out here, while it is still discarded.
    if (drain_) drain_();
    QCoreApplication::instance()->removeEventFilter(this);
    held_ = false;
}

bool BusyInputGuard::isUserInput(const QEvent& e) {
    switch (e.type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            return true;
        default:
            return false;
    }
}

bool BusyInputGuard::aimsAtWindow(QObject* receiver) const {
    // A shortcut or an action is the object's own; its widget is a parent.
    QObject* o = receiver;
    while (o && !o->isWidgetType()) o = o->parent();
    auto* w = static_cast<QWidget*>(o);
    // isAncestorOf stays within one window: a dialog of the window is its own.
    return w && window_ && (w == window_ || window_->isAncestorOf(w));
}

bool BusyInputGuard::eventFilter(QObject* watched, QEvent* e) {
    if (isUserInput(*e) && aimsAtWindow(watched)) return true;
    return QObject::eventFilter(watched, e);
}

}  // namespace dokarscan::form
