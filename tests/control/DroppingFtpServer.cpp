/*
 * A small FTP server on its own thread answers login, folder and type commands with fixed replies
 * and opens a passive data listener on EPSV or PASV. On STOR it reads at most one chunk and then
 * closes both connections, so the client sees the server go away in the middle of an upload. The
 * constructor binds the loopback listener and starts run(), which serves one control connection at
 * a time through serve(). Every command line is recorded under mutex_ with passwords masked, and
 * commands() hands the test thread a copy. The destructor sets stopping_ and joins; the 100 ms
 * poll waits in accepting and reading are what let the thread notice it.
 */
#include "DroppingFtpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace dokarscan::control::test {

namespace {

// A listening socket on an ephemeral loopback port.
int listenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed sin_port asks the kernel for any free port, and getsockname reads back the one it
    // chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Any failing step closes the socket it opened and throws, so the caller never gets a
    // half-made listener.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    port = ntohs(a.sin_port);
    return fd;
}

// Waits up to `ms` for a connection; -1 when none came.
int acceptWithin(int listener, int ms) {
    pollfd p{listener, POLLIN, 0};
    // Readability on a listener means a connection is pending. Both a timeout and a poll error
    // come back as -1.
    if (::poll(&p, 1, ms) <= 0) return -1;
    return ::accept(listener, nullptr, nullptr);
}

void sendLine(int fd, const std::string& line) {
    const std::string bytes = line + "\r\n";
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

// One command line, or false when the peer went away or the wait ran out.
bool readLine(int fd, std::string& line, const std::atomic<bool>& stopping) {
    // Reads one byte at a time so nothing past the newline is taken from the socket. The 100 ms
    // wait lets stopping end the loop. recv returning 0 (peer closed) or an error yields false.
    line.clear();
    char c = 0;
    while (!stopping) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0) return false;
        if (ready == 0) continue;
        if (::recv(fd, &c, 1, 0) != 1) return false;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        line += c;
    }
    return false;
}

}  // namespace

DroppingFtpServer::DroppingFtpServer() {
    listener_ = listenOnLoopback(port_);
    // Started only after the listener exists, so run() always has a valid socket.
    thread_ = std::thread([this] { run(); });
}

DroppingFtpServer::~DroppingFtpServer() {
    // The thread sees stopping_ within about one 100 ms wait. The listener is closed only after
    // join, so run() never polls a closed descriptor.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::vector<std::string> DroppingFtpServer::commands() const {
    // Returns a copy under the lock because serve() appends from the server's thread.
    std::lock_guard lock(mutex_);
    return commands_;
}

void DroppingFtpServer::run() {
    while (!stopping_) {
        const int control = acceptWithin(listener_, 100);
        if (control < 0) continue;
        serve(control);
        ::close(control);
    }
}

void DroppingFtpServer::serve(int control) {
    sendLine(control, "220 ready");
    int dataListener = -1;
    std::string line;
    while (readLine(control, line, stopping_)) {
        // The text before the first space, or the whole line when there is no space.
        const std::string verb = line.substr(0, line.find(' '));
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(verb == "PASS" ? "PASS ***" : line);
        }
        if (verb == "USER") {
            sendLine(control, "331 password please");
        } else if (verb == "PASS") {
            sendLine(control, "230 logged in");
        } else if (verb == "PWD") {
            sendLine(control, "257 \"/\" is the current folder");
        } else if (verb == "CWD") {
            sendLine(control, "250 folder changed");
        } else if (verb == "MKD") {
            sendLine(control, "257 folder made");
        } else if (verb == "TYPE") {
            sendLine(control, "200 type set");
        } else if (verb == "EPSV" || verb == "PASV") {
            // A newer passive request replaces any earlier data listener.
            if (dataListener >= 0) ::close(dataListener);
            dataListener = -1;
            int dataPort = 0;
            // This runs on the server's thread, where an escaping exception would
            // end the whole test run: a missing port fails the transfer instead.
            try {
                dataListener = listenOnLoopback(dataPort);
            } catch (const std::exception&) {
                sendLine(control, "425 cannot open a data connection");
                continue;
            }
            // PASV splits the port into a high and a low byte. For example, 50000 is sent as
            // 195,80, because 195*256+80 = 50000.
            if (verb == "EPSV")
                sendLine(control, "229 Entering Extended Passive Mode (|||" + std::to_string(dataPort) + "|)");
            else
                sendLine(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(dataPort / 256) + "," +
                                      std::to_string(dataPort % 256) + ")");
        } else if (verb == "STOR") {
            // Counted before any data arrives, so a STOR is counted even when the client never
            // connects.
            ++stors_;
            // Waits up to two seconds for the client's data connection. Without a passive listener
            // there is none to wait for.
            const int data = dataListener >= 0 ? acceptWithin(dataListener, 2000) : -1;
            sendLine(control, "150 send the file");
            if (data >= 0) {
                char buffer[512];
                pollfd p{data, POLLIN, 0};
                // At most one 512-byte read, then the data connection is torn down.
                if (::poll(&p, 1, 2000) > 0) (void)::recv(data, buffer, sizeof buffer, 0);
                ::shutdown(data, SHUT_RDWR);
                ::close(data);
            }
            break;  // gone in the middle of the upload
        } else if (verb == "QUIT") {
            sendLine(control, "221 bye");
            break;
        } else {
            // Every other verb is refused, so the client must get by without it.
            sendLine(control, "502 not implemented");
        }
    }
    // Shutdown tells the client the control connection is over. run() closes the descriptor after
    // serve() returns.
    if (dataListener >= 0) ::close(dataListener);
    ::shutdown(control, SHUT_RDWR);
}

}  // namespace dokarscan::control::test
