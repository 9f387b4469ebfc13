#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "FakeServer.h"
#include "TestPki.h"
#include "support/HttpClient.h"
#include "support/HttpProxy.h"
#include "support/LocalSettings.h"
#include "testsupport/Patience.h"
#include "testsupport/TempDir.h"

namespace dokarscan::support {
namespace {

using fakeserver::FakeServer;
using fakeserver::RecordedRequest;
using fakeserver::Reply;
using test::readFileBytes;
using test::TempDir;
using test::writeFileBytes;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using namespace std::string_literals;

// Settings, proxy switch and last error are process-wide: every test starts clean.
class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        LocalSettings s;
        s.dataRoot = dir.path();
        LocalSettings::setCurrent(s);
        UseProxy = false;
        LastHttpError = {};
        client.socketTimeout = dokarscan::test::kPatience;
        server.start();
    }
    void TearDown() override {
        UseProxy = false;
        LocalSettings::setCurrent(LocalSettings{});
    }

    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    TempDir dir;
    FakeServer server;
    HttpClient client;
    ReplyMemo memo;
};

std::vector<std::string> partNames(const RecordedRequest& r) {
    std::vector<std::string> names;
    for (const auto& p : r.parts) names.push_back(p.name);
    return names;
}

// --- downloads -----------------------------------------------------------------

struct SmallBodyCase {
    std::string body;
    bool fileRemains;
};

TEST_F(HttpTest, DownloadSmallBodyRuleAtTheBoundary) {
    const std::vector<SmallBodyCase> cases = {
        {"NO_FILE\r\n", false},
        {"NO_DATA", false},
        {"NO FILE\n", false},
        {"\xEF\xBB\xBFNO_FILE\r\n", false},  // a byte-order mark is not part of the text
        {"1\r\nthe reason", false},
        {"nodata\n" + std::string(400 - 7, 'x'), false},  // exactly 400 bytes
        {"1\n" + std::string(401 - 2, 'x'), true},        // 401 bytes: a real file
        {"NO_FILES\n", true},
        {"no_file\n", true},
        {"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 12) + " size " + std::to_string(c.body.size()));
        server.script("GET", "/dl", {Reply::text(c.body)});
        auto target = dir / "got.bin";
        ASSERT_TRUE(HttpDownloadFile(client, server.baseUrl(), "/dl", "a=1", target, "", memo));
        EXPECT_EQ(std::filesystem::exists(target), c.fileRemains);
        if (c.fileRemains) {
            EXPECT_EQ(readFileBytes(target), c.body);
            if (c.body.size() > 400) {
                EXPECT_THAT(memo.lines(),
                            ElementsAre("Loading", "Received " + std::to_string(c.body.size()) + " bytes"));
            }
        } else {
            const std::string text = c.body.rfind("\xEF\xBB\xBF", 0) == 0 ? c.body.substr(3) : c.body;
            EXPECT_EQ(memo.line(0), text.substr(0, text.find_first_of("\r\n")));
        }
        std::filesystem::remove(target);
    }
    ASSERT_TRUE(server.lastRequest());
    EXPECT_EQ(server.lastRequest()->target, "/dl?a=1");
}

TEST_F(HttpTest, DownloadNoFileLeavesOnlyThatLineInTheMemo) {
    server.script("GET", "/dl", {Reply::text("NO_FILE\r\n")});
    auto target = dir / "case.zip";
    ASSERT_TRUE(HttpDownloadFile(client, server.baseUrl(), "/dl", "", target, "", memo));
    EXPECT_THAT(memo.lines(), ElementsAre("NO_FILE"));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(HttpTest, DownloadOf404KeepsTheErrorPageAndReportsTheReason) {
    server.script("GET", "/missing", {Reply::text("<html>gone</html>", 404)});
    auto target = dir / "x.bin";
    EXPECT_FALSE(HttpDownloadFile(client, server.baseUrl(), "/missing", "", target, "", memo));
    EXPECT_EQ(LastHttpError.Code, 404);
    EXPECT_EQ(LastHttpError.Text, "Not Found");
    EXPECT_EQ(readFileBytes(target), "<html>gone</html>");
    EXPECT_THAT(memo.lines(), ElementsAre("Loading", "Received 17 bytes"));
}

TEST_F(HttpTest, TruncatedDownloadLeavesTheEarlierFileAlone) {
    auto target = dir / "Language.Lng";
    writeFileBytes(target, "good old file");
    Reply cut = Reply::text(std::string(5000, 'z'));
    cut.truncateAfter = 1000;
    server.script("GET", "/big", {cut});
    EXPECT_FALSE(HttpDownloadFile(client, server.baseUrl(), "/big", "", target, "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_FALSE(LastHttpError.Text.empty());
    EXPECT_EQ(readFileBytes(target), "good old file");
    EXPECT_EQ(memo.lineCount(), 0u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(HttpTest, DownloadIntoAFolderThatCannotHoldItThrows) {
    EXPECT_THROW(HttpDownloadFile(client, server.baseUrl(), "/x", "", dir / "no" / "such" / "f", "", memo),
                 std::runtime_error);
}

// --- failures on the way ---------------------------------------------------------

TEST_F(HttpTest, RefusedConnectionIsMinusOneWithAMessage) {
    int port = server.port();
    server.stop();
    EXPECT_FALSE(HttpGetText(client, "http://127.0.0.1:" + std::to_string(port) + "/x", "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_THAT(LastHttpError.Text, ::testing::HasSubstr("onnect"));
    EXPECT_EQ(memo.lineCount(), 0u);
}

TEST_F(HttpTest, ServerThatSendsNothingTimesOut) {
    client.socketTimeout = std::chrono::milliseconds(1000);
    Reply slow = Reply::text("late");
    slow.delay = std::chrono::seconds(20);
    server.script("GET", "/slow", {slow});
    EXPECT_FALSE(HttpGetText(client, url("/slow"), "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_FALSE(LastHttpError.Text.empty());
}

TEST_F(HttpTest, FailingStatusPutsTheErrorPageIntoTheMemo) {
    server.script("GET", "/err", {Reply::text("line one\rline two\n", 500)});
    EXPECT_FALSE(HttpGetText(client, url("/err"), "q=1", "", memo));
    EXPECT_EQ(LastHttpError.Code, 500);
    EXPECT_EQ(LastHttpError.Text, "Internal Server Error");
    EXPECT_THAT(memo.lines(), ElementsAre("line one", "line two"));
}

TEST_F(HttpTest, ATextReplyOverTheCapFailsAndOneAtTheCapIsRead) {
    server.script("GET", "/big", {Reply::text(std::string(kMaxTextReplyBytes + 1, 'x'))});
    server.script("GET", "/full", {Reply::text(std::string(kMaxTextReplyBytes, 'x'))});
    EXPECT_FALSE(HttpGetText(client, url("/big"), "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_THAT(LastHttpError.Text, ::testing::HasSubstr("longer than"));
    EXPECT_TRUE(HttpGetText(client, url("/full"), "", "", memo));
}

TEST_F(HttpTest, LastErrorIsKeptAfterALaterSuccess) {
    server.script("GET", "/err", {Reply::text("", 403)});
    server.script("GET", "/ok", {Reply::text("0\r\n")});
    EXPECT_FALSE(HttpGetText(client, url("/err"), "", "", memo));
    EXPECT_TRUE(HttpGetText(client, url("/ok"), "", "", memo));
    EXPECT_EQ(LastHttpError.Code, 403);
    EXPECT_EQ(LastHttpError.Text, "Forbidden");
}

// --- request shape -----------------------------------------------------------------

TEST_F(HttpTest, GetTextSendsTheQueryMarkForAnEmptyQueryOverHttp10) {
    server.script("GET", "/svc", {Reply::text("0\r\n2026/12/12\r\n")});
    ASSERT_TRUE(HttpGetText(client, url("/svc"), "", "", memo));
    auto r = server.lastRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, "/svc?");
    EXPECT_EQ(r->version, "HTTP/1.0");
    EXPECT_FALSE(r->header("Expect"));
    EXPECT_EQ(r->header("Content-Type").value_or(""), "application/x-www-form-urlencoded;");
    EXPECT_THAT(memo.lines(), ElementsAre("0", "2026/12/12"));
}

TEST_F(HttpTest, QueryTextIsSentWithUnsafeBytesEncoded) {
    server.script("GET", "/svc", {Reply::text("0")});
    ASSERT_TRUE(HttpGetText(client, url("/svc"), "a=1&b=x y#z&c=%41&d=\xE4\xB8\xAD", "", memo));
    EXPECT_EQ(server.lastRequest()->target, "/svc?a=1&b=x%20y%23z&c=%41&d=%E4%B8%AD");
    EXPECT_EQ(server.lastRequest()->param("d").value_or(""), "\xE4\xB8\xAD");
}

TEST_F(HttpTest, FieldListsArePercentEncoded) {
    server.script("GET", "/svc", {Reply::text("0")});
    HttpFields fields = {{"work_no", "A&B=C"}, {"user", "\xE7\x8E\x8B x"}};
    ASSERT_TRUE(HttpGetText(client, url("/svc"), fields, "", memo));
    auto r = server.lastRequest();
    EXPECT_EQ(r->query, "work_no=A%26B%3DC&user=%E7%8E%8B+x");
    EXPECT_EQ(r->param("work_no").value_or(""), "A&B=C");
    EXPECT_EQ(r->param("user").value_or(""), "\xE7\x8E\x8B x");
}

TEST_F(HttpTest, PostFormSendsTheBodyAsUtf8) {
    server.script("POST", "/log", {Reply::text("0\r\n")});
    ASSERT_TRUE(HttpPostForm(client, url("/log"), "case=1&who=\xE7\x8E\x8B", "", memo));
    auto r = server.lastRequest();
    EXPECT_EQ(r->body, "case=1&who=%E7%8E%8B");
    EXPECT_EQ(r->param("who").value_or(""), "\xE7\x8E\x8B");
    EXPECT_EQ(r->header("Content-Type").value_or(""), "application/x-www-form-urlencoded;");
    EXPECT_EQ(r->version, "HTTP/1.0");
}

TEST_F(HttpTest, CookieLinesAreJoinedIntoOneHeader) {
    server.script("GET", "/c", {Reply::text("0")});
    ASSERT_TRUE(HttpGetText(client, url("/c"), "", "ASP.NET_SessionId=abc\r\nAUTH=x1\n\nlang=tw", memo));
    EXPECT_EQ(server.lastRequest()->header("Cookie").value_or(""), "ASP.NET_SessionId=abc; AUTH=x1; lang=tw");
}

TEST_F(HttpTest, CookiesGoOnlyToTheOriginHost) {
    server.script("GET", "/c", {Reply::text("0")});
    client.setCookieOrigin("http://backoffice.example:8080/app/");
    ASSERT_TRUE(HttpGetText(client, url("/c"), "", "AUTH=x1", memo));
    EXPECT_FALSE(server.lastRequest()->header("Cookie"));
    client.setCookieOrigin(server.baseUrl() + "/app/");
    ASSERT_TRUE(HttpGetText(client, url("/c"), "", "AUTH=x1", memo));
    EXPECT_EQ(server.lastRequest()->header("Cookie").value_or(""), "AUTH=x1");
}

// --- multipart ---------------------------------------------------------------------------

TEST_F(HttpTest, MultipartPostMakesOneTextPartPerPair) {
    server.script("POST", "/info", {Reply::text("0\r\nftp\r\n")});
    ASSERT_TRUE(HttpPostMultipart(client, url("/info"), "caseno=A1&data=x%2By&empty=", "", memo));
    auto r = server.lastRequest();
    EXPECT_THAT(partNames(*r), UnorderedElementsAre("caseno", "data", "empty"));
    EXPECT_EQ(r->part("data")->content, "x%2By");  // no decoding, no encoding
    EXPECT_EQ(r->part("empty")->content, "");
    EXPECT_FALSE(r->part("caseno")->isFile());
    EXPECT_THAT(r->header("Content-Type").value_or(""), ::testing::StartsWith("multipart/form-data; boundary="));
    EXPECT_FALSE(r->header("Expect"));
    EXPECT_THAT(memo.lines(), ElementsAre("0", "ftp"));
}

TEST_F(HttpTest, MultipartPostWithARepeatedKeyThrowsBeforeSending) {
    EXPECT_THROW(HttpPostMultipart(client, url("/info"), "a=1&a=2", "", memo), std::runtime_error);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(HttpTest, MultipartFieldListKeepsItsOrderAndBytes) {
    server.script("POST", "/info", {Reply::text("0")});
    HttpFields fields = {{"z", "1"}, {"a", "a&b=c"}, {"m", ""}};
    ASSERT_TRUE(HttpPostMultipart(client, url("/info"), fields, "", memo));
    auto r = server.lastRequest();
    EXPECT_THAT(partNames(*r), ElementsAre("z", "a", "m"));
    EXPECT_EQ(r->part("a")->content, "a&b=c");
}

struct UploadFieldsCase {
    std::string fields;
    std::vector<std::pair<std::string, std::string>> parts;
};

TEST_F(HttpTest, UploadSplitsItsFieldsTextAndSendsTheFileLast) {
    const std::vector<UploadFieldsCase> cases = {
        {"a=1@b=2", {{"a", "1"}, {"b", "2"}}},
        {"a=1&b=x@y", {{"a", "1"}, {"b", "x@y"}}},
        {"a=1$b=2", {{"a", "1"}, {"b", "2"}}},
        {"case_no=", {{"case_no=", ""}}},
        {"  a=1&b=two words  ", {{"a", "1"}, {"b", "two words"}}},
        {"a=1&", {{"a", "1"}, {"", ""}}},
        {"=x&flag", {{"=x", ""}, {"flag", ""}}},
        {"k=v=w", {{"k", "v=w"}}},
    };
    auto file = dir / "case A.zip";
    // A NUL and a high byte inside, so the upload must not stop at either.
    const std::string bytes = "PK\x03\x04\x00\xff binary"s;
    writeFileBytes(file, bytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        server.script("POST", "/up", {Reply::text("0\r\n")});
        ASSERT_TRUE(HttpUploadFile(client, server.baseUrl(), "/up", c.fields, "file1", file, "", memo));
        auto r = server.lastRequest();
        ASSERT_EQ(r->parts.size(), c.parts.size() + 1);
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(r->parts[i].name, c.parts[i].first);
            EXPECT_EQ(r->parts[i].content, c.parts[i].second);
            EXPECT_FALSE(r->parts[i].isFile());
        }
        const auto& filePart = r->parts.back();
        EXPECT_EQ(filePart.name, "file1");
        EXPECT_EQ(filePart.filename, "case A.zip");  // the base name, never the local path
        EXPECT_EQ(filePart.contentType, "application/octet-stream");
        EXPECT_EQ(filePart.content, bytes);
    }
}

// A field list goes out as its joined text would, but no value is split again.
TEST_F(HttpTest, UploadFieldListSendsAnEmptyValueAsNameWithEquals) {
    server.script("POST", "/up", {Reply::text("0\r\n")});
    auto file = dir / "Img.zip";
    writeFileBytes(file, "PK");
    const HttpFields fields = {{"form_id", ""}, {"verify", "a&b=c@d"}, {"case_no", "C1"}, {"k", "=x"}};
    ASSERT_TRUE(HttpUploadFile(client, server.baseUrl(), "/up", fields, "file", file, "", memo));
    auto r = server.lastRequest();
    std::vector<std::pair<std::string, std::string>> parts;
    for (const auto& p : r->parts)
        if (!p.isFile()) parts.emplace_back(p.name, p.content);
    EXPECT_THAT(parts, ElementsAre(std::pair<std::string, std::string>{"form_id=", ""},
                                   std::pair<std::string, std::string>{"verify", "a&b=c@d"},
                                   std::pair<std::string, std::string>{"case_no", "C1"},
                                   std::pair<std::string, std::string>{"k", "=x"}));
    EXPECT_EQ(UploadFieldsOnWire({{"a", ""}, {"b", "1"}}), SplitUploadFields("a=&b=1"));
}

TEST_F(HttpTest, UploadOfAMissingFileThrows) {
    EXPECT_THROW(HttpUploadFile(client, server.baseUrl(), "/up", "a=1", "f", dir / "none.zip", "", memo),
                 std::runtime_error);
    EXPECT_EQ(server.requestCount(), 0u);
}

// --- redirects -----------------------------------------------------------------------------

TEST_F(HttpTest, RedirectWithinTheServerIsFollowed) {
    server.script("GET", "/old", {Reply::redirect("/new?x=1")});
    server.script("GET", "/new", {Reply::text("0\r\nmoved")});
    ASSERT_TRUE(HttpGetText(client, url("/old"), "", "AUTH=1", memo));
    EXPECT_THAT(memo.lines(), ElementsAre("0", "moved"));
    auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].target, "/new?x=1");
    EXPECT_EQ(all[1].header("Cookie").value_or(""), "AUTH=1");
}

TEST_F(HttpTest, RedirectToAnotherServerIsNotFollowed) {
    FakeServer other;
    other.start();
    server.script("GET", "/old", {Reply::redirect(other.baseUrl() + "/steal")});
    EXPECT_FALSE(HttpGetText(client, url("/old"), "", "AUTH=secret", memo));
    EXPECT_EQ(LastHttpError.Code, 302);
    EXPECT_THAT(LastHttpError.Text, ::testing::StartsWith("Found"));
    EXPECT_EQ(other.requestCount(), 0u);
}

TEST_F(HttpTest, RedirectLoopStopsAfterFive) {
    server.script("GET", "/loop", {Reply::redirect("/loop")});
    EXPECT_FALSE(HttpGetText(client, url("/loop"), "", "", memo));
    EXPECT_EQ(LastHttpError.Code, 302);
    EXPECT_EQ(server.requestCount(), 6u);
}

TEST_F(HttpTest, PostRedirectedWith303BecomesAGet) {
    server.script("POST", "/up", {Reply::redirect("/done", 303)});
    server.script("GET", "/done", {Reply::text("0")});
    ASSERT_TRUE(HttpPostMultipart(client, url("/up"), HttpFields{{"a", "1"}}, "", memo));
    auto all = server.requests();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].method, "GET");
}

// --- proxy -------------------------------------------------------------------------------------

TEST(HttpProxyTest, ProxyServerTextIsSplitAtItsLastColon) {
    struct Case {
        std::string text, host;
        int port;
        std::string user, password;
    };
    const std::vector<Case> cases = {
        {"proxy:8080", "proxy", 8080, "", ""},
        {"proxy", "proxy", 80, "", ""},
        {"http://proxy.corp:3128/", "proxy.corp", 3128, "", ""},
        {"10.0.0.1:81", "10.0.0.1", 81, "", ""},
        {"[::1]:8081", "[::1]", 8081, "", ""},
        // Credentials never stay in the host.
        {"http://alice:s3cret@proxy.corp:3128", "proxy.corp", 3128, "alice", "s3cret"},
        {"bob:p%40ss%3Aw@proxy", "proxy", 80, "bob", "p@ss:w"},
    };
    for (const auto& c : cases) {
        LocalSettings s;
        s.proxy = c.text;
        LocalSettings::setCurrent(s);
        std::string host;
        int port = -7;
        ProxyCredentials login{"old", "old"};
        EXPECT_TRUE(IsProxyEnabled());
        GetProxyServer(host, port, &login);
        EXPECT_EQ(host, c.host) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(login.user, c.user) << c.text;
        EXPECT_EQ(login.password, c.password) << c.text;
    }
    for (const char* bad : {"proxy:80a", "alice:hunter2@proxy:99999"}) {
        LocalSettings s;
        s.proxy = bad;
        LocalSettings::setCurrent(s);
        std::string host;
        int port = 0;
        try {
            GetProxyServer(host, port);
            ADD_FAILURE() << bad << " accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos) << e.what();
        }
    }
    LocalSettings::setCurrent(LocalSettings{});
}

// Clears environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    explicit ScopedEnv(std::vector<std::string> names) {
        for (auto& n : names) {
            const char* v = std::getenv(n.c_str());
            saved_.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(n.c_str());
        }
    }
    ~ScopedEnv() {
        for (auto& [n, v] : saved_) {
            if (v)
                ::setenv(n.c_str(), v->c_str(), 1);
            else
                ::unsetenv(n.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(HttpProxyTest, EnvironmentIsTheFallbackAndNothingMeansNoProxy) {
    ScopedEnv clean({"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"});
    LocalSettings::setCurrent(LocalSettings{});
    std::string host = "x";
    int port = 1234;
    EXPECT_FALSE(IsProxyEnabled());
    GetProxyServer(host, port);
    EXPECT_EQ(host, "");
    EXPECT_EQ(port, 1234);

    ::setenv("http_proxy", "http://envproxy:3128", 1);
    EXPECT_TRUE(IsProxyEnabled());
    GetProxyServer(host, port);
    EXPECT_EQ(host, "envproxy");
    EXPECT_EQ(port, 3128);
    ::setenv("https_proxy", "secureproxy:8443", 1);
    GetProxyServer(host, port);
    EXPECT_EQ(host, "secureproxy");

    LocalSettings s;
    s.proxy = "setting:8080";
    LocalSettings::setCurrent(s);
    GetProxyServer(host, port);
    EXPECT_EQ(host, "setting");
    LocalSettings::setCurrent(LocalSettings{});
}

TEST_F(HttpTest, ProxyIsUsedOnlyWithTheSwitchOn) {
    FakeServer proxy;
    proxy.start();
    proxy.handle("*", "", [](const RecordedRequest&) { return Reply::text("0\r\nvia proxy"); });
    server.script("GET", "/svc", {Reply::text("0\r\ndirect")});

    // Switch off: no proxy, whatever the environment says.
    ScopedEnv clean({"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY"});
    ::setenv("http_proxy", ("127.0.0.1:" + std::to_string(proxy.port())).c_str(), 1);
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ASSERT_TRUE(HttpGetText(client, url("/svc"), "", "", memo));
    EXPECT_EQ(memo.line(1), "direct");
    EXPECT_EQ(proxy.requestCount(), 0u);

    // Switch on: the environment's proxy...
    UseProxy = true;
    ASSERT_TRUE(HttpGetText(client, url("/svc"), "", "", memo));
    EXPECT_EQ(memo.line(1), "via proxy");
    ::unsetenv("http_proxy");

    // ...and the local setting.
    LocalSettings s = LocalSettings::current();
    s.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    LocalSettings::setCurrent(s);
    ASSERT_TRUE(HttpGetText(client, "http://backoffice.invalid/svc", "a=1", "", memo));
    auto r = proxy.lastRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, "http://backoffice.invalid/svc?a=1");
    EXPECT_EQ(proxy.requestCount(), 2u);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(r->header("Proxy-Authorization"), std::nullopt);

    // A proxy login in the setting goes to the proxy as its credentials.
    s.proxy = "http://alice:s3cret@127.0.0.1:" + std::to_string(proxy.port());
    LocalSettings::setCurrent(s);
    ASSERT_TRUE(HttpGetText(client, "http://backoffice.invalid/svc", "a=2", "", memo));
    r = proxy.lastRequest();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->target, "http://backoffice.invalid/svc?a=2");
    EXPECT_EQ(r->header("Proxy-Authorization"), "Basic YWxpY2U6czNjcmV0");  // alice:s3cret
}

TEST_F(HttpTest, ProxyPortThatIsNotANumber) {
    LocalSettings s = LocalSettings::current();
    s.proxy = "proxy:80a";
    LocalSettings::setCurrent(s);
    UseProxy = true;
    server.script("GET", "/dl", {Reply::text("fresh")});

    // A text request meets it before sending and throws to the caller.
    EXPECT_THROW(HttpGetText(client, url("/svc"), "", "", memo), std::invalid_argument);

    // A download reports it as a failure on the way and keeps the earlier file.
    auto target = dir / "Language.Lng";
    writeFileBytes(target, "good old file");
    EXPECT_FALSE(HttpDownloadFile(client, server.baseUrl(), "/dl", "", target, "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_THAT(LastHttpError.Text, ::testing::HasSubstr("proxy setting"));
    EXPECT_EQ(readFileBytes(target), "good old file");
    EXPECT_EQ(memo.lineCount(), 0u);
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(server.requestCount(), 0u);
}

// --- TLS -----------------------------------------------------------------------------------------

class HttpsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pkiDir = new TempDir;
        pki = new fakeserver::TestPki(fakeserver::TestPki::create(pkiDir->path() / "ok"));
    }
    static void TearDownTestSuite() {
        delete pki;
        delete pkiDir;
    }
    void SetUp() override {
        FakeServer::Options o;
        o.certFile = pki->serverCert;
        o.keyFile = pki->serverKey;
        server = std::make_unique<FakeServer>(o);
        server->start();
        server->script("GET", "/svc", {Reply::text("0\r\nsecure")});
        LastHttpError = {};
    }
    void TearDown() override { LocalSettings::setCurrent(LocalSettings{}); }

    void trust(const std::filesystem::path& caFile) {
        LocalSettings s;
        s.caFile = caFile.string();
        LocalSettings::setCurrent(s);
    }

    static TempDir* pkiDir;
    static fakeserver::TestPki* pki;
    std::unique_ptr<FakeServer> server;
    HttpClient client;
    ReplyMemo memo;
};
TempDir* HttpsTest::pkiDir = nullptr;
fakeserver::TestPki* HttpsTest::pki = nullptr;

TEST_F(HttpsTest, UntrustedCertificateIsRefused) {
    trust({});
    EXPECT_FALSE(HttpGetText(client, server->baseUrl() + "/svc", "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_THAT(LastHttpError.Text, ::testing::HasSubstr("certificate"));
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(HttpsTest, CertificateFromAnotherAuthorityIsRefused) {
    auto otherPki = fakeserver::TestPki::create(pkiDir->path() / "other", "another CA");
    trust(otherPki.caCert);
    EXPECT_FALSE(HttpGetText(client, server->baseUrl() + "/svc", "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
}

TEST_F(HttpsTest, CaFileMakesTheServerTrusted) {
    trust(pki->caCert);
    ASSERT_TRUE(HttpGetText(client, server->baseUrl() + "/svc", "", "", memo)) << LastHttpError.Text;
    EXPECT_THAT(memo.lines(), ElementsAre("0", "secure"));
    EXPECT_TRUE(server->lastRequest()->tls);
    // The name in the certificate is checked: "localhost" is listed too.
    ASSERT_TRUE(HttpGetText(client, "https://localhost:" + std::to_string(server->port()) + "/svc", "", "", memo));
}

TEST_F(HttpsTest, CertificateForAnotherNameIsRefused) {
    trust(pki->caCert);
    // 127.0.0.2 is a loopback address too, but the certificate does not name it.
    FakeServer::Options o;
    o.host = "127.0.0.2";
    o.certFile = pki->serverCert;
    o.keyFile = pki->serverKey;
    FakeServer elsewhere(o);
    elsewhere.start();
    EXPECT_FALSE(HttpGetText(client, elsewhere.baseUrl() + "/svc", "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_THAT(LastHttpError.Text, ::testing::HasSubstr("127.0.0.2"));
    EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(HttpsTest, UnreadableCaFileIsAClearFailure) {
    trust(pkiDir->path() / "missing.pem");
    EXPECT_FALSE(HttpGetText(client, server->baseUrl() + "/svc", "", "", memo));
    EXPECT_EQ(LastHttpError.Code, -1);
    EXPECT_FALSE(LastHttpError.Text.empty());
}

}  // namespace
}  // namespace dokarscan::support
