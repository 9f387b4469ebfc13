#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::support {
class HttpClient;
class ReplyMemo;
}  // namespace dokarscan::support

namespace dokarscan::control {

// Where a case archive is asked for: a case of the server and an old case
// come from different services that answer alike.
struct CaseArchiveService {
    support::HttpClient& client;
    const std::string& url;       // the `url` property, ending in "/"
    std::string_view service;     // the path below `url`
    const std::string& rewrite;   // cookie lines
    support::ReplyMemo& memo;     // receives the reply
    std::string_view loginTag;    // the service's login page
    std::string_view refusalEnd;  // put after the server's reason for a refusal
};

// An archive inside the case archive, unpacked flat into `folder` (relative
// to the case's folder; empty for the folder itself) when the case holds it.
struct InnerArchive {
    std::string_view name;
    std::string_view folder;
};

// GET of the case archive with `data`, `verify` and the case number into
// dir/<caseNo>.zip (kept), unpacked with its folders into `dir`, then each
// inner archive the case holds flat into its folder. Every archive is checked
// entry by entry before anything of it is written. False with the reason in
// `error` for a case number that is no plain name, a transport failure, a
// refusal, the login page or an archive refused as unsafe. True with `error`
// "找不到影像" when the server has no file; `error` stays as it was otherwise.
bool FetchCaseArchive(const CaseArchiveService& from, const std::filesystem::path& dir, const std::string& caseNo,
                      const std::string& data, const std::string& verify, const std::vector<InnerArchive>& inner,
                      std::string& error);

}  // namespace dokarscan::control
