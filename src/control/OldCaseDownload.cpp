/*
 * Downloads an old case's archive into oldDir by handing the environment's client, URL, rewrite
 * and memo, plus this service's name and login-page tag, to FetchCaseArchive, which asks for
 * "img.zip".
 */
#include "control/oldcase/OldCaseDownload.h"

#include "control/server/ReplyConventions.h"
#include "control/transfer/CaseArchiveFetch.h"

namespace dokarscan::control {

OldCaseDownload::OldCaseDownload(Environment env) : env_(std::move(env)) {}

bool OldCaseDownload::download(const std::filesystem::path& oldDir, const std::string& oldCaseNo,
                               const std::string& data, const std::string& verify) {
    // Cleared first so that after this call error_ holds only what FetchCaseArchive reported for
    // it.
    error_.clear();
    const CaseArchiveService from{.client = env_.client,
                                  .url = env_.url,
                                  .service = kService,
                                  .rewrite = env_.rewrite,
                                  .memo = env_.memo,
                                  .loginTag = kLoginPageTag,
                                  .refusalEnd = ""};
    return FetchCaseArchive(from, oldDir, oldCaseNo, data, verify, {{"img.zip", ""}}, error_);
}

}  // namespace dokarscan::control
