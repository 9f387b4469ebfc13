#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>

#include "platform/twain/HostEventLoop.h"

namespace dokarscan::platform::twain {

// The scanner's loop on the Qt event loop of the user-interface thread: a
// nested QEventLoop keeps timers, painting and input running while a batch is
// scanned, and posted calls arrive as queued calls on that thread.
class QtHostEventLoop : public HostEventLoop {
public:
    QtHostEventLoop();
    ~QtHostEventLoop() override;

    void exec() override;
    void quit() override;
    void post(std::function<void()> call) override;
    void processPending() override;

private:
    QObject* receiver_;
    QPointer<QEventLoop> running_;
    bool quitAsked_ = false;
};

}  // namespace dokarscan::platform::twain
