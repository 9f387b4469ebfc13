/*
 * Keeps a fingerprint of a case's upload folder: the MD5 of its context list and of each page that
 * list names. Record writes it to a file in the case folder, and Unchanged compares it with a
 * fresh one.
 */
#include "workspace/check/UploadDigest.h"

#include "control/store/CaseFileNames.h"
#include "control/store/FileDigest.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFolder.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

std::vector<std::string> UploadDigest::Take(const fs::path& uploadDir) {
    std::vector<std::string> lines;
    const fs::path context = uploadDir / control::kContextFile;
    if (!control::isFile(context)) return lines;
    lines.push_back(std::string(control::kContextFile) + "=" + control::WholeFileMD5(context));
    for (const std::string& page : control::readListFile(context)) {
        const fs::path file = uploadDir / page;
        // A listed page that is missing gets "-", so a page appearing or vanishing changes the
        // fingerprint.
        lines.push_back(page + "=" + (control::isFile(file) ? control::WholeFileMD5(file) : std::string("-")));
    }
    return lines;
}

void UploadDigest::Record(const fs::path& caseFolder) {
    control::writeListFile(caseFolder / kFileName, Take(caseFolder / control::UploadFolder::kFolderName), "UTF-8");
}

bool UploadDigest::Unchanged(const fs::path& caseFolder) {
    const fs::path file = caseFolder / kFileName;
    if (!control::isFile(file)) return false;
    const std::vector<std::string> kept = control::readListFile(file, "UTF-8");
    // An empty record never matches, and with no context list Take gives nothing, so such a folder
    // never counts as unchanged.
    return !kept.empty() && kept == Take(caseFolder / control::UploadFolder::kFolderName);
}

}  // namespace dokarscan::workspace
