#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

#include "testsupport/TempDir.h"

namespace dokarscan::test {

// vsftpd on a loopback port with a configuration of its own, for FTP tests. It runs
// as a child of the test in anonymous mode (any password is accepted for the user
// "anonymous"); the FTP root is a temporary folder whose sub-folder "/upload" is
// writable. Needs root (CI runs as root) and Debian's vsftpd.
class VsftpdServer {
public:
    enum class Mode { Plain, ImplicitTls };
    struct Options {
        Mode mode = Mode::Plain;
        std::filesystem::path certFile;  // PEM, for ImplicitTls
        std::filesystem::path keyFile;
        long maxBytesPerSecond = 0;  // transfer rate cap per session; 0: none
    };

    explicit VsftpdServer(Options options);
    ~VsftpdServer();
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    // Why the server cannot run here (empty when it can): not root, no vsftpd.
    static std::string unavailableReason();

    // Starts it and waits until it accepts connections; throws with vsftpd's own
    // message when it does not come up.
    void start();
    // Ends the listener and every session it started, and reaps them.
    void stop();

    int port() const { return port_; }
    static std::string user() { return "anonymous"; }
    // The folder seen as "/" by clients, and the writable "/upload" in it.
    std::filesystem::path root() const { return dir_.path() / "root"; }
    std::filesystem::path uploadDir() const { return root() / "upload"; }
    // Makes a folder below the root that clients cannot write to (owned by root).
    std::filesystem::path makeReadOnlyFolder(const std::string& relative) const;
    // Puts a file readable by clients below the root.
    void putFile(const std::string& relative, const std::string& bytes) const;

private:
    void writeConfig();
    void killSessions();

    Options options_;
    TempDir dir_;
    std::filesystem::path config_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace dokarscan::test
