#include "testsupport/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>

#include "testsupport/Patience.h"

extern char** environ;

namespace dokarscan::test {
namespace {

// Runs `args` with DISPLAY set to `display`, its output thrown away.
pid_t spawnQuiet(std::vector<std::string> args, const std::string& display) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Their output would hold the test's own pipes open after the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"DISPLAY=" + display};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string run(const std::string& cmd) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    if (!p) return out;
    std::array<char, 4096> buf;
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
    return out;
}

void stop(pid_t pid) {
    if (!pid) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

XServer::XServer(bool withWindowManager) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Xvfb writes the display number it took to the pipe.
    std::string fd = std::to_string(fds[1]);
    char prog[] = "Xvfb", displayfd[] = "-displayfd", screen[] = "-screen", zero[] = "0", size[] = "1280x800x24",
         nolisten[] = "-nolisten", tcp[] = "tcp";
    char* argv[] = {prog, displayfd, fd.data(), screen, zero, size, nolisten, tcp, nullptr};
    if (posix_spawnp(&xvfb_, prog, &actions, nullptr, argv, environ) != 0) xvfb_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = 0, got = 0;
    while (xvfb_ && got < static_cast<ssize_t>(sizeof buf) - 1 && (n = read(fds[0], buf + got, 1)) == 1 &&
           buf[got] != '\n')
        ++got;
    close(fds[0]);
    if (got <= 0) return;
    display_ = std::string(":").append(buf, static_cast<std::size_t>(got));
    if (!withWindowManager) return;

    // The manager announces itself through a check window on the root and
    // publishes the client list once it has taken the screen. Right after its
    // start it may still miss a window mapped meanwhile (or, on a loaded
    // machine, not come up at all): it counts as ready only once it lists the
    // window of a probe client, and is started again when it does not. The
    // wait is bounded so that a missing manager fails the test, not hangs it.
    const auto managerAlive = [&] {
        if (wm_ && waitpid(wm_, nullptr, WNOHANG) == wm_) wm_ = 0;
        return wm_ != 0;
    };
    const auto announced = [&] {
        return property(0, "_NET_SUPPORTING_WM_CHECK").find("window id #") != std::string::npos &&
               property(0, "_NET_CLIENT_LIST_STACKING").find("no such atom") == std::string::npos &&
               !property(0, "_NET_CLIENT_LIST_STACKING").empty();
    };
    using std::chrono::milliseconds, std::chrono::seconds;
    wmReady_ = waitUntil(
        [&] {
            if (!managerAlive()) wm_ = spawnQuiet({"openbox", "--sm-disable"}, display_);
            if (!wm_ || !waitUntil([&] { return managerAlive() && announced(); }, milliseconds(50), seconds(15)))
                return false;
            const pid_t probe = spawnQuiet({"xmessage", "probe"}, display_);
            if (!probe) return false;
            const bool listed = waitUntil([&] { return !stacking().empty(); }, milliseconds(50), seconds(5));
            stop(probe);
            if (listed && waitUntil([&] { return stacking().empty(); }, milliseconds(50), seconds(15))) return true;
            stop(wm_);
            wm_ = 0;
            return false;
        },
        milliseconds(10), std::chrono::minutes(2));
}

XServer::~XServer() {
    stop(wm_);
    stop(xvfb_);
}

std::string XServer::property(unsigned long window, const std::string& name) const {
    if (display_.empty()) return {};
    const std::string target = window ? "-id " + std::to_string(window) : std::string("-root");
    return run("xprop -display " + display_ + " " + target + " " + name + " 2>/dev/null");
}

pid_t XServer::start(std::vector<std::string> args) const {
    return display_.empty() ? 0 : spawnQuiet(std::move(args), display_);
}

bool XServer::ended(pid_t pid) { return pid <= 0 || waitpid(pid, nullptr, WNOHANG) == pid; }

bool XServer::click(int x, int y) const {
    if (display_.empty()) return false;
    // The server takes the requests in order: the pointer is there before the press.
    const std::string cmd =
        "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1";
    return std::system(("DISPLAY=" + display_ + " " + cmd).c_str()) == 0;
}

std::vector<unsigned long> XServer::stacking() const {
    std::vector<unsigned long> ids;
    const std::string text = property(0, "_NET_CLIENT_LIST_STACKING");
    // "... window id # 0x400006, 0x40001a"
    for (std::size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at + 2))
        ids.push_back(std::strtoul(text.c_str() + at, nullptr, 16));
    return ids;
}

}  // namespace dokarscan::test
