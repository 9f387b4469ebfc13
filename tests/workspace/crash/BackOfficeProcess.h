#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "FakeServer.h"

namespace dokarscan::workspace::test::crash {

// The loopback back office, served by a process of its own. The test process
// forks a child per crash point and must hold no other thread when it does (a
// thread inside a call may hold a lock the child then waits for forever); and
// the back office must outlive a child killed in the middle of a request.
class BackOfficeProcess {
public:
    struct Received {
        std::string caseNo;
        std::string archive;
    };

    // Installs every service, takes every case as new and hands back what arrived.
    BackOfficeProcess();
    ~BackOfficeProcess();
    BackOfficeProcess(const BackOfficeProcess&) = delete;
    BackOfficeProcess& operator=(const BackOfficeProcess&) = delete;

    // The server as configured; a change reaches the serving process at its next start.
    fakeserver::FakeServer& config() { return server_; }

    // Forks the serving process; returns once it accepts connections.
    void start();
    // Ends the serving process and forgets what it received.
    void stop();
    bool running() const { return pid_ > 0; }
    // "http://127.0.0.1:PORT"
    std::string baseUrl() const;

    // The cases received since the start, oldest first, from the `from`-th on.
    std::vector<Received> received(std::size_t from = 0) const;

private:
    [[noreturn]] void serve(int reportFd);

    fakeserver::FakeServer server_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace dokarscan::workspace::test::crash
