/*
 * Shares pages among readers under a byte budget. One mutex guards every counter, and one
 * condition variable is woken by Done. Readers loop on Take then Done, while a single consumer
 * calls WaitRead until it returns empty.
 */
#include "workspace/pages/PageReadQueue.h"

#include <algorithm>

namespace dokarscan::workspace {

PageReadQueue::PageReadQueue(std::vector<std::size_t> bytes, std::size_t budget)
    : bytes_(std::move(bytes)), budget_(budget) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Clamping lets an oversized page still be taken once nothing else is held. For example,
        // with a budget of 100, a page of 150 counts as 100.
        bytes_[i] = std::min(bytes_[i], budget_);
        left_.push_back(i);
    }
}

std::optional<std::size_t> PageReadQueue::Take() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (left_.empty()) return std::nullopt;
        const auto fits =
            std::find_if(left_.begin(), left_.end(), [&](std::size_t page) { return used_ + bytes_[page] <= budget_; });
        if (fits != left_.end()) {
            const std::size_t page = *fits;
            left_.erase(fits);
            used_ += bytes_[page];
            return page;
        }
        // Only Done frees bytes, so waiting for its notification is enough before scanning again.
        changed_.wait(lock);
    }
}

void PageReadQueue::Done(std::size_t page) {
    {
        const std::lock_guard lock(mutex_);
        used_ -= bytes_[page];
        read_.push_back(page);
    }
    changed_.notify_all();
}

std::vector<std::size_t> PageReadQueue::WaitRead() {
    std::unique_lock lock(mutex_);
    // Once passed_ reaches the page count with nothing read, the empty vector tells the consumer
    // to stop. With no pages at all this happens at once.
    changed_.wait(lock, [&] { return !read_.empty() || passed_ == bytes_.size(); });
    std::vector<std::size_t> read;
    read.swap(read_);
    passed_ += read.size();
    return read;
}

}  // namespace dokarscan::workspace
