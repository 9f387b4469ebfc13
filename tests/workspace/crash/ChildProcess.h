#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace dokarscan::test::crash {

// A child forked from the test process that reports one number back through a pipe.
struct Child {
    pid_t pid = -1;
    int report = -1;  // the pipe's read end, the parent's to close
};

// Forks a child that runs `body` with the pipe's write end; `body` ends the child
// itself (with _exit). The child dies with the test process and may be traced,
// so that a hang can be looked into. Throws std::runtime_error when no pipe or
// no child can be made.
Child forkChild(const std::function<void(int reportFd)>& body);

// The number the child wrote; false when it wrote none. Closes the read end.
bool readReport(Child& child, int& value);

// The threads this process runs: a fork is safe with one only, since a thread
// inside a call may hold a lock that the child then waits for forever.
int threadCount();

// False when the child had not ended within `limit`.
bool waitForChild(pid_t pid, int& status, std::chrono::seconds limit);

// What a hung child waits in, for a failure message: each thread's kernel wait
// and, where gdb is at hand, its stack.
std::string whereItWaits(pid_t pid);

}  // namespace dokarscan::test::crash
