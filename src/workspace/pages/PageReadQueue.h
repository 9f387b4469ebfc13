#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace dokarscan::workspace {

// Hands out the pages of a strip to readers working side by side so that the
// pages read at once hold no more than a budget. A page that does not fit
// what is free waits while later pages that fit are read, so no reader sits
// idle while there is work it may do; each page read is passed on to the one
// showing them as it arrives.
class PageReadQueue {
public:
    // `bytes[i]`: what reading page i may hold (at most the budget).
    PageReadQueue(std::vector<std::size_t> bytes, std::size_t budget);

    // The first page left that fits what is free, its bytes taken; waits while
    // none does. Empty once every page was handed out.
    std::optional<std::size_t> Take();
    // Page `page` is read: its bytes are free again and it is passed on.
    void Done(std::size_t page);
    // The pages read since the last call, waiting for one at least; empty
    // once every page was passed on.
    std::vector<std::size_t> WaitRead();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::size_t> bytes_;
    std::size_t budget_, used_ = 0, passed_ = 0;
    std::deque<std::size_t> left_;
    std::vector<std::size_t> read_;
};

}  // namespace dokarscan::workspace
