#include "control/OldCaseDownload.h"

#include "control/ReplyConventions.h"
#include "control/ServerFileNames.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/ZipArchive.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::GetMsg;

namespace {

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace

OldCaseDownload::OldCaseDownload(Environment env) : env_(std::move(env)) {}

bool OldCaseDownload::download(const fs::path& oldDir, const std::string& oldCaseNo, const std::string& data,
                               const std::string& verify) {
    error_.clear();
    if (!support::isPlainComponent(oldCaseNo)) {
        error_ = GetMsg("錯誤原因:") + "\"" + oldCaseNo + "\" is not a plain case number.";
        return false;
    }
    const fs::path archive = oldDir / (oldCaseNo + ".zip");
    const std::string query =
        support::HttpQuery({{"data", data}, {"verify", verify}, {"case_no", oldCaseNo}, {"file", ""}});
    if (!support::HttpDownloadFile(env_.client, env_.url, kService, query, archive, env_.rewrite, env_.memo)) {
        error_ = TransportErrorText(" ");
        removeQuietly(archive);  // an error page is no case archive
        return false;
    }
    if (env_.memo.line(0) == "1") {
        error_ = RefusalText(env_.memo);
        return false;
    }
    if (ReplyHoldsTag(env_.memo, kLoginPageTag)) {
        error_ = LoginExpiredText();
        removeQuietly(archive);
        return false;
    }
    std::error_code ec;
    if (!fs::exists(archive, ec)) {
        error_ = GetMsg("找不到影像");
        return true;
    }
    try {
        support::UnzipFile(archive, oldDir, true);
        if (fs::path inner = findServerFile(oldDir, "img.zip"); !inner.empty())
            support::UnzipFile(inner, oldDir, false);
    } catch (const std::exception& e) {
        error_ = FileHoldsTag(archive, kLoginPageTag, kLoginPageSearch) ? LoginExpiredText()
                                                                        : GetMsg("錯誤原因:") + e.what();
        removeQuietly(archive);
        return false;
    }
    return true;
}

}  // namespace dokarscan::control
