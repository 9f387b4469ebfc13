#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dokarscan::control::test {

// A plain FTP server on a loopback port that logs anyone in, agrees to every
// folder command, and drops the control and data connections as soon as the
// first bytes of a STOR arrive: a server that goes away in the middle of an
// upload.
class DroppingFtpServer {
public:
    DroppingFtpServer();
    ~DroppingFtpServer();
    DroppingFtpServer(const DroppingFtpServer&) = delete;
    DroppingFtpServer& operator=(const DroppingFtpServer&) = delete;

    int port() const { return port_; }
    // The commands received, in order (PASS with its argument hidden).
    std::vector<std::string> commands() const;
    int storAttempts() const { return stors_; }

private:
    void run();
    void serve(int control);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> stors_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::thread thread_;
};

}  // namespace dokarscan::control::test
