#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace dokarscan::test {

// How long a test waits for what another process, a thread or the window
// system does before it fails. Every wait returns as soon as its condition
// holds; the bound only matters on a machine so loaded that nothing moves.
inline constexpr std::chrono::seconds kPatience{60};
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());

// Polls `done` every `step` until it holds (true) or `limit` has passed (false).
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds step = std::chrono::milliseconds(20),
                      std::chrono::steady_clock::duration limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

}  // namespace dokarscan::test
