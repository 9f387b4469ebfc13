#include "control/store/CaseWholeness.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/PageRenaming.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFolder.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::ListContains;

CaseWholeness::CaseWholeness(const CaseStore& store) : store_(store) {}

std::string CaseWholeness::fault(const std::string& caseNo) const {
    const fs::path caseDir = store_.caseFolder(caseNo);
    const std::string prefix = "case " + caseNo + ": ";
    if (!isDirectoryNotLink(caseDir)) return prefix + "its folder \"" + caseDir.string() + "\" is missing";
    try {
        const fs::path docsFile = caseDir / kCaseDocNoFile;
        const std::vector<std::string> docs = store_.readList(docsFile);
        if (existsAtAll(docsFile)) {
            const fs::path copiesFile = caseDir / kCopiesFile;
            if (!isFile(copiesFile)) return prefix + "\"" + copiesFile.string() + "\" is missing";
            for (const std::string& line : store_.readList(copiesFile)) {
                int copies = -1;
                try {
                    copies = parseCopies(line);
                } catch (const std::exception&) {
                }
                if (copies < 0)
                    return prefix + "\"" + copiesFile.string() + "\" holds \"" + line +
                           "\", not a number of copies from 0 to " + std::to_string(kMaxDocCopies);
            }
        }
        std::vector<std::string> folders = docs;
        for (const char* attach : {"Attach", "S_Attach"})
            if (isDirectoryNotLink(caseDir / attach)) folders.emplace_back(attach);
        for (const std::string& d : folders) {
            const fs::path folder = caseDir / d;
            if (!isDirectoryNotLink(folder))
                return prefix + "the document folder \"" + folder.string() + "\" is missing";
            if (existsAtAll(folder / PageRenaming::kJournalFile))
                return prefix + "a renaming of the pages of \"" + folder.string() + "\" is unfinished";
            // A missing page is named by the upload itself (pagesMissingFromArchive).
            std::vector<std::string> pages = store_.readList(folder / kContextFile);
            std::sort(pages.begin(), pages.end());
            if (auto dup = std::adjacent_find(pages.begin(), pages.end()); dup != pages.end())
                return prefix + "\"" + (folder / kContextFile).string() + "\" lists \"" + *dup + "\" twice";
        }
        // A folder with listed pages that the document list does not name would
        // be left out of the upload and then deleted with the case.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(caseDir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.' || name == UploadFolder::kFolderName || name == kOldCaseFolder ||
                ListContains(folders, name))
                continue;
            // An old case taken over keeps its own pages; they are not this case's
            // (stores of earlier versions kept old cases beside the documents).
            if (!isDirectoryNotLink(entry.path()) || existsAtAll(entry.path() / kUseCaseDatFile)) continue;
            if (!store_.readList(entry.path() / kContextFile).empty())
                return prefix + "the folder \"" + entry.path().string() + "\" holds pages that \"" + kCaseDocNoFile +
                       "\" does not name";
        }
        if (ec) return prefix + "its folder \"" + caseDir.string() + "\" cannot be read: " + ec.message();
    } catch (const std::exception& e) {
        return prefix + e.what();
    }
    return {};
}

bool CaseWholeness::hasPages(const std::string& caseNo) const {
    std::vector<std::string> folders = store_.readList(store_.caseDocNoFile(caseNo));
    folders.insert(folders.end(), {"Attach", "S_Attach"});
    for (const std::string& d : folders)
        if (!d.empty() && !store_.readList(store_.contextFile(caseNo, d)).empty()) return true;
    return false;
}

}  // namespace dokarscan::control
