/*
 * Runs HTTP and HTTPS requests through libcurl: text GETs, url-encoded and multipart POSTs, file
 * uploads, and downloads into a local file. Each public call builds a Request and a BodySink, then
 * hands both to perform, which uses a fresh curl handle for every hop and follows redirections
 * itself, only within the first address's origin. Text calls end in finishText, which sets
 * LastHttpError and fills the memo. Downloads stream into a PartFile that replaces the target only
 * after a complete transfer. curl's global setup runs once per process before the first handle is
 * made.
 */
#include "support/HttpClient.h"

#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "support/CurlHandles.h"
#include "support/FormatMsg.h"
#include "support/HttpProxy.h"
#include "support/HttpTls.h"
#include "support/MessageLookup.h"
#include "support/PartFile.h"
#include "support/StringHelpers.h"

namespace dokarscan::support {

namespace {

// Sent wherever formContentType is set, which includes the GET and download requests, not only
// url-encoded POSTs.
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded;";
// Downloads of at most this many bytes are read back as text so that a marker on the first line
// can be checked.
constexpr std::size_t kSmallBody = 400;

// curl_global_init must not run twice or concurrently; call_once guarantees a single call even
// when the first requests race.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Scheme, host and port of an address; empty parts when it does not parse.
struct Origin {
    std::string scheme, host, port;
    // An address that does not parse gives three empty parts, which never equals a checked http or
    // https origin, so such a redirect target is refused.
    bool operator==(const Origin&) const = default;
};

Origin originOf(const std::string& url) {
    CurlUrlPtr u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    Origin o{CurlUrlPart(u.get(), CURLUPART_SCHEME), CurlUrlPart(u.get(), CURLUPART_HOST),
             CurlUrlPart(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
    o.scheme = AsciiLower(o.scheme);
    o.host = AsciiLower(o.host);
    return o;
}

// Where the body of one attempt goes: memory, or a file rewound for each attempt.
struct BodySink {
    std::string* buffer = nullptr;
    FILE* file = nullptr;
    std::size_t size = 0;
    // Set when a file write or truncation fails; it wins over tooLong when perform explains an
    // aborted transfer.
    bool writeFailed = false;
    // Bytes the body may have (0: any); past them the transfer fails.
    std::size_t limit = kMaxTextReplyBytes;
    bool tooLong = false;

    // Called at the start of each hop so that a redirect's body does not pile onto the body of the
    // previous reply.
    void reset() {
        size = 0;
        if (buffer) buffer->clear();
        if (file) {
            std::fflush(file);
            if (ftruncate(fileno(file), 0) != 0) writeFailed = true;
            std::rewind(file);
        }
    }
};

// Returning fewer bytes than received makes curl abort the transfer with a write error, which
// perform then reports through tooLong or writeFailed.
size_t writeBody(char* data, size_t one, size_t n, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t bytes = one * n;
    // A text reply is held in memory, and some files are read whole: a hostile
    // or broken server must not fill either.
    if (sink->limit && sink->size + bytes > sink->limit) {
        sink->tooLong = true;
        return 0;
    }
    if (sink->buffer) sink->buffer->append(data, bytes);
    if (sink->file && std::fwrite(data, 1, bytes, sink->file) != bytes) {
        sink->writeFailed = true;
        return 0;
    }
    // size counts only bytes that every destination accepted.
    sink->size += bytes;
    return bytes;
}

// Keeps the reason phrase of the last status line.
size_t readHeader(char* data, size_t one, size_t n, void* user) {
    auto* reason = static_cast<std::string*>(user);
    std::string line(data, one * n);
    // For "HTTP/1.1 404 Not Found", the text after the second space, "Not Found", is kept;
    // "HTTP/1.0 200" with no reason gives an empty string. A later status line, such as one after
    // a 100 reply, overwrites an earlier one.
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        auto first = line.find(' ');
        auto second = first == std::string::npos ? std::string::npos : line.find(' ', first + 1);
        *reason = second == std::string::npos ? std::string() : line.substr(second + 1);
    }
    return one * n;
}

// Joins non-empty lines, split at CR or LF: "a=1\r\nb=2" becomes "Cookie: a=1; b=2". Input with no
// cookie text gives an empty string, and then no header is added.
std::string cookieHeader(const std::string& cookies) {
    std::string joined;
    std::size_t start = 0;
    while (start < cookies.size()) {
        std::size_t end = cookies.find_first_of("\r\n", start);
        if (end == std::string::npos) end = cookies.size();
        std::string line = cookies.substr(start, end - start);
        if (!line.empty()) {
            if (!joined.empty()) joined += "; ";
            joined += line;
        }
        start = end + 1;
    }
    return joined.empty() ? std::string() : "Cookie: " + joined;
}

// Taken by value in perform, so redirects can rewrite url and drop the form without touching the
// caller's copy; parts points at the caller's fields, which must outlive the call.
struct Request {
    std::string url;
    bool post = false;
    std::string body;                   // url-encoded form text when post without multipart
    const HttpFields* parts = nullptr;  // multipart text parts
    std::string fileField;              // multipart file part when not empty
    std::filesystem::path file;
    bool formContentType = false;
};

struct Outcome {
    // True for any answered status, errors included; status and reason may also be set when the
    // transfer broke off after the headers.
    bool completed = false;  // the server answered
    long status = 0;
    std::string reason;
    std::string error;  // why it did not complete
};

// One exchange. Redirections are followed here, only within the same origin.
Outcome perform(HttpClient& client, Request request, const std::string& cookies, BodySink& sink) {
    globalInit();
    Outcome out;
    // Fixed from the first address; every redirect target is compared with it, so a chain A to A
    // to B stops at B.
    const Origin start = originOf(request.url);
    if (start.scheme != "http" && start.scheme != "https") {
        out.error = "not an http or https address: " + request.url;
        return out;
    }
    const std::string cookieLine = cookieHeader(cookies);
    // When no cookie origin is set, cookies go to any host; otherwise only to a first address with
    // that host, and redirects never leave its origin.
    const bool sendCookies = !cookieLine.empty() && (client.cookieHost().empty() || client.cookieHost() == start.host);

    // hop counts the redirects already followed; each hop uses a new handle, so no connection is
    // reused between hops.
    for (int hop = 0;; ++hop) {
        CurlPtr curl(curl_easy_init());
        if (!curl) {
            out.error = "cannot start an HTTP request";
            return out;
        }
        CURL* c = curl.get();
        std::array<char, CURL_ERROR_SIZE> errorText{};
        std::string reason;
        sink.reset();

        curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        // Every request uses HTTP/1.0.
        curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(c, CURLOPT_USERAGENT, "dokarscan");
        // curl's own following is off so that the origin check and the method rules below decide
        // each hop.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText.data());
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, readHeader);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, &reason);
        auto waitMs = static_cast<long>(client.socketTimeout.count());
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, waitMs);
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Less than one byte per second for the timeout rounded up to whole seconds aborts: 1500
        // ms gives 2 s, and 0 ms still gives 1 s.
        curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, (waitMs + 999) / 1000));
        applyTlsSettings(c, nullptr);

        if (UseProxy && IsProxyEnabled()) {
            std::string host;
            int port = 80;
            ProxyCredentials login;
            GetProxyServer(host, port, &login);
            curl_easy_setopt(c, CURLOPT_PROXY, host.c_str());
            curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(port));
            if (!login.user.empty() || !login.password.empty()) {
                curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, login.user.c_str());
                curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, login.password.c_str());
            }
            // An empty NOPROXY also overrides any no_proxy setting in the environment.
            curl_easy_setopt(c, CURLOPT_NOPROXY, "");  // every request goes through it
        } else {
            curl_easy_setopt(c, CURLOPT_PROXY, "");  // also ignore the environment
        }

        curl_slist* raw = nullptr;
        // An empty "Expect:" stops curl from waiting for a 100-continue reply before sending a
        // POST body.
        raw = curl_slist_append(raw, "Expect:");
        if (request.formContentType) raw = curl_slist_append(raw, kFormContentType);
        if (sendCookies) raw = curl_slist_append(raw, cookieLine.c_str());
        CurlSlistPtr headers(raw);
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

        CurlMimePtr mime;
        if (request.post) {
            if (request.parts || !request.fileField.empty()) {
                mime.reset(curl_mime_init(c));
                if (request.parts) {
                    for (const auto& [name, value] : *request.parts) {
                        curl_mimepart* part = curl_mime_addpart(mime.get());
                        curl_mime_name(part, name.c_str());
                        curl_mime_data(part, value.data(), value.size());
                    }
                }
                if (!request.fileField.empty()) {
                    curl_mimepart* part = curl_mime_addpart(mime.get());
                    curl_mime_name(part, request.fileField.c_str());
                    curl_mime_filedata(part, request.file.c_str());
                    curl_mime_filename(part, request.file.filename().c_str());
                    curl_mime_type(part, "application/octet-stream");
                }
                // The mime handle lives until the end of the hop because curl reads the parts
                // during curl_easy_perform.
                curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
            } else {
                curl_easy_setopt(c, CURLOPT_POST, 1L);
                curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                // The size is set first so that the copy takes exactly that many bytes; the copy
                // frees the request from keeping body alive.
                curl_easy_setopt(c, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            }
        }

        CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK) {
            if (sink.writeFailed)
                out.error = "cannot write the downloaded data";
            else if (sink.tooLong)
                out.error = "the reply is longer than " + std::to_string(sink.limit) + " bytes";
            else
                out.error = errorText[0] ? std::string(errorText.data()) : std::string(curl_easy_strerror(rc));
            curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
            out.reason = reason;
            return out;
        }
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
        out.reason = reason;
        out.completed = true;

        // Any other status, 304 included, is returned as it is.
        const bool redirect =
            out.status == 301 || out.status == 302 || out.status == 303 || out.status == 307 || out.status == 308;
        char* location = nullptr;
        curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &location);
        // A redirect status without a Location is returned as completed.
        if (!redirect || !location) return out;
        std::string next(location);
        // A refused redirect still counts as completed, but its 3xx status makes finishText report
        // failure with this reason.
        if (originOf(next) != start) {
            out.reason += " (redirect to another server not followed: " + next + ")";
            return out;
        }
        // With maxRedirects 2, hops 0 and 1 follow and hop 2 stops; with 0, no redirect is
        // followed.
        if (hop >= client.maxRedirects) {
            out.reason += " (too many redirects)";
            return out;
        }
        request.url = next;
        // A form sent with POST is not sent again after 301, 302 or 303.
        if (out.status != 307 && out.status != 308) {
            request.post = false;
            request.parts = nullptr;
            request.fileField.clear();
        }
    }
}

// The four text operations share this ending.
bool finishText(const Outcome& outcome, const std::string& body, ReplyMemo& memo) {
    // Only 200 counts as success; -1 marks a request that got no answer. The memo gets the body
    // even on failure.
    bool ok = outcome.completed && outcome.status == 200;
    if (!outcome.completed)
        LastHttpError = {-1, outcome.error};
    else if (!ok)
        LastHttpError = {static_cast<int>(outcome.status), outcome.reason};
    memo.setText(body);
    return ok;
}

// The body is held in memory, capped by BodySink's default limit.
bool textRequest(HttpClient& client, Request request, const std::string& cookies, ReplyMemo& memo) {
    memo.clear();
    std::string body;
    BodySink sink;
    sink.buffer = &body;
    Outcome outcome = perform(client, std::move(request), cookies, sink);
    return finishText(outcome, body, memo);
}

// The "?" is added even for an empty query, giving "url?".
std::string withQuery(const std::string& url, const std::string& query) {
    return url + "?" + HttpEscapeQueryText(query);
}

void requireReadable(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // The exception is not caught on the way out, so it reaches the caller of HttpUploadFile.
    if (!in) throw std::runtime_error(FormatMsg(GetMsg("無法開啟要上傳的檔案\"%s\""), {file.string()}));
}

}  // namespace

void HttpClient::setCookieOrigin(const std::string& url) {
    // An empty address clears the origin, and cookies then go to any host; an address that does
    // not parse has the same effect.
    cookieHost_ = url.empty() ? std::string() : originOf(url).host;
}

bool HttpDownloadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const std::string& query,
                      const std::filesystem::path& localFile, const std::string& cookies, ReplyMemo& memo,
                      std::size_t maxBytes) {
    memo.clear();
    PartFile part(localFile);
    memo.addLine("Loading");

    BodySink sink;
    sink.file = part.stream();
    // A maxBytes of 0 accepts a body of any size.
    sink.limit = maxBytes;
    Request request;
    request.url = withQuery(baseUrl + path, query);
    request.formContentType = true;
    Outcome outcome;
    try {
        outcome = perform(client, request, cookies, sink);
    } catch (const std::exception& e) {
        // A download reports a bad proxy setting like any failure on the way.
        outcome = Outcome{};
        outcome.error = e.what();
    }
    // Closed before any check because commit needs the finished file, and a failed close means the
    // data may be incomplete.
    const bool closedOk = !part.close();

    std::error_code ec;
    if (!outcome.completed || !closedOk) {
        // Nothing half-written takes the place of what was there: the part goes with `part`.
        memo.addLine("Failed : " + std::to_string(outcome.status) + " " + outcome.reason);
        LastHttpError = {-1, closedOk ? outcome.error : "cannot write " + localFile.string()};
        memo.clear();  // the small-body rule finds an empty body
        return false;
    }
    memo.addLine("Received " + std::to_string(sink.size) + " bytes");
    // The body is committed before the status is checked, so the body of a completed non-200 reply
    // replaces the local file.
    if (part.commit()) {
        LastHttpError = {-1, "cannot write " + localFile.string()};
        return false;
    }
    if (outcome.status != 200) {
        LastHttpError = {static_cast<int>(outcome.status), outcome.reason};
        return false;
    }
    // For example, a 9-byte body "NO_FILE\r\n" gives the first line "NO_FILE", so the file is
    // removed and the call still returns true.
    if (sink.size <= kSmallBody) {
        std::ifstream in(localFile, std::ios::binary);
        std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The file's text: a UTF-8 byte-order mark is not part of its first line.
        if (body.rfind("\xEF\xBB\xBF", 0) == 0) body.erase(0, 3);
        memo.setText(body);
        const std::string first = memo.line(0);
        if (first == "NO_FILE" || first == "NO_DATA" || first == "nodata" || first == "NO FILE" || first == "1")
            std::filesystem::remove(localFile, ec);
    }
    return true;
}

bool HttpPostForm(HttpClient& client, const std::string& url, const std::string& body, const std::string& cookies,
                  ReplyMemo& memo) {
    Request request;
    request.url = url;
    request.post = true;
    // Escaped here, so both POST overloads go out escaped.
    request.body = HttpEscapeQueryText(body);
    request.formContentType = true;
    return textRequest(client, std::move(request), cookies, memo);
}

bool HttpPostForm(HttpClient& client, const std::string& url, const HttpFields& fields, const std::string& cookies,
                  ReplyMemo& memo) {
    return HttpPostForm(client, url, HttpQuery(fields), cookies, memo);
}

bool HttpPostMultipart(HttpClient& client, const std::string& url, const std::string& query, const std::string& cookies,
                       ReplyMemo& memo) {
    TDC parsed;
    ParseQueryString(query, parsed);
    // Only the first parsed record is sent; a query that yields none sends no parts.
    return HttpPostMultipart(client, url, parsed.empty() ? HttpFields{} : parsed.front(), cookies, memo);
}

bool HttpPostMultipart(HttpClient& client, const std::string& url, const HttpFields& fields, const std::string& cookies,
                       ReplyMemo& memo) {
    Request request;
    request.url = url;
    request.post = true;
    // No form content type is added: curl sets the multipart type and boundary itself.
    request.parts = &fields;
    return textRequest(client, std::move(request), cookies, memo);
}

bool HttpGetText(HttpClient& client, const std::string& url, const std::string& query, const std::string& cookies,
                 ReplyMemo& memo) {
    Request request;
    request.url = withQuery(url, query);
    request.formContentType = true;
    return textRequest(client, std::move(request), cookies, memo);
}

bool HttpGetText(HttpClient& client, const std::string& url, const HttpFields& query, const std::string& cookies,
                 ReplyMemo& memo) {
    return HttpGetText(client, url, HttpQuery(query), cookies, memo);
}

namespace {

// `parts` are the text parts exactly as they go out.
bool uploadParts(HttpClient& client, const std::string& url, const HttpFields& parts, const std::string& fileField,
                 const std::filesystem::path& localFile, const std::string& cookies, ReplyMemo& memo) {
    // Checked before the request so that an unreadable file fails with its own message rather than
    // a transfer error.
    requireReadable(localFile);
    Request request;
    request.url = url;
    request.post = true;
    request.parts = &parts;
    request.fileField = fileField;
    request.file = localFile;
    return textRequest(client, std::move(request), cookies, memo);
}

}  // namespace

bool HttpUploadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const std::string& fields,
                    const std::string& fileField, const std::filesystem::path& localFile, const std::string& cookies,
                    ReplyMemo& memo) {
    return uploadParts(client, baseUrl + path, SplitUploadFields(fields), fileField, localFile, cookies, memo);
}

bool HttpUploadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const HttpFields& fields,
                    const std::string& fileField, const std::filesystem::path& localFile, const std::string& cookies,
                    ReplyMemo& memo) {
    return uploadParts(client, baseUrl + path, UploadFieldsOnWire(fields), fileField, localFile, cookies, memo);
}

}  // namespace dokarscan::support
