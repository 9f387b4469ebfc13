#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "workspace/pages/PageReadQueue.h"

namespace dokarscan::workspace {
namespace {

using namespace std::chrono_literals;

// A page that does not fit what is free waits while later pages that fit are
// read; it goes as soon as its bytes are free, and every page read is passed on.
TEST(PageReadQueue, PagesThatFitGoFirstAndEveryPageIsPassedOn) {
    PageReadQueue queue({8, 8, 1, 1, 30}, 10);
    EXPECT_EQ(queue.Take(), 0u);
    // Page 1 does not fit beside page 0; the small ones do.
    std::future<std::optional<std::size_t>> next = std::async(std::launch::async, [&] { return queue.Take(); });
    if (next.wait_for(20s) != std::future_status::ready) {
        queue.Done(0);  // lets the waiting reader go, so the test ends
        FAIL() << "a reader waited while a page fitted";
    }
    EXPECT_EQ(next.get(), 2u);
    EXPECT_EQ(queue.Take(), 3u);
    // Now nothing left fits: the next reader waits until page 0 is read.
    next = std::async(std::launch::async, [&] { return queue.Take(); });
    EXPECT_EQ(next.wait_for(50ms), std::future_status::timeout);
    queue.Done(0);
    ASSERT_EQ(next.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(next.get(), 1u);
    EXPECT_EQ(queue.WaitRead(), std::vector<std::size_t>{0});
    for (std::size_t page : {2u, 3u, 1u}) queue.Done(page);
    // A page larger than the budget goes alone.
    EXPECT_EQ(queue.Take(), 4u);
    queue.Done(4);
    EXPECT_EQ(queue.Take(), std::nullopt);
    EXPECT_EQ(queue.WaitRead(), (std::vector<std::size_t>{2, 3, 1, 4}));
    EXPECT_TRUE(queue.WaitRead().empty());
}

}  // namespace
}  // namespace dokarscan::workspace
