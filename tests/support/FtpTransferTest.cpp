#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "TestPki.h"
#include "support/FtpTransfer.h"
#include "support/LocalSettings.h"
#include "testsupport/Patience.h"
#include "testsupport/TempDir.h"
#include "testsupport/VsftpdServer.h"

namespace dokarscan::support {
namespace {

using test::readFileBytes;
using test::TempDir;
using test::VsftpdServer;
using test::writeFileBytes;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr const char* kPassword = "s3cr3t-pw";

class FtpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!VsftpdServer::unavailableReason().empty()) return;
        pkiDir = new TempDir;
        pki = new fakeserver::TestPki(fakeserver::TestPki::create(pkiDir->path()));
    }
    static void TearDownTestSuite() {
        delete pki;
        delete pkiDir;
        pki = nullptr;
        pkiDir = nullptr;
    }

    void SetUp() override {
        if (auto why = VsftpdServer::unavailableReason(); !why.empty()) GTEST_SKIP() << why;
        LocalSettings s;
        s.dataRoot = local.path();
        s.caFile = pki->caCert.string();
        LocalSettings::setCurrent(s);
        FtpSocketTimeout = test::kPatience;
        FtpLastError.clear();
        FtpLastMessage.clear();
        FtpLogMemo = &log;
    }
    void TearDown() override {
        FtpDisconnect();
        FtpLogMemo = nullptr;
        server.reset();
        LocalSettings::setCurrent(LocalSettings{});
    }

    void startServer(VsftpdServer::Mode mode, long maxBytesPerSecond = 0) {
        VsftpdServer::Options o;
        o.mode = mode;
        o.maxBytesPerSecond = maxBytesPerSecond;
        o.certFile = pki->serverCert;
        o.keyFile = pki->serverKey;
        server = std::make_unique<VsftpdServer>(o);
        server->start();
        FtpHost = "127.0.0.1";
        FtpPort = server->port();
        FtpUser = VsftpdServer::user();
        FtpPassword = kPassword;
        FtpBaseDir = "/upload";
        UseSSL = mode == VsftpdServer::Mode::ImplicitTls;
        EncryptDataChannel = true;
        PassiveMode = true;
    }

    std::filesystem::path localFile(const std::string& name, const std::string& bytes) {
        auto p = local / name;
        writeFileBytes(p, bytes);
        return p;
    }

    // Upload into a new nested folder, then download back through a new connection.
    void roundTrip(const std::string& sub, const std::string& name) {
        std::string bytes = "PK\x03\x04";
        for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i * 31 % 256);
        auto up = localFile("up.zip", bytes);
        ASSERT_TRUE(FtpConnect()) << FtpLastError;
        ASSERT_TRUE(FtpUpload(sub, " " + name + "  ", up, log)) << FtpLastMessage;
        FtpDisconnect();
        EXPECT_EQ(readFileBytes(server->uploadDir() / sub / name), bytes);

        ASSERT_TRUE(FtpConnect()) << FtpLastError;
        auto down = local / "down.zip";
        ASSERT_TRUE(FtpDownload(sub, name, down, log)) << FtpLastMessage;
        EXPECT_EQ(readFileBytes(down), bytes);
    }

    static TempDir* pkiDir;
    static fakeserver::TestPki* pki;
    TempDir local;
    ReplyMemo log;
    std::unique_ptr<VsftpdServer> server;
};
TempDir* FtpTest::pkiDir = nullptr;
fakeserver::TestPki* FtpTest::pki = nullptr;

TEST_F(FtpTest, PlainUploadIntoANewNestedFolderAndDownloadBack) {
    startServer(VsftpdServer::Mode::Plain);
    roundTrip("NSCAN/2026/A0001", "A0001.zip");
}

TEST_F(FtpTest, ImplicitTlsUploadIntoANewNestedFolderAndDownloadBack) {
    startServer(VsftpdServer::Mode::ImplicitTls);
    roundTrip("DSCAN/2026/B0002", "B0002.zip");
    EXPECT_THAT(log.lines(), Contains("Certificate received"));
    EXPECT_THAT(log.lines(), Contains("Certificate is OK"));
    EXPECT_THAT(log.lines(), Contains(StartsWith("Issuer: CN=dokarscan test CA, C=TW")));
}

TEST_F(FtpTest, Utf8NamesTravelAsTheyAre) {
    startServer(VsftpdServer::Mode::Plain);
    roundTrip("\xE6\xA1\x88\xE4\xBB\xB6/\xE5\xAD\x90 dir", "\xE6\x96\x87\xE4\xBB\xB6 1.zip");
}

TEST_F(FtpTest, UploadOverwritesAnEarlierFile) {
    startServer(VsftpdServer::Mode::Plain);
    ASSERT_TRUE(FtpConnect());
    ASSERT_TRUE(FtpUpload("c", "x.zip", localFile("a", "first version"), log));
    ASSERT_TRUE(FtpUpload("c", "x.zip", localFile("b", "second"), log)) << FtpLastMessage;
    EXPECT_EQ(readFileBytes(server->uploadDir() / "c" / "x.zip"), "second");
}

TEST_F(FtpTest, ForceDirEntersTheBaseFirstAndCreatesEachMissingLevel) {
    startServer(VsftpdServer::Mode::Plain);
    ASSERT_TRUE(FtpConnect());
    ASSERT_TRUE(FtpMakeDir("/upload/a"));
    EXPECT_TRUE(FtpForceDir("upload", "a//b/c"));
    EXPECT_TRUE(std::filesystem::is_directory(server->uploadDir() / "a" / "b" / "c"));
    // The current folder is the new one: a file lands there.
    ASSERT_TRUE(FtpPutFile("here.txt", localFile("h", "h")));
    EXPECT_TRUE(std::filesystem::exists(server->uploadDir() / "a" / "b" / "c" / "here.txt"));
    EXPECT_TRUE(FtpForceDir("/upload/", ""));
    EXPECT_FALSE(FtpForceDir("missing-base", "x"));
    EXPECT_FALSE(std::filesystem::exists(server->root() / "missing-base"));
}

TEST_F(FtpTest, RefusedFolderIsAClearFailure) {
    startServer(VsftpdServer::Mode::Plain);
    server->makeReadOnlyFolder("upload/locked");
    ASSERT_TRUE(FtpConnect());
    EXPECT_FALSE(FtpUpload("locked/sub", "x.zip", localFile("x", "x"), log));
    EXPECT_THAT(FtpLastMessage,
                StartsWith("Ftp\xE7\x84\xA1\xE6\xB3\x95\xE5\xBB\xBA\xE7\xAB\x8B\xE8\xB7\xAF\xE5\xBE\x91:"));
    EXPECT_THAT(FtpLastMessage, HasSubstr("\r\nlocked/sub\r\n550"));
    EXPECT_FALSE(FtpLastError.empty());
    EXPECT_FALSE(std::filesystem::exists(server->uploadDir() / "locked" / "sub"));
}

TEST_F(FtpTest, DownloadFromAMissingFolderCreatesNothing) {
    startServer(VsftpdServer::Mode::Plain);
    ASSERT_TRUE(FtpConnect());
    auto target = local / "case.zip";
    EXPECT_FALSE(FtpDownload("NOPE/1", "case.zip", target, log));
    EXPECT_THAT(FtpLastMessage,
                StartsWith("FTP\xE7\x84\xA1\xE6\xB3\x95\xE5\x88\x87\xE6\x8F\x9B\xE8\xB7\xAF\xE5\xBE\x91:"));
    EXPECT_THAT(FtpLastMessage, HasSubstr("\r\nNOPE/1\r\n"));
    EXPECT_FALSE(std::filesystem::exists(server->uploadDir() / "NOPE"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(FtpTest, FailedDownloadLeavesTheEarlierLocalFile) {
    startServer(VsftpdServer::Mode::Plain);
    server->putFile("upload/c/other.zip", "x");
    auto target = localFile("case.zip", "the good one");
    ASSERT_TRUE(FtpConnect());
    EXPECT_FALSE(FtpDownload("c", "case.zip", target, log));
    EXPECT_THAT(FtpLastMessage, HasSubstr("\r\ncase.zip\r\n"));
    EXPECT_EQ(readFileBytes(target), "the good one");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(local.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(FtpTest, ServerGoneMidTransferIsAFailureAndLeavesNoHalfFile) {
    startServer(VsftpdServer::Mode::Plain, 200000);
    const std::string big(2000000, 'b');
    server->putFile("upload/c/big.zip", big);
    auto target = localFile("big.zip", "the good one");
    ASSERT_TRUE(FtpConnect());
    // The transfer takes about ten seconds at that rate; the server goes away first.
    std::thread killer([this] {
        // Wait until data has arrived, then take the server away.
        auto deadline = std::chrono::steady_clock::now() + dokarscan::test::kPatience;
        bool receiving = false;
        while (!receiving && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::error_code ec;
            for (auto& e : std::filesystem::directory_iterator(local.path(), ec))
                if (e.path().filename().string().rfind("big.zip.part", 0) == 0 && e.file_size(ec) > 0 && !ec)
                    receiving = true;
        }
        server->stop();
    });
    EXPECT_FALSE(FtpDownload("c", "big.zip", target, log));
    killer.join();
    EXPECT_THAT(FtpLastMessage, HasSubstr("\r\nbig.zip\r\n"));
    EXPECT_EQ(readFileBytes(target), "the good one");
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(local.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(FtpTest, StepsWithoutAConnectionFail) {
    FtpDisconnect();
    log.clear();
    EXPECT_FALSE(FtpPutFile("x.zip", localFile("x", "x")));
    EXPECT_EQ(FtpLastError, "Ftps\xE6\x9C\xAA\xE9\x80\xA3\xE7\xB7\x9A");
    EXPECT_THAT(log.lines(), Contains("You are not connected. Use Connect command first."));
    EXPECT_FALSE(FtpChangeDir("/"));
    EXPECT_FALSE(FtpMakeDir("/x"));
    EXPECT_FALSE(FtpGetFile("x.zip", local / "y"));
}

TEST_F(FtpTest, LogNeverShowsTheSecrets) {
    startServer(VsftpdServer::Mode::Plain);
    ASSERT_TRUE(FtpConnect());
    ASSERT_TRUE(FtpUpload("m", "m.zip", localFile("m", "m"), log));
    EXPECT_EQ(log.line(0), "Connecting to <hidden, 9 chars>:" + std::to_string(server->port()));
    EXPECT_THAT(log.lines(), Contains("PASS *****"));
    EXPECT_THAT(log.lines(), Contains("USER <hidden, 9 chars>"));
    EXPECT_THAT(log.lines(), Contains(StartsWith("STOR m.zip")));
    for (const auto& line : log.lines()) {
        EXPECT_THAT(line, Not(HasSubstr(kPassword)));
        EXPECT_THAT(line, Not(HasSubstr("127.0.0.1")));
        EXPECT_THAT(line, Not(HasSubstr("anonymous")));
    }
}

// One control connection of a server that names the user in its replies (as many
// servers do, unlike vsftpd) and refuses the login.
class ChattyFtpServer {
public:
    ChattyFtpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ChattyFtpServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve() {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 10000) != 1) return;
        int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        timeval wait{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        auto send = [fd](const std::string& line) { (void)!::write(fd, line.data(), line.size()); };
        send("220 ready\r\n");
        std::string pending;
        char buf[512];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t eol; (eol = pending.find("\r\n")) != std::string::npos; pending.erase(0, eol + 2)) {
                const std::string command = pending.substr(0, eol);
                if (command.rfind("USER ", 0) == 0)
                    send("331 Password required for " + command.substr(5) + ".\r\n");
                else if (command.rfind("PASS ", 0) == 0)
                    send("530 Login incorrect for " + user_ + "\r\n");
                else
                    send("221 bye\r\n");
            }
        }
        ::close(fd);
    }

    const std::string user_ = "loan-ops";
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(FtpLogTest, RepliesNamingTheUserDoNotShowIt) {
    ChattyFtpServer server;
    ReplyMemo log;
    FtpLogMemo = &log;
    FtpHost = "127.0.0.1";
    FtpPort = server.port();
    FtpUser = "loan-ops";
    FtpPassword = kPassword;
    UseSSL = false;
    FtpSocketTimeout = test::kPatience;
    EXPECT_FALSE(FtpConnect());
    FtpLogMemo = nullptr;
    EXPECT_THAT(log.lines(), Contains("331 Password required for <hidden, 8 chars>."));
    EXPECT_THAT(log.lines(), Contains("530 Login incorrect for <hidden, 8 chars>"));
    for (const auto& line : log.lines()) EXPECT_THAT(line, Not(HasSubstr("loan-ops")));
    EXPECT_THAT(FtpLastError, Not(HasSubstr("loan-ops")));
}

TEST_F(FtpTest, ConnectFailuresAreReportedWithoutTheHost) {
    startServer(VsftpdServer::Mode::Plain);
    FtpUser = "someone";
    EXPECT_FALSE(FtpConnect());
    EXPECT_FALSE(FtpLastError.empty());

    FtpUser = VsftpdServer::user();
    server->stop();
    EXPECT_FALSE(FtpConnect());
    EXPECT_FALSE(FtpLastError.empty());
    EXPECT_THAT(FtpLastError, Not(HasSubstr("127.0.0.1")));
}

TEST_F(FtpTest, UntrustedServerCertificateIsRefused) {
    startServer(VsftpdServer::Mode::ImplicitTls);
    LocalSettings::setCurrent(LocalSettings{});
    EXPECT_FALSE(FtpConnect());
    EXPECT_THAT(log.lines(), Contains("Warning: certificate is not valid!"));
}

TEST_F(FtpTest, PlainClientAgainstATlsServerDoesNotHang) {
    startServer(VsftpdServer::Mode::ImplicitTls);
    UseSSL = false;
    FtpSocketTimeout = std::chrono::milliseconds(1000);
    EXPECT_FALSE(FtpConnect());
    EXPECT_FALSE(FtpLastError.empty());
}

}  // namespace
}  // namespace dokarscan::support
