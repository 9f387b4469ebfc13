#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::support {
class HttpClient;
class ReplyMemo;
}  // namespace dokarscan::support

namespace dokarscan::control {

// The fetch of an old case (one that the page names in `oldcaseinfo`) into
// its folder inside the current case: a GET of the old-case service with the
// old case's own `data` and `verify`, the archive unpacked with its folders
// and its "img.zip" unpacked flat beside it. Every archive is checked entry
// by entry before anything of it is written.
class OldCaseDownload {
public:
    struct Environment {
        support::HttpClient& client;  // the control's verifying client
        std::string url;              // the `url` property, ending in "/"
        std::string rewrite;          // cookie lines
        support::ReplyMemo& memo;     // receives the reply
    };

    explicit OldCaseDownload(Environment env);

    // Fetches and unpacks the old case into `oldDir` (which exists). False with
    // the reason in error() for a transport failure, a refusal, the login page
    // or an archive refused as unsafe. A server without the file is no
    // failure: error() then says "找不到影像".
    bool download(const std::filesystem::path& oldDir, const std::string& oldCaseNo, const std::string& data,
                  const std::string& verify);
    const std::string& error() const { return error_; }

    static constexpr const char* kService = "service/qelp/QELP04/case";

private:
    Environment env_;
    std::string error_;
};

}  // namespace dokarscan::control
