#include "control/store/CaseWholeness.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CaseWorkFolders.h"
#include "control/store/PageRenaming.h"
#include "control/store/StoreFiles.h"
#include "control/store/UnlistedPages.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::FormatMsg;
using support::GetMsg;
using support::ListContains;

CaseWholeness::CaseWholeness(const CaseStore& store) : store_(store) {}

std::string CaseWholeness::fault(const std::string& caseNo) const {
    const fs::path caseDir = store_.caseFolder(caseNo);
    // Each refusal names the case and tells the operator what to do; what the
    // next start-up mends is left to it.
    auto say = [&](const char* text, const std::string& a = {}, const std::string& b = {}) {
        return FormatMsg(GetMsg(text), {caseNo, a, b});
    };
    if (!isDirectoryNotLink(caseDir))
        return say("案件(%s)的資料夾已不存在,無法上傳,請重新進入本作業,系統會將此案件移出清單");
    try {
        const fs::path docsFile = caseDir / kCaseDocNoFile;
        const std::vector<std::string> docs = store_.readList(docsFile);
        if (existsAtAll(docsFile)) {
            const fs::path copiesFile = caseDir / kCopiesFile;
            if (!isFile(copiesFile))
                return say("案件(%s)缺少文件份數檔「%s」,無法上傳,請洽系統管理員", copiesFile.string());
            for (const std::string& line : store_.readList(copiesFile)) {
                int copies = -1;
                try {
                    copies = parseCopies(line);
                } catch (const std::exception&) {
                }
                if (copies < 0)
                    return say("案件(%s)的文件份數檔「%s」有不是份數的內容「%s」,無法上傳,請洽系統管理員",
                               copiesFile.string(), line);
            }
        }
        std::vector<std::string> folders = docs;
        for (const char* attach : {"Attach", "S_Attach"})
            if (isDirectoryNotLink(caseDir / attach)) folders.emplace_back(attach);
        for (const std::string& d : folders) {
            const fs::path folder = caseDir / d;
            if (!isDirectoryNotLink(folder))
                return say("案件(%s)的文件資料夾「%s」已不存在,無法上傳,請重新進入本作業,系統會將此文件移出清單",
                           folder.string());
            if (existsAtAll(folder / PageRenaming::kJournalFile) ||
                existsAtAll(folder / PageRenaming::kUndoJournalFile))
                return say("案件(%s)的文件「%s」有未完成的影像更名,無法上傳,請重新進入本作業以完成更名",
                           folder.string());
            // A missing page is named by the upload itself (pagesMissingFromArchive).
            std::vector<std::string> pages = store_.readList(folder / kContextFile);
            std::sort(pages.begin(), pages.end());
            if (auto dup = std::adjacent_find(pages.begin(), pages.end()); dup != pages.end())
                return say("案件(%s)的文件清單「%s」重複列出影像「%s」,無法上傳,請洽系統管理員",
                           (folder / kContextFile).string(), *dup);
        }
        // A folder with listed pages that the document list does not name would
        // be left out of the upload and then deleted with the case.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(caseDir, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.' || isCaseWorkFolder(name) || ListContains(folders, name)) continue;
            // An old case taken over keeps its own pages; they are not this case's
            // (stores of earlier versions kept old cases beside the documents).
            if (!isDirectoryNotLink(entry.path()) || existsAtAll(entry.path() / kUseCaseDatFile)) continue;
            if (!store_.readList(entry.path() / kContextFile).empty())
                return say(
                    "案件(%s)的資料夾「%s」內有文件清單未列出的影像,無法上傳,請重新進入本作業,系統會將這些影像移至「%"
                    "s」",
                    entry.path().string(), UnlistedPages::kFolderName);
        }
        if (ec)
            return say("案件(%s)的資料夾「%s」無法讀取(%s),無法上傳,請洽系統管理員", caseDir.string(), ec.message());
    } catch (const std::exception& e) {
        return say("案件(%s)的清單檔無法讀取(%s),無法上傳,請洽系統管理員", e.what());
    }
    return {};
}

}  // namespace dokarscan::control
