/*
 * Runs httplib's connection jobs on a fixed set of threads that take work from one queue under one
 * mutex. It also counts the jobs in flight, so waitIdle can tell when the queue is empty and no
 * worker is busy. enqueue wakes one worker; shutdown wakes them all and joins them.
 */
#include "ServingPool.h"

namespace dokarscan::fakeserver {

ServingPool::ServingPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ServingPool::~ServingPool() { shutdown(); }

void ServingPool::enqueue(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(fn));
    }
    jobReady_.notify_one();
}

void ServingPool::shutdown() {
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
    }
    jobReady_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void ServingPool::waitIdle(std::chrono::milliseconds settle) {
    std::unique_lock lock(mutex_);
    for (;;) {
        becameIdle_.wait(lock, [this] { return idle(); });
        lock.unlock();
        // The sleep happens unlocked so that a connection accepted just now can reach the queue;
        // if any job arrived meanwhile, the loop waits for idleness again.
        std::this_thread::sleep_for(settle);
        lock.lock();
        if (idle()) return;
    }
}

void ServingPool::work() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            jobReady_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
            // After shutdown, queued jobs still run; a worker exits only once the queue is empty.
            if (jobs_.empty()) return;
            fn = std::move(jobs_.front());
            jobs_.pop_front();
            // The job is counted before the lock is released, so idle() never sees an empty queue
            // while this job is still uncounted.
            ++active_;
        }
        fn();
        // Released before the job counts as done, so an idle pool holds nothing.
        fn = nullptr;
        {
            std::lock_guard lock(mutex_);
            --active_;
        }
        becameIdle_.notify_all();
    }
}

}  // namespace dokarscan::fakeserver
