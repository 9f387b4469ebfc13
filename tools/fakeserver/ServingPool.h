#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dokarscan::fakeserver {

// The server's worker threads, as httplib's own pool, that can also tell when
// no connection is being served.
class ServingPool : public httplib::TaskQueue {
public:
    explicit ServingPool(std::size_t threads);
    ~ServingPool() override;
    ServingPool(const ServingPool&) = delete;
    ServingPool& operator=(const ServingPool&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Returns once no connection has been waiting or in service for `settle`
    // (a connection just accepted reaches the pool a moment later).
    void waitIdle(std::chrono::milliseconds settle);

private:
    void work();
    bool idle() const { return jobs_.empty() && active_ == 0; }

    std::mutex mutex_;
    std::condition_variable jobReady_;
    std::condition_variable becameIdle_;
    std::deque<std::function<void()>> jobs_;
    std::size_t active_ = 0;
    bool shutdown_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dokarscan::fakeserver
