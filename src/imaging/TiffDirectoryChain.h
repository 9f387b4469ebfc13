#pragma once

#include <cstdint>
#include <iosfwd>

namespace dokarscan::imaging {

// libtiff follows the chain of page directories to its end when it links a new
// page; a damaged chain (a loop, or a link out of the file) would make it run
// forever or write into nowhere, so the chain is walked before a page is
// appended: throws ETiffError when it loops or leaves the `size` bytes of `in`.
void CheckTiffDirectoryChain(std::istream& in, std::uint64_t size);

}  // namespace dokarscan::imaging
