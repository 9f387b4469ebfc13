/*
 * Helpers for test children that report one int through a pipe: forking them, counting this
 * process's threads before a fork, polling for a child's end with a deadline, and describing where
 * a hung child waits. forkChild hands the pipe's read end to the parent, which readReport reads
 * once and closes.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace dokarscan::test::crash {

Child forkChild(const std::function<void(int reportFd)>& body) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("no pipe for a child");
    // Flushes stdio first so that buffered output is not written twice, once by each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        close(fds[0]);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before the death signal was set, the child has already been
        // reparented, so it exits.
        if (getppid() == 1) _exit(1);
        // Lets any process, such as the gdb in whereItWaits, attach to the child.
        prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY);
        body(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

bool readReport(Child& child, int& value) {
    // A short read, or end of file from a child that wrote nothing, counts as no report.
    const bool got = read(child.report, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    close(child.report);
    child.report = -1;
    return got;
}

int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

bool waitForChild(pid_t pid, int& status, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string whereItWaits(pid_t pid) {
    std::string out;
    std::error_code ec;
    for (const auto& t : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        out += "thread " + t.path().filename().string() + ": " + readFileBytes(t.path() / "wchan") + " syscall " +
               readFileBytes(t.path() / "syscall");
    const std::string command = "timeout 120 gdb -nx -batch -p " + std::to_string(pid) +
                                " -ex 'thread apply all bt 30' 2>&1 | grep '^#\\|^Thread'";
    if (FILE* gdb = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, gdb)) > 0) out.append(buffer, n);
        pclose(gdb);
    }
    // Caps the text at 12000 characters for the failure message.
    constexpr std::size_t kKeep = 12000;
    return out.size() > kKeep ? out.substr(0, kKeep) : out;
}

}  // namespace dokarscan::test::crash
