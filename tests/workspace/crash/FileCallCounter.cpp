/*
 * Interposes the C library's file-changing calls so a test can count them, kill the process at a
 * chosen call, or make calls that need room fail with ENOSPC from a chosen call on. arm and
 * armFull reset the one shared counter, and disarm stops it. Each wrapper first asks
 * fileChangingCall whether to fail, then forwards to the next definition of the same symbol found
 * through dlsym(RTLD_NEXT). Opens count only when they write, renames and removals only count, and
 * fsync and fdatasync return success without syncing.
 */
#include "FileCallCounter.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <cstring>

namespace dokarscan::test::crash {
namespace {

// The one process-wide counter the interposed C functions can reach.
struct Counter {
    // While false, every wrapper forwards at once and no call is numbered.
    bool armed = false;
    int calls = 0;
    // Numbers start at 0, so -1 never matches and arm(-1) only counts.
    int crashAt = -1;
    // Checked with fullFrom >= 0, so -1 turns the full-disk mode off.
    int fullFrom = -1;
};
Counter counter;

// True when the call is to fail for want of room.
bool fileChangingCall(bool needsRoom = false) {
    if (!counter.armed) return false;
    // Post-increment: the first counted call is number 0, so arm(2) kills the process on the third
    // counted call.
    const int n = counter.calls++;
    // Raised before the real call is made, so the change it would have made never reaches the
    // disk.
    if (n == counter.crashAt) raise(SIGKILL);
    // Example: armFull(3) lets calls 0 to 2 through, and from call 3 every call that needs room
    // fails; calls that do not need room are still numbered.
    if (needsRoom && counter.fullFrom >= 0 && n >= counter.fullFrom) {
        errno = ENOSPC;
        return true;
    }
    return false;
}

// O_RDONLY is 0, so O_RDONLY | O_CLOEXEC is false and is neither counted nor failed, while
// O_WRONLY | O_CREAT is true.
bool writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

// A null mode gives false, "r" gives false, and "r+", "w" or "a" give true.
bool writes(const char* mode) { return mode && (mode[0] != 'r' || std::strchr(mode, '+')); }

template <typename F>
F next(const char* name) {
    // RTLD_NEXT skips this binary's own definition and returns the next one in lookup order,
    // normally the C library's.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Resets calls to 0, so numbering starts again with each arm.
void arm(int crashAt) { counter = Counter{true, 0, crashAt, -1}; }

void armFull(int fullFrom) { counter = Counter{true, 0, -1, fullFrom}; }

// Leaves calls as it stands, so the count can be read after counting stops.
int disarm() {
    counter.armed = false;
    return counter.calls;
}

}  // namespace dokarscan::test::crash

using dokarscan::test::crash::fileChangingCall;
using dokarscan::test::crash::next;
using dokarscan::test::crash::writes;

extern "C" {

// open's mode argument is only passed when a file may be created, so it is read from the variadic
// list only then; otherwise 0 is forwarded.
#define DOKARSCAN_MODE_ARG(flags)                    \
    mode_t mode = 0;                                 \
    if ((flags) & (O_CREAT | O_TMPFILE)) {           \
        va_list ap;                                  \
        va_start(ap, flags);                         \
        mode = static_cast<mode_t>(va_arg(ap, int)); \
        va_end(ap);                                  \
    }

int open(const char* path, int flags, ...) {
    DOKARSCAN_MODE_ARG(flags)
    if (writes(flags) && fileChangingCall(true)) return -1;
    // The function-local static resolves the real symbol once, on the first call that gets this
    // far.
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    DOKARSCAN_MODE_ARG(flags)
    if (writes(flags) && fileChangingCall(true)) return -1;
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    DOKARSCAN_MODE_ARG(flags)
    if (writes(flags) && fileChangingCall(true)) return -1;
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    DOKARSCAN_MODE_ARG(flags)
    if (writes(flags) && fileChangingCall(true)) return -1;
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return real(dir, path, flags, mode);
}

// creat always creates, so it is counted and may fail with no check of its flags.
int creat(const char* path, mode_t mode) {
    if (fileChangingCall(true)) return -1;
    static auto real = next<int (*)(const char*, mode_t)>("creat");
    return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
    // Returns null with errno ENOSPC set by fileChangingCall, as the real fopen does on a full
    // disk.
    if (writes(mode) && fileChangingCall(true)) return nullptr;
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    if (writes(mode) && fileChangingCall(true)) return nullptr;
    static auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, mode);
}

int rename(const char* from, const char* to) {
    // The result is ignored: a rename is numbered and may kill the process, but it never fails for
    // want of room.
    fileChangingCall();
    static auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    fileChangingCall();
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    fileChangingCall();
    static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return real(fromDir, from, toDir, to, flags);
}

int link(const char* from, const char* to) {
    if (fileChangingCall(true)) return -1;
    static auto real = next<int (*)(const char*, const char*)>("link");
    return real(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (fileChangingCall(true)) return -1;
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(fromDir, from, toDir, to, flags);
}

int unlink(const char* path) {
    fileChangingCall();
    static auto real = next<int (*)(const char*)>("unlink");
    return real(path);
}

int unlinkat(int dir, const char* path, int flags) {
    fileChangingCall();
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    return real(dir, path, flags);
}

int remove(const char* path) {
    fileChangingCall();
    static auto real = next<int (*)(const char*)>("remove");
    return real(path);
}

int mkdir(const char* path, mode_t mode) {
    if (fileChangingCall(true)) return -1;
    static auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
    if (fileChangingCall(true)) return -1;
    static auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    return real(dir, path, mode);
}

// A killed process loses nothing the kernel already holds: syncing guards only
// against a power loss, which these tests do not model, and costs most of their
// time on a slow disk.
int fsync(int) { return 0; }

// Like fsync, it returns success without counting, so it does not shift the numbering.
int fdatasync(int) { return 0; }

int rmdir(const char* path) {
    fileChangingCall();
    static auto real = next<int (*)(const char*)>("rmdir");
    return real(path);
}

}  // extern "C"
