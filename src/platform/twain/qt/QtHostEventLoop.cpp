/*
 * Runs the scanner's waits on a nested Qt event loop: exec blocks in a QEventLoop until quit ends
 * it, post queues a call onto receiver_'s thread, and processPending handles waiting events.
 */
#include "platform/twain/qt/QtHostEventLoop.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace dokarscan::platform::twain {

QtHostEventLoop::QtHostEventLoop() : receiver_(new QObject) {}

QtHostEventLoop::~QtHostEventLoop() { delete receiver_; }

void QtHostEventLoop::exec() {
    // A quit asked while no loop runs makes the next exec return at once, and only that one.
    if (quitAsked_) {
        quitAsked_ = false;
        return;
    }
    QEventLoop loop;
    running_ = &loop;
    loop.exec();
    running_ = nullptr;
    quitAsked_ = false;
}

void QtHostEventLoop::quit() {
    if (running_)
        running_->exit(0);
    else
        quitAsked_ = true;
}

void QtHostEventLoop::post(std::function<void()> call) {
    QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
}

void QtHostEventLoop::processPending() { QCoreApplication::processEvents(); }

}  // namespace dokarscan::platform::twain
