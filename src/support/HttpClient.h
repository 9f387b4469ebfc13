#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/HttpEncoding.h"
#include "support/HttpError.h"
#include "support/ReplyMemo.h"

namespace dokarscan::support {

// Settings of the requests one form makes. Every request runs on the caller's
// thread and blocks it until it ends.
class HttpClient {
public:
    // Longest wait for the connection and for any data on it (not a total limit).
    std::chrono::milliseconds socketTimeout{60000};
    // Redirections followed, each only to the same scheme, host and port.
    int maxRedirects = 5;

    // Cookies go only to the host of this address (the control's `url`); when it is
    // not set they go to the host the request is made to.
    void setCookieOrigin(const std::string& url);
    const std::string& cookieHost() const { return cookieHost_; }

private:
    std::string cookieHost_;
};

// Longest text reply held in memory; a longer one fails the request. No real
// reply comes near it (file downloads go to a file and are not capped).
inline constexpr std::size_t kMaxTextReplyBytes = 8u << 20;

// Every operation returns true when the server answered 200; otherwise false with
// the reason in LastHttpError. `cookies` is the cookie text of the control, one
// "name=value" per line, sent as one Cookie header joined by "; ". The reply body
// (UTF-8) goes into `memo`.

// GET baseUrl + path + "?" + query into `localFile`. A body of at most 400 bytes
// whose first line is "NO_FILE", "NO_DATA", "nodata", "NO FILE" or "1" means the
// server has no file: the memo holds the body and the file is removed. Otherwise
// the memo holds "Loading" and "Received N bytes". After a failing status the file
// holds the server's error page; a transfer that fails on the way (refused, cut
// short, timed out) leaves any earlier `localFile` untouched and the memo empty.
// A body longer than `maxBytes` (0: no bound) fails on the way likewise.
// Throws when `localFile` cannot be created.
bool HttpDownloadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const std::string& query,
                      const std::filesystem::path& localFile, const std::string& cookies, ReplyMemo& memo,
                      std::size_t maxBytes = 0);

// POST of `body` (a url-encoded form text) as its UTF-8 bytes.
bool HttpPostForm(HttpClient& client, const std::string& url, const std::string& body, const std::string& cookies,
                  ReplyMemo& memo);
bool HttpPostForm(HttpClient& client, const std::string& url, const HttpFields& fields, const std::string& cookies,
                  ReplyMemo& memo);

// POST of a multipart/form-data body with one text part per field. The text form
// is split with ParseQueryString (throws on a repeated key).
bool HttpPostMultipart(HttpClient& client, const std::string& url, const std::string& query, const std::string& cookies,
                       ReplyMemo& memo);
bool HttpPostMultipart(HttpClient& client, const std::string& url, const HttpFields& fields, const std::string& cookies,
                       ReplyMemo& memo);

// GET url + "?" + query (the "?" also for an empty query).
bool HttpGetText(HttpClient& client, const std::string& url, const std::string& query, const std::string& cookies,
                 ReplyMemo& memo);
bool HttpGetText(HttpClient& client, const std::string& url, const HttpFields& query, const std::string& cookies,
                 ReplyMemo& memo);

// POST to baseUrl + path of a multipart/form-data body: one text part per field,
// then the file under `fileField` with its base name and
// "application/octet-stream". The text form is split with SplitUploadFields; a
// field list goes out as UploadFieldsOnWire gives it (an empty value as a part
// named name + "="). Throws when `localFile` cannot be opened.
bool HttpUploadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const std::string& fields,
                    const std::string& fileField, const std::filesystem::path& localFile, const std::string& cookies,
                    ReplyMemo& memo);
bool HttpUploadFile(HttpClient& client, const std::string& baseUrl, const std::string& path, const HttpFields& fields,
                    const std::string& fileField, const std::filesystem::path& localFile, const std::string& cookies,
                    ReplyMemo& memo);

}  // namespace dokarscan::support
