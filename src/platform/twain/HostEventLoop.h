#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace dokarscan::platform::twain {

// The host's event loop as the scanner uses it: a nested run on the
// user-interface thread that keeps handling the host's own events (timers,
// painting) and runs the calls posted to it, until quit.
class HostEventLoop {
public:
    virtual ~HostEventLoop() = default;
    // Runs until quit() (returns at once when quit was asked before).
    virtual void exec() = 0;
    virtual void quit() = 0;
    // Queues a call for the loop's thread; safe from any thread.
    virtual void post(std::function<void()> call) = 0;
    // Lets pending events run now (the filing step lets the tree repaint).
    virtual void processPending() = 0;
};

// A loop of its own for hosts without a toolkit loop (tests, tools): it runs
// only the posted calls.
class QueuedEventLoop : public HostEventLoop {
public:
    void exec() override;
    void quit() override;
    void post(std::function<void()> call) override;
    void processPending() override;

private:
    bool runOne(std::unique_lock<std::mutex>& lock);
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> calls_;
    bool quit_ = false;
};

}  // namespace dokarscan::platform::twain
