#pragma once

#include <cstddef>
#include <string_view>

#include "platform/twain/TwainTypes.h"

namespace dokarscan::platform::twain {

// Movable memory blocks handed between the application and a source
// (capability containers, native bitmaps). A handle is owned by whoever the
// protocol says; freeing a null handle does nothing.
TW_HANDLE GlobalAlloc(std::size_t size);  // zero-filled; nullptr when no memory is left
TW_HANDLE GlobalAllocCopy(std::string_view bytes);
void* GlobalLock(TW_HANDLE handle);
void GlobalUnlock(TW_HANDLE handle);
std::size_t GlobalSize(TW_HANDLE handle);  // 0 for a null handle
void GlobalFree(TW_HANDLE handle);
// Blocks allocated and not yet freed (leak checks in tests).
std::size_t GlobalBlocksInUse();

}  // namespace dokarscan::platform::twain
