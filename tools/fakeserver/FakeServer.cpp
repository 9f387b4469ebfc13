/*
 * Runs an httplib HTTP or HTTPS server on a background thread that records every request and
 * answers it from scripted replies, prefix routes or files under a data folder. install's handlers
 * read the body or the multipart parts. record parses the path, query and form fields into a
 * RecordedRequest, dispatch picks a reply, and play writes it, with an optional delay or
 * truncation. Routes, scripts and the recorded list share one mutex, so tests may add routes or
 * read requests while the server thread answers. stop, also run by the destructor, wakes delayed
 * replies before joining the thread.
 */
#include "FakeServer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace dokarscan::fakeserver {

namespace {

// Runs std::tolower on each byte cast to unsigned char, which keeps negative char values out of
// tolower's domain. Strings of different lengths never match.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns -1 for anything that is not a hex digit. Callers use this to copy a malformed escape as
// literal text.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes form-encoded text: "a+b%41" becomes "a bA". The check i + 2 < s.size() requires both
// digits to exist, so a trailing "%4" or a non-hex "%zz" is copied unchanged.
std::string formDecode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits on "&", then each item on its first "=". "a=1&b&&c=x=y" yields (a,1), (b,"") and
// (c,"x=y"), skipping the empty item. Decoding happens after splitting, so "%26" stays inside its
// value. Pairs are appended in order, duplicates included, and empty text adds nothing.
void addFormPairs(const std::string& text, std::vector<std::pair<std::string, std::string>>& out) {
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            if (eq == std::string::npos)
                out.emplace_back(formDecode(item), "");
            else
                out.emplace_back(formDecode(item.substr(0, eq)), formDecode(item.substr(eq + 1)));
        }
        if (end == text.size()) break;
        start = end + 1;
    }
}

// A decoded request path that stays inside the data folder, or empty.
std::filesystem::path fileUnder(const std::filesystem::path& root, const std::string& rawPath) {
    // Percent-decodes but keeps "+" as it is, because "+" is literal in a path.
    std::string decoded;
    for (std::size_t i = 0; i < rawPath.size(); ++i) {
        if (rawPath[i] == '%' && i + 2 < rawPath.size() && hexValue(rawPath[i + 1]) >= 0 &&
            hexValue(rawPath[i + 2]) >= 0) {
            decoded += static_cast<char>(hexValue(rawPath[i + 1]) * 16 + hexValue(rawPath[i + 2]));
            i += 2;
        } else {
            decoded += rawPath[i];
        }
    }
    std::filesystem::path rel;
    std::size_t start = 0;
    // Walks the "/"-separated components. Empty and "." components are dropped, so "/a/./b" maps
    // to root/a/b. A "..", a backslash or a NUL rejects the whole path, and since decoding came
    // first, "%2e%2e" is rejected too.
    while (start < decoded.size()) {
        std::size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        std::string comp = decoded.substr(start, end - start);
        if (comp == ".." || comp.find('\\') != std::string::npos || comp.find('\0') != std::string::npos) return {};
        if (!comp.empty() && comp != ".") rel /= comp;
        start = end + 1;
    }
    // A path such as "/" has no components, so the data folder itself is never served.
    if (rel.empty()) return {};
    return root / rel;
}

}  // namespace

// Header names match without regard to case, and the first match wins when a name repeats.
std::optional<std::string> RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers)
        if (equalsIgnoringCase(k, name)) return v;
    return std::nullopt;
}

// Names match exactly and the first match wins. record adds query pairs before body fields, so a
// query field shadows a body field of the same name.
std::optional<std::string> RecordedRequest::param(const std::string& name) const {
    for (const auto& [k, v] : params)
        if (k == name) return v;
    return std::nullopt;
}

// The pointer goes into parts and is valid only while this request lives and parts is unchanged.
const RecordedPart* RecordedRequest::part(const std::string& name) const {
    for (const auto& p : parts)
        if (p.name == name) return &p;
    return nullptr;
}

Reply Reply::text(std::string body, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

Reply Reply::empty(int code) {
    Reply r;
    r.status = code;
    return r;
}

// Sets only the status and a Location header; the body stays empty.
Reply Reply::redirect(const std::string& location, int code) {
    Reply r;
    r.status = code;
    r.headers.emplace_back("Location", location);
    return r;
}

// FakeServer forwards every call here, and the server thread captures a raw pointer to this
// object.
class FakeServerImpl {
public:
    explicit FakeServerImpl(FakeServer::Options o) : options(std::move(o)) {}

    // order is the insertion index, which lets a later route win over an earlier one with an
    // equally long prefix.
    struct Route {
        std::string method;
        std::string prefix;
        Handler handler;
        std::size_t order;
    };
    // next stops growing at replies.size(), so once the list runs out its last reply repeats.
    struct Script {
        std::vector<Reply> replies;
        std::size_t next = 0;
    };

    FakeServer::Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    // stopping cuts delayed replies short. listenEnded lets start stop waiting if
    // listen_after_bind returns without the accept loop ever running.
    std::atomic<bool> stopping{false};
    std::atomic<bool> listenEnded{false};

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    std::vector<Route> routes;
    std::map<std::pair<std::string, std::string>, Script> scripts;
    std::vector<RecordedRequest> recorded;

    // Splits the target at the first "?": "/a?x=1" gives path "/a" and query "x=1", and
    // hasQueryMark tells "/a?" from "/a". Params collect query pairs, then URL-encoded body pairs,
    // then non-file multipart fields, in that order. Only the push into recorded happens under the
    // mutex; the returned copy is what dispatch sees.
    RecordedRequest record(const httplib::Request& req, std::vector<RecordedPart> parts, std::string body) {
        RecordedRequest r;
        r.method = req.method;
        r.target = req.target;
        std::size_t q = req.target.find('?');
        r.path = req.target.substr(0, q);
        if (q != std::string::npos) {
            r.hasQueryMark = true;
            r.query = req.target.substr(q + 1);
        }
        r.version = req.version;
        for (const auto& [k, v] : req.headers) r.headers.emplace_back(k, v);
        r.tls = isTls();
        addFormPairs(r.query, r.params);
        auto type = r.header("Content-Type").value_or("");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) addFormPairs(body, r.params);
        for (const auto& p : parts)
            if (!p.isFile()) r.params.emplace_back(p.name, p.content);
        r.parts = std::move(parts);
        r.body = std::move(body);
        std::lock_guard lock(mutex);
        recorded.push_back(r);
        return r;
    }

    bool isTls() const { return !options.certFile.empty() && !options.keyFile.empty(); }

    // Picks the reply in this precedence: a script for the exact method and path, then a "*"
    // script for the path, then the longest matching route prefix, then a dataDir file for GET or
    // HEAD, and otherwise a 404.
    Reply dispatch(const RecordedRequest& r) {
        Handler chosen;
        {
            std::lock_guard lock(mutex);
            auto it = scripts.find({r.method, r.path});
            if (it == scripts.end()) it = scripts.find({"*", r.path});
            if (it != scripts.end() && !it->second.replies.empty()) {
                Script& s = it->second;
                // With replies A and B, the first call sends A and moves next to 1, and the second
                // sends B and moves it to 2. Later calls clamp to index 1 and keep sending B.
                Reply reply = s.replies[std::min(s.next, s.replies.size() - 1)];
                if (s.next < s.replies.size()) ++s.next;
                return reply;
            }
            const Route* best = nullptr;
            for (const auto& route : routes) {
                // A GET route also answers HEAD requests.
                if (route.method != "*" && route.method != r.method && !(r.method == "HEAD" && route.method == "GET"))
                    continue;
                if (r.path.rfind(route.prefix, 0) != 0) continue;
                if (!best || route.prefix.size() > best->prefix.size() ||
                    (route.prefix.size() == best->prefix.size() && route.order > best->order))
                    best = &route;
            }
            // The handler is copied out and only called after the lock is released, so a handler
            // may call handle, script or requests without deadlocking.
            if (best) chosen = best->handler;
        }
        if (chosen) return chosen(r);
        // The whole file is sent as octet-stream. A missing file, a folder or a rejected path
        // falls through to 404.
        if (!options.dataDir.empty() && (r.method == "GET" || r.method == "HEAD")) {
            auto file = fileUnder(options.dataDir, r.path);
            std::error_code ec;
            if (!file.empty() && std::filesystem::is_regular_file(file, ec)) {
                std::ifstream in(file, std::ios::binary);
                Reply reply;
                reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                reply.contentType = "application/octet-stream";
                return reply;
            }
        }
        return Reply::text("Not Found", 404);
    }

    void play(const Reply& reply, httplib::Response& res) {
        // wait_for releases the mutex while it waits, so other requests keep going, and stop ends
        // the wait early through the predicate.
        if (reply.delay.count() > 0) {
            std::unique_lock lock(mutex);
            stopSignal.wait_for(lock, reply.delay, [this] { return stopping.load(); });
        }
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        // The full body length is announced, but at most truncateAfter bytes are sent. A 10-byte
        // body with truncateAfter 4 advertises 10 and sends 4 before the connection drops.
        if (reply.truncateAfter) {
            auto body = std::make_shared<std::string>(reply.body);
            std::size_t sendBytes = std::min(*reply.truncateAfter, body->size());
            res.set_content_provider(body->size(), reply.contentType,
                                     [body, sendBytes](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset < sendBytes) sink.write(body->data() + offset, sendBytes - offset);
                                         // Returning false drops the connection short of the announced length.
                                         return false;
                                     });
        } else {
            res.set_content(reply.body, reply.contentType);
        }
    }

    void answer(const httplib::Request& req, httplib::Response& res, std::vector<RecordedPart> parts,
                std::string body) {
        RecordedRequest r = record(req, std::move(parts), std::move(body));
        play(dispatch(r), res);
    }

    void install() {
        // GET, DELETE and OPTIONS use the body httplib has already read. POST, PUT and PATCH use
        // the content reader, so multipart parts are captured one by one.
        auto plain = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res, {}, req.body); };
        auto withBody = [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& reader) {
            std::vector<RecordedPart> parts;
            std::string body;
            bool whole = false;
            if (req.is_multipart_form_data()) {
                whole = reader(
                    [&](const httplib::MultipartFormData& header) {
                        // Each part header opens a new entry, and the data chunks that follow are
                        // appended to the last one.
                        parts.push_back({header.name, header.filename, header.content_type, {}});
                        return true;
                    },
                    [&](const char* data, std::size_t n) {
                        parts.back().content.append(data, n);
                        return true;
                    });
            } else {
                whole = reader([&](const char* data, std::size_t n) {
                    body.append(data, n);
                    return true;
                });
            }
            // A body cut short is no request: recording and answering it would let
            // a test pass on a broken upload.
            if (!whole) {
                res.status = 400;
                res.set_content("request body cut short", "text/plain");
                return;
            }
            answer(req, res, std::move(parts), std::move(body));
        };
        // ".*" sends every path to these handlers, so dispatch makes all the choices itself.
        const std::string any = ".*";
        server->Get(any, plain);
        server->Delete(any, plain);
        server->Options(any, plain);
        server->Post(any, withBody);
        server->Put(any, withBody);
        server->Patch(any, withBody);
        // A one-second keep-alive limit bounds how long an idle connection stays open, and reads
        // and writes are each capped at ten seconds.
        server->set_keep_alive_timeout(1);
        server->set_read_timeout(10, 0);
        server->set_write_timeout(10, 0);
    }
};

FakeServer::FakeServer() : FakeServer(Options{}) {}

FakeServer::FakeServer(Options options) : impl_(std::make_unique<FakeServerImpl>(std::move(options))) {}

FakeServer::~FakeServer() { stop(); }

// A second start on a running server does nothing. TLS is used when both certFile and keyFile are
// set. Port 0 lets httplib pick a free port, which port() then reports. A failed certificate load
// or bind resets server and throws, so a later start can try again.
void FakeServer::start() {
    if (impl_->server) return;
    if (impl_->isTls()) {
        impl_->server =
            std::make_unique<httplib::SSLServer>(impl_->options.certFile.c_str(), impl_->options.keyFile.c_str());
    } else {
        impl_->server = std::make_unique<httplib::Server>();
    }
    if (!impl_->server->is_valid()) {
        impl_->server.reset();
        throw std::runtime_error("fakeserver: cannot load the certificate or key");
    }
    impl_->install();
    const auto& o = impl_->options;
    int port = o.port;
    if (port == 0) {
        port = impl_->server->bind_to_any_port(o.host);
        if (port <= 0) port = -1;
    } else if (!impl_->server->bind_to_port(o.host, port)) {
        port = -1;
    }
    if (port < 0) {
        impl_->server.reset();
        throw std::runtime_error("fakeserver: cannot listen on " + o.host + ":" + std::to_string(o.port));
    }
    impl_->port = port;
    impl_->stopping = false;
    // The socket already listens after the bind, so clients can connect from here on.
    impl_->listenEnded = false;
    // The raw impl pointer stays valid because stop, which the destructor runs, joins this thread
    // before impl_ is destroyed.
    impl_->thread = std::thread([impl = impl_.get()] {
        impl->server->listen_after_bind();
        impl->listenEnded = true;
    });
    // httplib's stop() does nothing before the accept loop runs, and joining would
    // then wait forever: wait for the loop however long a loaded machine takes.
    while (!impl_->server->is_running() && !impl_->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FakeServer::stop() {
    // Returns at once before start or after an earlier stop, because server is reset at the end.
    if (!impl_ || !impl_->server) return;
    {
        // stopping is set under the mutex before notify_all, so a reply waiting in play cannot
        // miss the signal between its predicate check and its wait.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopSignal.notify_all();
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

int FakeServer::port() const { return impl_->port; }

bool FakeServer::isTls() const { return impl_->isTls(); }

std::string FakeServer::baseUrl() const {
    return std::string(isTls() ? "https://" : "http://") + impl_->options.host + ":" + std::to_string(impl_->port);
}

const FakeServer::Options& FakeServer::options() const { return impl_->options; }

// Routes may be added before or after start; the current route count becomes order.
void FakeServer::handle(const std::string& method, const std::string& pathPrefix, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes.push_back({method, pathPrefix, std::move(handler), impl_->routes.size()});
}

// Setting a script again for the same method and path replaces it and starts over at the first
// reply. An empty list makes dispatch fall through to routes.
void FakeServer::script(const std::string& method, const std::string& path, std::vector<Reply> replies) {
    std::lock_guard lock(impl_->mutex);
    impl_->scripts[{method, path}] = FakeServerImpl::Script{std::move(replies), 0};
}

// Returns a copy, so callers can inspect it while the server keeps recording.
std::vector<RecordedRequest> FakeServer::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded;
}

std::optional<RecordedRequest> FakeServer::lastRequest() const {
    std::lock_guard lock(impl_->mutex);
    if (impl_->recorded.empty()) return std::nullopt;
    return impl_->recorded.back();
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->recorded.size();
}

void FakeServer::clearRequests() {
    std::lock_guard lock(impl_->mutex);
    impl_->recorded.clear();
}

}  // namespace dokarscan::fakeserver
