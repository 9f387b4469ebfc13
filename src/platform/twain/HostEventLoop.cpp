/*
 * Runs posted calls one at a time, on whichever thread calls exec, from a queue guarded by one
 * mutex. When the queue is empty, exec waits on a condition variable that post and quit signal.
 */
#include "platform/twain/HostEventLoop.h"

namespace dokarscan::platform::twain {

bool QueuedEventLoop::runOne(std::unique_lock<std::mutex>& lock) {
    if (calls_.empty()) return false;
    auto call = std::move(calls_.front());
    calls_.pop_front();
    // The lock is released while the call runs, so the call can post or quit without deadlocking
    // on the mutex.
    lock.unlock();
    call();
    lock.lock();
    return true;
}

void QueuedEventLoop::exec() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!runOne(lock)) wake_.wait(lock, [this] { return quit_ || !calls_.empty(); });
    }
    // Clearing the flag lets a later exec run again. A quit asked before exec makes exec return at
    // once.
    quit_ = false;
}

void QueuedEventLoop::quit() {
    std::lock_guard lock(mutex_);
    quit_ = true;
    wake_.notify_all();
}

void QueuedEventLoop::post(std::function<void()> call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    wake_.notify_all();
}

void QueuedEventLoop::processPending() {
    std::unique_lock lock(mutex_);
    // Only calls queued at entry are run. Calls posted while these run wait for a later run.
    std::size_t n = calls_.size();
    while (n-- > 0 && runOne(lock)) {
    }
}

}  // namespace dokarscan::platform::twain
