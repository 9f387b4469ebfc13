/*
 * Exercises the in-process FakeServer that other tests talk to, and its standalone program. The
 * tests cover how a request is recorded (target, query, headers, multipart parts) and how handlers
 * are matched by method and longest path prefix. They also cover scripted replies played in
 * sequence, static serving from a data folder, deliberately broken replies, HTTPS with a generated
 * test authority, and self-registering service modules. Several tests send raw bytes over a
 * loopback socket through exchange, so that malformed or partial requests can be sent. The program
 * tests fork it or run it through the shell, and read its output and exit status; its path comes
 * from FAKESERVER_PROGRAM.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "FakeServer.h"
#include "ServiceRegistry.h"
#include "TestPki.h"
#include "testsupport/TempDir.h"

namespace dokarscan::fakeserver {
namespace {

using test::TempDir;
using test::writeFileBytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Sends raw bytes and returns everything the server sends back until it closes.
std::string exchange(int port, const std::string& request, bool endSending = false) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    // A refused connection gives an empty string, which bodyOf turns into an empty body.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return {};
    }
    (void)!::write(fd, request.data(), request.size());
    // Half-closing the sending side tells the server no more bytes follow, so a request shorter
    // than its Content-Length ends instead of waiting.
    if (endSending) ::shutdown(fd, SHUT_WR);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

// Everything after the first blank line, or empty when the response has no end of headers.
std::string bodyOf(const std::string& response) {
    auto p = response.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : response.substr(p + 4);
}

// No handler is installed, so the answer is 404, yet the request is still recorded with its target
// kept percent-encoded; only param decodes, turning + into a space.
TEST(FakeServerTest, RecordsTheRequestAsSent) {
    FakeServer server;
    server.start();
    std::string response =
        exchange(server.port(), "GET /svc/a%20b?x=1&y=%E4%B8%AD+z HTTP/1.0\r\nCookie: A=1; B=2\r\nX-Test: t\r\n\r\n");
    EXPECT_THAT(response, StartsWith("HTTP/1.1 404"));
    exchange(server.port(), "GET /svc? HTTP/1.0\r\n\r\n");
    auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].method, "GET");
    EXPECT_EQ(all[0].target, "/svc/a%20b?x=1&y=%E4%B8%AD+z");
    EXPECT_EQ(all[0].path, "/svc/a%20b");
    EXPECT_EQ(all[0].query, "x=1&y=%E4%B8%AD+z");
    EXPECT_EQ(all[0].version, "HTTP/1.0");
    // Header lookup ignores case: the request sent Cookie, the lookup asks for cookie.
    EXPECT_EQ(all[0].header("cookie").value_or(""), "A=1; B=2");
    EXPECT_EQ(all[0].param("y").value_or(""), "\xE4\xB8\xAD z");
    EXPECT_FALSE(all[0].tls);
    // A bare ? is kept in hasQueryMark even though the query is empty.
    EXPECT_EQ(all[1].target, "/svc?");
    EXPECT_TRUE(all[1].hasQueryMark);
    EXPECT_EQ(all[1].query, "");
    server.clearRequests();
    EXPECT_EQ(server.requestCount(), 0u);
}

// Parts keep their send order rather than name order, and their raw bytes; param finds only
// non-file parts.
TEST(FakeServerTest, RecordsMultipartPartsInOrderWithTheirBytes) {
    FakeServer server;
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    // The length is given explicitly so the embedded zero bytes are kept.
    const std::string fileBytes("PK\x03\x04\0\0\xff", 7);
    httplib::MultipartFormDataItems items = {
        {"z_first", "1", "", ""},
        {"a_second", "two words", "", ""},
        {"file1", fileBytes, "case.zip", "application/octet-stream"},
    };
    auto res = client.Post("/up", items);
    ASSERT_TRUE(res);
    auto r = server.lastRequest();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->parts.size(), 3u);
    EXPECT_EQ(r->parts[0].name, "z_first");
    EXPECT_EQ(r->parts[1].content, "two words");
    EXPECT_TRUE(r->parts[2].isFile());
    EXPECT_EQ(r->parts[2].filename, "case.zip");
    EXPECT_EQ(r->parts[2].contentType, "application/octet-stream");
    EXPECT_EQ(r->parts[2].content, fileBytes);
    EXPECT_EQ(r->param("a_second").value_or(""), "two words");
    EXPECT_FALSE(r->param("file1"));
}

TEST(FakeServerTest, UrlEncodedBodiesGiveParameters) {
    FakeServer server;
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    // The trailing semicolon in the content type still counts as form-urlencoded; the body is kept
    // raw while param decodes.
    client.Post("/log", "a=1&b=%E7%8E%8B", "application/x-www-form-urlencoded;");
    auto r = server.lastRequest();
    EXPECT_EQ(r->body, "a=1&b=%E7%8E%8B");
    EXPECT_EQ(r->param("b").value_or(""), "\xE7\x8E\x8B");
}

// A later handler for the same method and prefix replaces the earlier one, and "*" matches any
// method. A POST-only handler leaves GET to the shorter prefix. A script plays each reply once and
// then repeats its last.
TEST(FakeServerTest, LongestPrefixAnswersAndScriptsPlayInOrder) {
    FakeServer server;
    server.handle("GET", "/service/", [](const RecordedRequest&) { return Reply::text("general"); });
    server.handle("*", "/service/dokarc/", [](const RecordedRequest&) { return Reply::text("first"); });
    server.handle("*", "/service/dokarc/", [](const RecordedRequest& r) { return Reply::text("special " + r.method); });
    server.handle("POST", "/service/x", [](const RecordedRequest&) { return Reply::text("post only"); });
    server.script("GET", "/service/dokarc/seq", {Reply::text("one"), Reply::text("two", 500)});
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    EXPECT_EQ(client.Get("/service/other")->body, "general");
    EXPECT_EQ(client.Get("/service/dokarc/tables")->body, "special GET");
    EXPECT_EQ(client.Get("/service/x")->body, "general");
    EXPECT_EQ(client.Post("/service/x", "", "text/plain")->body, "post only");
    EXPECT_EQ(client.Get("/service/dokarc/seq")->body, "one");
    auto second = client.Get("/service/dokarc/seq");
    EXPECT_EQ(second->status, 500);
    EXPECT_EQ(client.Get("/service/dokarc/seq")->body, "two");
    // No prefix matches this path, so 404.
    EXPECT_EQ(client.Get("/elsewhere")->status, 404);
}

// Traversal attempts, plain or percent-encoded, must never return the file placed beside the data
// folder.
TEST(FakeServerTest, ServesTheDataFolderAndNothingOutsideIt) {
    TempDir dir;
    std::filesystem::create_directories(dir / "data" / "sub");
    writeFileBytes(dir / "data" / "sub" / "Language.Lng", "[zh_tw]\r\n");
    writeFileBytes(dir / "secret.txt", "secret");
    FakeServer::Options o;
    o.dataDir = dir / "data";
    FakeServer server(o);
    server.start();
    EXPECT_EQ(bodyOf(exchange(server.port(), "GET /sub/Language.Lng HTTP/1.0\r\n\r\n")), "[zh_tw]\r\n");
    for (const char* bad :
         {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/sub/..%2F..%2Fsecret.txt"}) {
        auto response = exchange(server.port(), std::string("GET ") + bad + " HTTP/1.0\r\n\r\n");
        EXPECT_THAT(bodyOf(response), ::testing::Not(HasSubstr("secret"))) << bad;
    }
}

// truncateAfter keeps the Content-Length of the full 1000-byte body but sends only its first 100
// bytes.
TEST(FakeServerTest, TruncatedReplyAnnouncesMoreThanItSends) {
    FakeServer server;
    Reply r = Reply::text(std::string(1000, 'x'));
    r.truncateAfter = 100;
    server.script("GET", "/cut", {r});
    server.start();
    auto response = exchange(server.port(), "GET /cut HTTP/1.0\r\n\r\n");
    EXPECT_THAT(response, HasSubstr("Content-Length: 1000"));
    EXPECT_EQ(bodyOf(response).size(), 100u);
}

// Each case declares 1000 bytes, sends fewer and half-closes; the server must neither answer 200
// nor record the request.
TEST(FakeServerTest, ARequestBodyCutShortIsRefusedAndNotRecorded) {
    FakeServer server;
    server.script("POST", "/up", {Reply::text("0")});
    server.start();
    // Headers plus 400 bytes, with no closing boundary.
    const std::string multipart =
        "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"c.zip\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n" +
        std::string(400, 'z');
    const std::pair<const char*, std::string> cases[] = {
        {"Content-Type: application/octet-stream", std::string(100, 'z')},
        {"Content-Type: multipart/form-data; boundary=XB", multipart},
    };
    for (const auto& [type, sent] : cases) {
        SCOPED_TRACE(type);
        std::string head = std::string("POST /up HTTP/1.0\r\n") + type + "\r\nContent-Length: 1000\r\n\r\n";
        std::string response = exchange(server.port(), head + sent, true);
        EXPECT_THAT(response, Not(HasSubstr(" 200 "))) << response;
        EXPECT_EQ(server.requestCount(), 0u);
    }
    // The same request sent whole is recorded and answered.
    std::string whole(1000, 'z');
    EXPECT_THAT(
        exchange(server.port(),
                 "POST /up HTTP/1.0\r\nContent-Type: application/octet-stream\r\nContent-Length: 1000\r\n\r\n" + whole),
        StartsWith("HTTP/1.1 200"));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST(FakeServerTest, StopCutsADelayedReplyShort) {
    using Clock = std::chrono::steady_clock;
    auto server = std::make_unique<FakeServer>();
    Reply slow = Reply::text("late");
    // The delay is the bound: a stop that waits the reply out cannot return before it is due.
    slow.delay = std::chrono::seconds(10);
    server->script("GET", "/slow", {slow});
    server->start();
    int port = server->port();
    const Clock::time_point due = Clock::now() + slow.delay;  // no later than the reply is really due
    std::thread client([port] { exchange(port, "GET /slow HTTP/1.0\r\n\r\n"); });
    while (server->requestCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Destroying the server stops it, and this must return before the delayed reply is due.
    server.reset();
    const bool stoppedEarly = Clock::now() < due;
    client.join();
    EXPECT_TRUE(stoppedEarly) << "the stop waited for the delayed reply";
}

// The client verifies the server's certificate against the test authority, so a successful GET
// shows the configured certificate and key are served.
TEST(FakeServerTest, ServesHttpsWithTheTestAuthority) {
    TempDir dir;
    auto pki = TestPki::create(dir.path());
    FakeServer::Options o;
    o.certFile = pki.serverCert;
    o.keyFile = pki.serverKey;
    FakeServer server(o);
    server.script("GET", "/svc", {Reply::text("0\r\n")});
    server.start();
    EXPECT_THAT(server.baseUrl(), StartsWith("https://127.0.0.1:"));
    httplib::SSLClient client("127.0.0.1", server.port());
    client.set_ca_cert_path(pki.caCert.c_str());
    client.enable_server_certificate_verification(true);
    auto res = client.Get("/svc");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->body, "0\r\n");
    EXPECT_TRUE(server.lastRequest()->tls);
}

// Construction takes the bad paths without complaint; start is where the unreadable files throw.
TEST(FakeServerTest, BadCertificateFilesAreAClearError) {
    TempDir dir;
    writeFileBytes(dir / "bad.pem", "not a certificate");
    FakeServer::Options o;
    o.certFile = dir / "bad.pem";
    o.keyFile = dir / "bad.pem";
    FakeServer server(o);
    EXPECT_THROW(server.start(), std::runtime_error);
}

// Registers a service module under this name; installAll later lets it add its handler to a
// server.
FAKESERVER_SERVICE(zz_transport_test_echo) {
    server.handle("GET", "/echo", [](const RecordedRequest& r) { return Reply::text(r.query); });
}

TEST(FakeServerTest, ServiceModulesInstallThemselves) {
    auto names = ServiceRegistry::names();
    EXPECT_THAT(names, ::testing::Contains("zz_transport_test_echo"));
    FakeServer server;
    // Installs every registered module, this one among them, so the echo path answers with the raw
    // query.
    ServiceRegistry::installAll(server, {});
    server.start();
    EXPECT_EQ(bodyOf(exchange(server.port(), "GET /echo?a=1 HTTP/1.0\r\n\r\n")), "a=1");
}

// The program is asked for port 0 with its stdout in a pipe, so the first line it prints tells
// which port it got.
TEST(FakeServerProgramTest, PrintsItsAddressAndServesItsDataFolder) {
    const char* program = std::getenv("FAKESERVER_PROGRAM");
    ASSERT_NE(program, nullptr);
    TempDir dir;
    writeFileBytes(dir / "hello.txt", "hello");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, stdout is redirected to the pipe and exec replaces the process; if exec fails,
    // the child exits with 127.
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::execl(program, "fakeserver", "--listen", "127.0.0.1:0", "--data", dir.path().c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    FILE* out = ::fdopen(pipeFds[0], "r");
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::string text(line);
    ASSERT_THAT(text, StartsWith("listening on http://127.0.0.1:"));
    // The port is whatever follows the last colon of that line.
    int port = std::stoi(text.substr(text.rfind(':') + 1));
    EXPECT_EQ(bodyOf(exchange(port, "GET /hello.txt HTTP/1.0\r\n\r\n")), "hello");
    ::kill(pid, SIGTERM);
    // After SIGTERM the program is expected to exit normally with status 0.
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::fclose(out);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A --listen value that is not an address makes the program exit with status 2; the shell
// redirection discards its error output.
TEST(FakeServerProgramTest, RefusesBadArguments) {
    const char* program = std::getenv("FAKESERVER_PROGRAM");
    ASSERT_NE(program, nullptr);
    std::string cmd = std::string(program) + " --listen nowhere --data /tmp 2>/dev/null";
    int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
}  // namespace dokarscan::fakeserver
