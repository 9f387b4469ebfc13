#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dokarscan::fakeserver {

// One part of a multipart/form-data body, in the order it arrived.
struct RecordedPart {
    std::string name;
    std::string filename;  // empty for a text field
    std::string contentType;
    std::string content;  // the part's bytes
    bool isFile() const { return !filename.empty(); }
};

// What the server received for one request.
struct RecordedRequest {
    std::string method;
    std::string target;         // request target exactly as sent ("/a/b?x=1", "/a?")
    std::string path;           // target before "?" (not decoded)
    std::string query;          // raw text after the first "?" (not decoded); empty when none
    bool hasQueryMark = false;  // the target held a "?"
    std::string version;        // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers;  // grouped by name
    std::string body;                                          // raw body (empty for multipart)
    std::vector<RecordedPart> parts;                           // multipart parts in order
    // Decoded name/value pairs of the query, of a url-encoded body and of the text parts.
    std::vector<std::pair<std::string, std::string>> params;
    bool tls = false;

    // First header of that name (ignoring case); nullopt when absent.
    std::optional<std::string> header(const std::string& name) const;
    // First decoded parameter of that name; nullopt when absent.
    std::optional<std::string> param(const std::string& name) const;
    // First multipart part of that name; nullptr when absent.
    const RecordedPart* part(const std::string& name) const;
};

// A reply the server plays.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    // Wait this long before answering (cut short when the server stops).
    std::chrono::milliseconds delay{0};
    // When set: announce the whole body's length but send only this many bytes,
    // then drop the connection.
    std::optional<std::size_t> truncateAfter;

    static Reply text(std::string body, int status = 200);
    static Reply empty(int code);  // empty body
    static Reply redirect(const std::string& location, int code = 302);
};

using Handler = std::function<Reply(const RecordedRequest&)>;

class FakeServerImpl;

// A loopback web server for tests and the demo. Runs on its own threads; every
// request is recorded, then answered by the handler of the longest matching path
// prefix (latest registration wins on ties), else by a file of the data folder,
// else with 404.
class FakeServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;                    // 0: an ephemeral port
        std::filesystem::path dataDir;   // files served under their paths; empty: none
        std::filesystem::path certFile;  // both set: HTTPS
        std::filesystem::path keyFile;
    };

    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // Binds and starts answering; returns once connections are accepted.
    // Throws std::runtime_error when the port cannot be bound.
    void start();
    // Stops and joins the server threads. Also done by the destructor.
    void stop();

    int port() const;
    bool isTls() const;
    // "http://127.0.0.1:PORT" or "https://127.0.0.1:PORT" (no trailing "/").
    std::string baseUrl() const;
    const Options& options() const;

    // Extension point: `handler` answers requests whose method is `method` ("*" for
    // any) and whose path starts with `pathPrefix` ("/service/x/" or an exact path).
    void handle(const std::string& method, const std::string& pathPrefix, Handler handler);
    // Scripted replies for one exact path: played in order, the last one repeats.
    void script(const std::string& method, const std::string& path, std::vector<Reply> replies);

    // Everything received so far, oldest first.
    std::vector<RecordedRequest> requests() const;
    std::optional<RecordedRequest> lastRequest() const;
    std::size_t requestCount() const;
    void clearRequests();

private:
    std::unique_ptr<FakeServerImpl> impl_;
};

}  // namespace dokarscan::fakeserver
