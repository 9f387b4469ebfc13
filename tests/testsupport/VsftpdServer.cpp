/*
 * Runs a private vsftpd for FTP tests. start() checks for root and the binary, and writeConfig()
 * builds the folder tree. It then picks a free control port and a run of sixteen passive ports and
 * writes the configuration. The listener is forked in the foreground and polled until it accepts a
 * loopback connection. stop(), which the destructor also calls, ends the listener with SIGTERM and
 * reaps it. It then kills every session process whose command line holds this instance's
 * configuration path, found by a /proc scan. port() only means something after start().
 */
#include "testsupport/VsftpdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>

#include "testsupport/Patience.h"

namespace dokarscan::test {

namespace {

constexpr const char* kVsftpd = "/usr/sbin/vsftpd";
// Length of the passive range: pasv_min_port is the base and pasv_max_port is base + 15.
constexpr int kPassivePorts = 16;

// The loopback address with a port (0: any free one).
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// Only tells whether the port binds at this moment; the socket is closed at once.
bool canBind(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Binding port 0 lets the kernel choose, and getsockname reads back the port it gave.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port");
    int port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The first port of a run of free ports for passive data connections.
int freePortRange() {
    std::mt19937 rng{std::random_device{}()};
    for (int attempt = 0; attempt < 200; ++attempt) {
        // Bases are multiples of 4 from 20000 to 59996. For example, rng() % 10000 = 123 gives
        // base 20492, and ports 20492 to 20507 are checked.
        int base = 20000 + static_cast<int>(rng() % 10000) * 4;
        bool all = true;
        // Stops at the first port that cannot be bound, and the next attempt draws a new base.
        for (int p = base; p < base + kPassivePorts && all; ++p) all = canBind(p);
        if (all) return base;
    }
    throw std::runtime_error("no free port range for passive transfers");
}

// A completed connect means the listener is up; start() polls this.
bool accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in a = loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

void chownToFtp(const std::filesystem::path& p) {
    // The upload folder is given to the system user ftp so that anonymous sessions can write into
    // it. Without that user, setup throws.
    if (passwd* pw = ::getpwnam("ftp")) {
        if (::chown(p.c_str(), pw->pw_uid, pw->pw_gid) != 0) throw std::runtime_error("cannot chown " + p.string());
    } else {
        throw std::runtime_error("the user ftp (made by the vsftpd package) is missing");
    }
}

// The command line of the process behind `procEntry` ("/proc/<pid>"); empty when
// it is gone. Read with plain read(2): a process that ends between the open and
// the read fails the read (ESRCH), which a file stream turns into an exception.
std::string commandLine(const std::filesystem::path& procEntry) {
    std::string out;
    const int fd = ::open((procEntry / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    // cmdline holds the arguments separated by NUL bytes; they stay in the string, and find() in
    // killSessions matches across them.
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

}  // namespace

VsftpdServer::VsftpdServer(Options options) : options_(std::move(options)) {}

VsftpdServer::~VsftpdServer() { stop(); }

std::string VsftpdServer::unavailableReason() {
    // The root check comes first, so a non-root run reports that even when the binary is present.
    if (::geteuid() != 0) return "vsftpd tests need root";
    if (::access(kVsftpd, X_OK) != 0) return std::string(kVsftpd) + " is missing (scripts/deps installs it)";
    return {};
}

std::filesystem::path VsftpdServer::makeReadOnlyFolder(const std::string& relative) const {
    // The folder stays owned by the test's user with mode 0755, so anonymous clients can list it
    // but not write to it.
    auto p = root() / relative;
    std::filesystem::create_directories(p);
    ::chmod(p.c_str(), 0755);
    return p;
}

void VsftpdServer::putFile(const std::string& relative, const std::string& bytes) const {
    auto p = root() / relative;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary, so the file is closed before chmod runs.
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), 0644);
}

void VsftpdServer::writeConfig() {
    // The root must not be writable by the session user; the upload folder must.
    ::chmod(dir_.path().c_str(), 0755);
    std::filesystem::create_directories(root());
    ::chmod(root().c_str(), 0755);
    std::filesystem::create_directories(uploadDir());
    ::chmod(uploadDir().c_str(), 0755);
    chownToFtp(uploadDir());
    auto emptyDir = dir_.path() / "empty";
    std::filesystem::create_directories(emptyDir);

    // Both the port and the range are only known to be free when they are chosen; vsftpd binds
    // them later.
    port_ = freePort();
    int pasv = freePortRange();
    config_ = dir_.path() / "vsftpd.conf";
    std::ofstream c(config_);
    // background=NO keeps vsftpd in the forked child instead of detaching, so pid_ is the listener
    // itself and waitpid in start() sees it exit.
    c << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
      << "listen_port=" << port_ << "\n"
      << "background=NO\n"
      << "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=NO\n"
      << "anon_root=" << root().string() << "\n"
      << "write_enable=YES\nanon_upload_enable=YES\nanon_mkdir_write_enable=YES\n"
      << "anon_other_write_enable=YES\nanon_umask=022\n"
      << "pasv_enable=YES\npasv_address=127.0.0.1\n"
      << "pasv_min_port=" << pasv << "\npasv_max_port=" << pasv + kPassivePorts - 1 << "\n"
      << "secure_chroot_dir=" << emptyDir.string() << "\n"
      << "xferlog_enable=NO\nconnect_from_port_20=NO\n";
    // A cap of zero or less writes no rate line.
    if (options_.maxBytesPerSecond > 0) c << "anon_max_rate=" << options_.maxBytesPerSecond << "\n";
    if (options_.mode == Mode::ImplicitTls) {
        c << "ssl_enable=YES\nimplicit_ssl=YES\n"
          << "rsa_cert_file=" << options_.certFile.string() << "\n"
          << "rsa_private_key_file=" << options_.keyFile.string() << "\n"
          << "allow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
          << "require_ssl_reuse=YES\nssl_ciphers=HIGH\n";
    }
    // flush() surfaces any failed write to the configuration before the server is started with it.
    if (!c.flush()) throw std::runtime_error("cannot write " + config_.string());
}

void VsftpdServer::start() {
    // Calling start() while the server runs does nothing.
    if (pid_ > 0) return;
    if (auto why = unavailableReason(); !why.empty()) throw std::runtime_error(why);
    writeConfig();
    const auto output = dir_.path() / "vsftpd.out";
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("cannot start vsftpd");
    if (pid_ == 0) {
        // vsftpd reports start-up failures on descriptor 0.
        int fd = ::open(output.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        ::execl(kVsftpd, "vsftpd", config_.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Polls every 5 ms for up to kPatience (60 s). An exited child means start-up failed and its
    // output file says why; a port that accepts means the server is ready.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // pid_ is cleared before throwing, so the destructor's stop() neither signals nor
            // waits on the reaped pid.
            pid_ = -1;
            std::ifstream in(output);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            throw std::runtime_error("vsftpd did not start: " + text);
        }
        if (accepts(port_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // On timeout the listener is stopped and reaped before the throw.
    stop();
    throw std::runtime_error("vsftpd did not accept connections in time");
}

void VsftpdServer::killSessions() {
    // Sessions run detached from the listener; they are the processes started with
    // our own configuration file. This runs from the destructor, so nothing here may
    // throw, also when a process ends while we look at it.
    const std::string needle = config_.string();
    std::error_code ec;
    // The error_code overloads make any directory error end the loop instead of throwing.
    for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only all-digit entries are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (commandLine(it->path()).find(needle) == std::string::npos) continue;
        pid_t pid = static_cast<pid_t>(std::stol(name));
        // The test process itself is never signalled.
        if (pid != ::getpid()) ::kill(pid, SIGKILL);
    }
}

void VsftpdServer::stop() {
    // Nothing to do when the server never started or has already been stopped.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // config_ is empty when writeConfig() never ran; an empty needle would match every process's
    // command line, so the scan is skipped.
    if (!config_.empty()) killSessions();
}

}  // namespace dokarscan::test
