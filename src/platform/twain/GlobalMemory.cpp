/*
 * Emulates movable global memory blocks with calloc. Each handle points at a Header holding the
 * block's size and a marker value, and the caller's bytes follow directly after it. Lock returns
 * the address just past the header, Unlock does nothing, and one atomic counter shared by all
 * threads tracks blocks allocated and not yet freed.
 */
#include "platform/twain/GlobalMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace dokarscan::platform::twain {

namespace {
// Each block starts with its size, then the caller's bytes (16-byte aligned).
struct Header {
    std::size_t size;
    std::size_t magic;
};
constexpr std::size_t kMagic = 0x474d454dU;
std::atomic<std::size_t> gBlocks{0};

Header* headerOf(TW_HANDLE h) {
    auto* hd = static_cast<Header*>(h);
    // A handle whose marker does not match gives null, so Lock, Size and Free treat it like a null
    // handle.
    return hd && hd->magic == kMagic ? hd : nullptr;
}
}  // namespace

TW_HANDLE GlobalAlloc(std::size_t size) {
    // calloc zero-fills header and payload together. A size of 0 still allocates a header, so it
    // gives a valid handle with GlobalSize 0.
    void* p = std::calloc(1, sizeof(Header) + size);
    if (!p) return nullptr;
    auto* h = static_cast<Header*>(p);
    h->size = size;
    h->magic = kMagic;
    ++gBlocks;
    return h;
}

TW_HANDLE GlobalAllocCopy(std::string_view bytes) {
    TW_HANDLE h = GlobalAlloc(bytes.size());
    if (h && !bytes.empty()) std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    return h;
}

void* GlobalLock(TW_HANDLE handle) {
    Header* h = headerOf(handle);
    return h ? static_cast<void*>(h + 1) : nullptr;
}

void GlobalUnlock(TW_HANDLE) {}

std::size_t GlobalSize(TW_HANDLE handle) {
    Header* h = headerOf(handle);
    return h ? h->size : 0;
}

void GlobalFree(TW_HANDLE handle) {
    Header* h = headerOf(handle);
    if (!h) return;
    h->magic = 0;
    std::free(h);
    --gBlocks;
}

std::size_t GlobalBlocksInUse() { return gBlocks.load(); }

}  // namespace dokarscan::platform::twain
