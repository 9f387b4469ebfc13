/*
 * Performs the start-up's HTTP GET requests with libcurl and reads the replies by the server's
 * conventions. get does one request with the cookie lines and the optional proxy, and returns the
 * status code and reason. HttpGetText keeps the body as reply text and HttpDownloadFile writes it
 * to a file. ReplyLine and CheckReply turn the reply text into success, or into a message in
 * lastError. The proxy flag is process-wide and is only ever switched on.
 */
#include "control/StartupStandIns.h"

#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "support/LocalSettings.h"
#include "support/MessageLookup.h"

namespace dokarscan::control::standin {

namespace {

bool gUseProxy = false;

const char* const kLoginTag = "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>";

// This is libcurl's write callback: returning the full byte count tells libcurl every byte was
// taken, and any other count would abort the transfer.
size_t appendToString(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}

// Called once per header line. From a status line such as "HTTP/1.1 404 Not Found\r\n" it keeps
// "Not Found", and a later status line overwrites an earlier one.
size_t collectHeader(char* data, size_t size, size_t n, void* user) {
    std::string line(data, size * n);
    if (line.rfind("HTTP/", 0) == 0) {
        auto sp1 = line.find(' ');
        auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
        std::string reason = sp2 == std::string::npos ? "" : line.substr(sp2 + 1);
        while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
        *static_cast<std::string*>(user) = reason;
    }
    return size * n;
}

HttpResult get(const std::string& url, const std::string& cookies, std::string& body) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    HttpResult r;
    std::string reason;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &reason);
    curl_easy_setopt(curl.get(), CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    const auto& ls = support::LocalSettings::current();
    if (!ls.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, ls.caFile.c_str());
    // An empty proxy string makes libcurl use no proxy at all, including one named in the
    // environment.
    curl_easy_setopt(curl.get(), CURLOPT_PROXY, gUseProxy ? ls.proxy.c_str() : "");
    std::string cookieHeader;
    // Each non-blank line of the cookie text becomes one cookie, so "a=1\r\nb=2" is sent as "a=1;
    // b=2".
    std::istringstream lines(cookies);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (!cookieHeader.empty()) cookieHeader += "; ";
        cookieHeader += line;
    }
    if (!cookieHeader.empty()) curl_easy_setopt(curl.get(), CURLOPT_COOKIE, cookieHeader.c_str());
    CURLcode rc = curl_easy_perform(curl.get());
    // A transport failure reports code -1 with libcurl's message and ok false. Otherwise ok holds
    // only for status 200, and any other status keeps its code and reason.
    if (rc != CURLE_OK) {
        r.code = -1;
        r.text = curl_easy_strerror(rc);
        return r;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    r.code = static_cast<int>(status);
    r.text = reason;
    r.ok = status == 200;
    return r;
}

}  // namespace

HttpResult HttpGetText(const std::string& address, const std::string& query, const std::string& cookies,
                       std::string& memo) {
    // The memo is cleared because get appends the body to it.
    memo.clear();
    return get(address + "?" + query, cookies, memo);
}

HttpResult HttpDownloadFile(const std::string& base, const std::string& path, const std::string& query,
                            const std::filesystem::path& localFile, const std::string& cookies, std::string& memo) {
    std::string body;
    memo = "Loading\r\n";
    HttpResult r = get(base + path + "?" + query, cookies, body);
    {
        // The body is written whatever the status, so after a non-200 status the file holds the
        // server's error body. A file that cannot be created throws.
        std::ofstream out(localFile, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("Cannot create file " + localFile.string());
        out << body;
    }
    if (r.code == -1) {
        memo += "Failed : " + r.text + "\r\n";
        body.clear();
    } else {
        memo += "Received " + std::to_string(body.size()) + " bytes\r\n";
    }
    // A non-200 status returns here, with memo holding only the progress lines.
    if (r.code != -1 && !r.ok) return r;
    // A body of at most 400 bytes is taken as reply text and replaces memo so that ReplyLine can
    // read it. When its first line is a no-data marker or the refusal "1", the file is deleted, so
    // no file is left behind for a reply that carries no content.
    if (body.size() <= 400 && std::filesystem::exists(localFile)) {
        memo = body;
        const auto first = ReplyLine(memo, 0);
        if (first == "NO_FILE" || first == "NO_DATA" || first == "nodata" || first == "NO FILE" || first == "1") {
            std::error_code ec;
            std::filesystem::remove(localFile, ec);
        }
    }
    return r;
}

// Line n counts from 0, and CRLF, CR or LF each end one line. For "0\r\nabc", n=1 gives "abc", and
// a line past the end is empty.
std::string ReplyLine(const std::string& memo, size_t n) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        auto p = memo.find_first_of("\r\n", start);
        if (p == std::string::npos) return {};
        start = p + ((memo[p] == '\r' && p + 1 < memo.size() && memo[p + 1] == '\n') ? 2 : 1);
        if (start >= memo.size()) return {};
    }
    auto e = memo.find_first_of("\r\n", start);
    return memo.substr(start, e == std::string::npos ? std::string::npos : e - start);
}

bool CheckReply(const HttpResult& r, const std::string& memo, std::string& lastError) {
    using support::GetMsg;
    if (!r.ok) {
        lastError = GetMsg("錯誤代碼:") + std::to_string(r.code) + "," + r.text;
        return false;
    }
    const auto first = ReplyLine(memo, 0);
    if (first == "1") {
        lastError = GetMsg("錯誤原因:") + ReplyLine(memo, 1);
        return false;
    }
    // Only a first line "0" means success. Any other first line fails, and lastError changes only
    // when the body holds the login page's script tag; otherwise it keeps its earlier text.
    if (first == "0") return true;
    if (memo.find(kLoginTag) != std::string::npos)
        lastError = GetMsg("錯誤原因:") + GetMsg("閒置過久或被登出,請重新登入");
    return false;
}

void TurnOnUseProxy() { gUseProxy = true; }
bool UseProxy() { return gUseProxy; }

}  // namespace dokarscan::control::standin
