#pragma once

// Stand-ins for the HTTP operations and the server-reply rules that the
// transport and server-data areas provide; the start-up services call these
// until those land, then the calls move to the real functions.

#include <filesystem>
#include <string>

namespace dokarscan::control::standin {

struct HttpResult {
    bool ok = false;
    int code = 0;      // HTTP status, or -1 for a transport failure
    std::string text;  // reason phrase or failure message
};

// GET address + "?" + query with the cookie lines; the reply body goes into memo.
HttpResult HttpGetText(const std::string& address, const std::string& query, const std::string& cookies,
                       std::string& memo);
// GET into a local file, with the small-body rule: a reply of at most 400 bytes
// goes into memo, and a "no file" first line removes the file.
HttpResult HttpDownloadFile(const std::string& base, const std::string& path, const std::string& query,
                            const std::filesystem::path& localFile, const std::string& cookies, std::string& memo);

// The reply conventions of the server reads: true on a first line "0"; else
// lastError set as the conventions say (transport, refusal, expired login).
bool CheckReply(const HttpResult& r, const std::string& memo, std::string& lastError);

// Line n (from 0) of a reply text; empty past the end.
std::string ReplyLine(const std::string& memo, size_t n);

// Turns the proxy switch of the HTTP requests on for the whole process.
void TurnOnUseProxy();
bool UseProxy();

}  // namespace dokarscan::control::standin
