#pragma once

#include <cstddef>
#include <functional>

namespace dokarscan::support {

// Calls work(i) for every i below `count`, spread over as many threads as the
// machine runs at once (the caller's among them); returns when all are done.
// `work` must not throw and must touch nothing another index touches.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace dokarscan::support
