#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "workspace/oldcase/OldCaseDocuments.h"

namespace dokarscan::support {
class HttpClient;
class ReplyMemo;
}  // namespace dokarscan::support

namespace dokarscan::control {
class CaseStore;
class UseCaseMarks;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// The load of one old case for the old-case dialog: its folder inside the
// current case, downloaded once, its direct-debit form renamed when it is an
// old "HLN" case, and the documents it offers.
class OldCaseLoader {
public:
    struct Environment {
        const control::CaseStore& store;
        const control::UseCaseMarks& marks;
        std::filesystem::path caseRoot;
        std::string caseNo;  // the current case
        support::HttpClient& client;
        std::string url;
        std::string rewrite;
        support::ReplyMemo& memo;
        std::string oldCaseInfo;
        OldCaseDocuments::Scope scope;
        // Shows the busy panel with a text; may be empty.
        std::function<void(const std::string&)> showBusy;
    };

    struct Result {
        bool ok = false;
        std::string message;  // for the operator when not ok; never holds `data` or `verify`
        std::vector<OldCaseDocument> docs;
    };

    explicit OldCaseLoader(Environment env);

    // workNo and isOld: the row's "業務別" and "是否舊件" values.
    Result load(const std::string& oldCaseNo, const std::string& workNo, const std::string& isOld);

    // The old case's folder inside the current case.
    std::filesystem::path oldDir(const std::string& oldCaseNo) const;
    // The folder of old case `oldCaseNo` in the case folder `caseFolder`: in
    // the case's old-case folder, so that no old case number can meet a
    // document folder or a work folder of the case.
    static std::filesystem::path folderOf(const std::filesystem::path& caseFolder, const std::string& oldCaseNo);

    // Why an old case number cannot name a folder: a name that is no plain
    // file name or holds a control character. Empty when it can.
    static std::string refusalOf(const std::string& oldCaseNo);

    // The old case's downloaded lists read as the case download reads its own
    // (names matched ignoring case); throws control::DownloadRefused, naming
    // the first offending line, unless they pass the same rule and name each
    // document once.
    static void requirePlainLists(const std::filesystem::path& oldDir, const control::CaseStore& store);

private:
    Environment env_;
};

}  // namespace dokarscan::workspace
