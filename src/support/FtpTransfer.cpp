#include "support/FtpTransfer.h"

#include <curl/curl.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "support/CurlHandles.h"
#include "support/FormatMsg.h"
#include "support/HttpTls.h"
#include "support/MessageLookup.h"
#include "support/PartFile.h"
#include "support/StringHelpers.h"

namespace dokarscan::support {

std::string FtpHost;
int FtpPort = 21;
std::string FtpUser;
std::string FtpPassword;
std::string FtpBaseDir;
bool UseSSL = false;
bool EncryptDataChannel = true;
bool PassiveMode = true;
std::chrono::milliseconds FtpSocketTimeout{60000};
ReplyMemo* FtpLogMemo = nullptr;
std::string FtpLastError;
std::string FtpLastMessage;

namespace {

// The open connection: a curl handle whose connection cache keeps the control
// connection between steps, and the remote folder we are in.
struct Session {
    CurlPtr curl;
    std::string baseUrl;           // "ftp://host:port/"
    std::string currentDir = "/";  // absolute, no trailing "/" except the root
    std::string lastReply;         // last reply line of the server
    TlsLogFn tlsLog;
};

Session& session() {
    static Session s;
    return s;
}

std::string hidden(const std::string& secret) { return "<hidden, " + std::to_string(secret.size()) + " chars>"; }

// `word` replaced where it stands between non-alphanumeric characters: servers echo
// the user name in their replies, and a short name must not blot out other words.
std::string hideWord(const std::string& line, const std::string& word) {
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    std::size_t start = 0;
    for (std::size_t p = line.find(word); p != std::string::npos; p = line.find(word, p + 1)) {
        const std::size_t end = p + word.size();
        if (p < start || (p > 0 && alnum(line[p - 1])) || (end < line.size() && alnum(line[end]))) continue;
        out.append(line, start, p - start);
        out += hidden(word);
        start = end;
    }
    return out + line.substr(start);
}

// Log and error texts never show the password, the user name or the host.
std::string masked(std::string line) {
    const std::string upper = AsciiUpper(line);
    if (upper.rfind("PASS", 0) == 0) return "PASS *****";
    if (upper.rfind("USER ", 0) == 0) return "USER " + hidden(line.substr(5));
    if (!FtpPassword.empty()) line = ReplaceAll(line, FtpPassword, "*****");
    if (!FtpHost.empty()) line = ReplaceAll(line, FtpHost, hidden(FtpHost));
    if (!FtpUser.empty()) line = hideWord(line, FtpUser);
    return line;
}

void logLine(const std::string& text) {
    if (FtpLogMemo) FtpLogMemo->addLine(text);
}

// Records and logs the reason of a failed step; false, for the step to return.
bool failed(std::string reason) {
    FtpLastError = std::move(reason);
    logLine(FtpLastError);
    return false;
}

void trimLineEnd(std::string& s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return 0;
    std::string text(data, size);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        trimLineEnd(line);
        if (!line.empty()) {
            if (type == CURLINFO_HEADER_IN) session().lastReply = line;
            logLine(masked(line));
        }
        start = end + 1;
    }
    return 0;
}

// The path part of an ftp URL for an absolute remote path: every byte but the
// unreserved ones escaped, the leading "/" as "%2F" so it is taken from the root.
std::string urlPath(const std::string& absolute) {
    std::string out;
    for (std::size_t i = 0; i < absolute.size(); ++i) {
        auto c = static_cast<unsigned char>(absolute[i]);
        bool keep = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || (c == '/' && i > 0);
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            AppendHexByte(out, c);
        }
    }
    return out;
}

std::string absoluteDir(const std::string& folder) {
    std::string path = folder.empty() || folder[0] != '/' ? session().currentDir + "/" + folder : folder;
    std::string clean;
    for (char c : path)
        if (!(c == '/' && !clean.empty() && clean.back() == '/')) clean += c;
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean.empty() ? "/" : clean;
}

bool isConnected() { return static_cast<bool>(session().curl); }

bool notConnected() {
    FtpLastError = GetMsg("Ftps未連線");
    logLine("You are not connected. Use Connect command first.");
    return false;
}

// Resets the handle to the connection settings; the connection itself stays open.
void prepare(CURL* c, std::array<char, CURL_ERROR_SIZE>& errorText) {
    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText.data());
    curl_easy_setopt(c, CURLOPT_USERNAME, FtpUser.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, FtpPassword.c_str());
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);  // TYPE I
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(c, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    if (!PassiveMode) curl_easy_setopt(c, CURLOPT_FTPPORT, "-");
    const long waitMs = static_cast<long>(FtpSocketTimeout.count());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, waitMs);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (waitMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, std::max(1L, (waitMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    if (UseSSL) {
        // Refuse to go on when the server will not protect what we asked for.
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         static_cast<long>(EncryptDataChannel ? CURLUSESSL_ALL : CURLUSESSL_CONTROL));
        applyTlsSettings(c, &session().tlsLog);
    }
}

// Runs one step; on failure records the reason (masked) and logs it.
bool run(CURL* c, const std::array<char, CURL_ERROR_SIZE>& errorText) {
    CURLcode rc = curl_easy_perform(c);
    if (rc == CURLE_OK) return true;
    std::string message = errorText[0] ? std::string(errorText.data()) : std::string(curl_easy_strerror(rc));
    trimLineEnd(message);
    if (rc == CURLE_SSL_CONNECT_ERROR || rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_USE_SSL_FAILED ||
        rc == CURLE_SSL_CACERT_BADFILE)
        logLine("Fatal Local Error " + std::to_string(static_cast<int>(rc)));
    return failed(masked(message));
}

size_t discard(char*, size_t one, size_t n, void*) { return one * n; }

// A step without data transfer: CWD into `dir`, or the quote command from the root.
bool command(const std::string& dir, const char* quote) {
    Session& s = session();
    std::array<char, CURL_ERROR_SIZE> errorText{};
    CURL* c = s.curl.get();
    prepare(c, errorText);
    CurlSlistPtr quotes;
    std::string url = s.baseUrl;
    if (quote) {
        quotes.reset(curl_slist_append(nullptr, quote));
        curl_easy_setopt(c, CURLOPT_QUOTE, quotes.get());
    } else {
        url += urlPath(dir == "/" ? "/" : dir + "/");
    }
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    return run(c, errorText);
}

std::string fileUrl(const std::string& name) {
    const std::string& dir = session().currentDir;
    return session().baseUrl + urlPath((dir == "/" ? std::string() : dir) + "/" + name);
}

// The handle set up for a transfer of the remote file (blanks trimmed) in the current folder.
CURL* prepareFileStep(const std::string& remoteName, std::array<char, CURL_ERROR_SIZE>& errorText) {
    CURL* c = session().curl.get();
    prepare(c, errorText);
    const std::string url = fileUrl(TrimBlanks(remoteName));
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    return c;
}

// A control character would end the FTP command line early and let the rest
// of the text through as commands of its own.
bool refusedControlChars(std::string_view value, const char* what) {
    if (!HasAsciiControl(value)) return false;
    failed(FormatMsg(GetMsg("Ftp連線資料或路徑含有控制字元,拒絕傳送:%s"), {what}));
    return true;
}

// Connected, and the name fit to go into an FTP command.
bool readyFor(const std::string& name, const char* what) {
    if (!isConnected()) return notConnected();
    return !refusedControlChars(name, what);
}

// Records the whole message of a failed upload or download; false, for it to return.
bool failedTransfer(const std::string& caption, const std::string& what) {
    FtpLastMessage = FormatMsg(GetMsg(caption) + "\r\n%s\r\n%s", {FtpLastError, what, masked(session().lastReply)});
    return false;
}

}  // namespace

void FtpLog(const std::string& text) { logLine(text); }

std::string FtpLastReply() { return masked(session().lastReply); }

bool FtpConnect() {
    if (isConnected()) FtpDisconnect();
    if (FtpLogMemo) FtpLogMemo->clear();
    if (refusedControlChars(FtpHost, "主機") || refusedControlChars(FtpUser, "使用者") ||
        refusedControlChars(FtpPassword, "密碼") || refusedControlChars(FtpBaseDir, "基本路徑"))
        return false;
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Session& s = session();
    s.curl.reset(curl_easy_init());
    s.currentDir.assign(1, '/');  // not = "/": GCC 12 at -O3 flags that (-Wrestrict, a false positive)
    s.lastReply.clear();
    s.tlsLog = [](const std::string& line) { logLine(masked(line)); };
    s.baseUrl = std::string(UseSSL ? "ftps://" : "ftp://") +
                (FtpHost.find(':') != std::string::npos ? "[" + FtpHost + "]" : FtpHost) + ":" +
                std::to_string(FtpPort) + "/";
    logLine("Connecting to " + hidden(FtpHost) + ":" + std::to_string(FtpPort));
    if (!s.curl) return failed("cannot start an FTP connection");
    // Logs in and stays connected; names travel as UTF-8.
    std::array<char, CURL_ERROR_SIZE> errorText{};
    prepare(s.curl.get(), errorText);
    CurlSlistPtr quotes(curl_slist_append(nullptr, "*OPTS UTF8 ON"));
    curl_easy_setopt(s.curl.get(), CURLOPT_QUOTE, quotes.get());
    curl_easy_setopt(s.curl.get(), CURLOPT_URL, s.baseUrl.c_str());
    curl_easy_setopt(s.curl.get(), CURLOPT_NOBODY, 1L);
    if (!run(s.curl.get(), errorText)) {
        s.curl.reset();
        return false;
    }
    return true;
}

void FtpDisconnect() { session().curl.reset(); }

bool FtpMakeDir(const std::string& folder) {
    if (!readyFor(folder, "路徑")) return false;
    const std::string mkd = "MKD " + absoluteDir(folder);
    return command({}, mkd.c_str());
}

bool FtpChangeDir(const std::string& folder) {
    if (!readyFor(folder, "路徑")) return false;
    const std::string dir = absoluteDir(folder);
    if (!command(dir, nullptr)) return false;
    session().currentDir = dir;
    return true;
}

bool FtpForceDir(const std::string& base, const std::string& subFolder) {
    std::string b = base;
    if (b.empty()) {
        b.assign(1, '/');
    } else {
        if (b.front() != '/') b.insert(b.begin(), '/');
        if (b.back() != '/') b += '/';
    }
    if (!FtpChangeDir(b)) return false;
    if (subFolder.empty()) return true;
    std::string sub = subFolder;
    if (sub.back() != '/') sub += '/';
    const std::string path = ReplaceAll(b + sub, "//", "/");
    for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash + 1);
        if (!FtpChangeDir(prefix) && !FtpMakeDir(prefix)) return false;
    }
    return FtpChangeDir(path);
}

bool FtpPutFile(const std::string& remoteName, const std::filesystem::path& localFile) {
    if (!readyFor(remoteName, "檔名")) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(localFile.c_str(), "rb"), std::fclose);
    std::error_code ec;
    const auto size = std::filesystem::file_size(localFile, ec);
    if (!in || ec) return failed(FormatMsg(GetMsg("無法開啟檔案\"%s\""), {localFile.string()}));
    std::array<char, CURL_ERROR_SIZE> errorText{};
    CURL* c = prepareFileStep(remoteName, errorText);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READDATA, in.get());
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    return run(c, errorText);
}

bool FtpGetFile(const std::string& remoteName, const std::filesystem::path& localFile) {
    if (!readyFor(remoteName, "檔名")) return false;
    // Received into a file beside the target, which it replaces only when complete.
    std::optional<PartFile> part;
    try {
        part.emplace(localFile);
    } catch (const std::exception& e) {
        return failed(e.what());
    }

    std::array<char, CURL_ERROR_SIZE> errorText{};
    CURL* c = prepareFileStep(remoteName, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION,
                     static_cast<curl_write_callback>([](char* d, size_t one, size_t n, void* f) -> size_t {
                         return std::fwrite(d, one, n, static_cast<FILE*>(f)) * one;
                     }));
    curl_easy_setopt(c, CURLOPT_WRITEDATA, part->stream());
    bool ok = run(c, errorText);
    const bool written = !part->close();
    if (ok && !written) ok = failed("cannot write the file " + localFile.string());
    if (ok) {
        if (std::error_code ec = part->commit())
            ok = failed("cannot write the file " + localFile.string() + ": " + ec.message());
    }
    return ok;  // an uncommitted part goes with `part`
}

bool FtpUpload(const std::string& subFolder, const std::string& remoteName, const std::filesystem::path& localFile,
               ReplyMemo& log) {
    FtpLogMemo = &log;
    if (!FtpForceDir(FtpBaseDir, subFolder)) return failedTransfer("Ftp無法建立路徑:%s", subFolder);
    if (!FtpPutFile(remoteName, localFile)) return failedTransfer("Ftp無法上傳檔案:%s", remoteName);
    return true;
}

bool FtpDownload(const std::string& subFolder, const std::string& remoteName, const std::filesystem::path& localFile,
                 ReplyMemo& log) {
    FtpLogMemo = &log;
    if (FtpBaseDir.empty()) FtpBaseDir.assign(1, '/');
    if (!FtpChangeDir(FtpBaseDir)) return failedTransfer("FTP無法切換路徑:%s", FtpBaseDir);
    if (!FtpChangeDir(subFolder)) return failedTransfer("FTP無法切換路徑:%s", subFolder);
    if (!FtpGetFile(remoteName, localFile)) return failedTransfer("Ftp無法下載檔案:%s", remoteName);
    return true;
}

}  // namespace dokarscan::support
