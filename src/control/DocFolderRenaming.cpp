/*
 * Renames a document folder inside a case folder, together with its entry in the case's
 * document-number list, and keeps a two-line journal so an interrupted rename can be completed
 * later. run checks both names, refuses when both folders already exist, completes any journal the
 * case still holds, writes a new journal, and then calls carryOut. carryOut moves the folder,
 * rewrites the list and deletes the journal. If carryOut throws, run moves the folder back when
 * only the new name exists, drops the journal and rethrows. finishPending replays one case's
 * leftover journal, and finishAllUnder does so for every case folder under a root.
 */
#include "control/store/DocFolderRenaming.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "control/store/CaseStore.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

DocFolderRenaming::DocFolderRenaming(const CaseStore& store) : store_(store) {}

// Each step is skipped when a crash left it done: the folder moves only while
// the new name is free, the list changes only while it names the old folder.
void DocFolderRenaming::carryOut(const std::string& caseNo, const std::string& oldDir,
                                 const std::string& newDir) const {
    const fs::path caseFolder = store_.caseFolder(caseNo);
    if (existsAtAll(caseFolder / oldDir) && !existsAtAll(caseFolder / newDir))
        renameNoReplace(caseFolder / oldDir, caseFolder / newDir);
    const fs::path docsFile = store_.caseDocNoFile(caseNo);
    std::vector<std::string> docs = store_.readList(docsFile);
    if (std::find(docs.begin(), docs.end(), oldDir) != docs.end()) {
        // Every occurrence of oldDir in the list is replaced, so a duplicated entry is renamed
        // everywhere.
        std::replace(docs.begin(), docs.end(), oldDir, newDir);
        store_.writeList(docsFile, docs);
    }
    // The journal is removed last, so a crash before this point leaves it for finishPending to
    // replay; both earlier steps are then skipped if already done.
    removeFile(caseFolder / kJournalFile);
}

void DocFolderRenaming::run(const std::string& caseNo, const std::string& oldDir, const std::string& newDir) const {
    support::requirePlainComponent(oldDir, "文件資料夾");
    support::requirePlainComponent(newDir, "文件資料夾");
    const fs::path caseFolder = store_.caseFolder(caseNo);
    if (existsAtAll(caseFolder / oldDir) && existsAtAll(caseFolder / newDir))
        throw std::runtime_error("cannot rename \"" + (caseFolder / oldDir).string() + "\": \"" + newDir +
                                 "\" is already there");
    // Each case has one journal file, so a leftover rename must be finished before the new journal
    // overwrites it.
    finishPending(caseNo);
    // The journal holds the old name on the first line and the new name on the second, which is
    // the order finishPending reads back.
    store_.writeList(caseFolder / kJournalFile, {oldDir, newDir});
    try {
        carryOut(caseNo, oldDir, newDir);
    } catch (...) {
        try {
            // Only the folder move is put back; the list keeps whatever carryOut last wrote to it.
            if (existsAtAll(caseFolder / newDir) && !existsAtAll(caseFolder / oldDir))
                renameNoReplace(caseFolder / newDir, caseFolder / oldDir);
            // Failures while rolling back are swallowed, so the exception from carryOut is the one
            // that is rethrown.
            removeFile(caseFolder / kJournalFile);
        } catch (const std::exception&) {
        }
        throw;
    }
}

bool DocFolderRenaming::finishPending(const std::string& caseNo) const {
    const fs::path file = store_.caseFolder(caseNo) / kJournalFile;
    if (!existsAtAll(file)) return false;
    const std::vector<std::string> lines = store_.readList(file);
    // Any line count other than two throws instead of guessing which names were meant.
    if (lines.size() != 2) throw std::runtime_error("the renaming journal \"" + file.string() + "\" is damaged");
    // Journal contents are checked like fresh input before they are used as path components.
    support::requirePlainComponent(lines[0], "文件資料夾");
    support::requirePlainComponent(lines[1], "文件資料夾");
    carryOut(caseNo, lines[0], lines[1]);
    return true;
}

int DocFolderRenaming::finishAllUnder(const fs::path& caseRoot) const {
    int finished = 0;
    std::error_code ec;
    // With the error_code overload, a missing or unreadable root yields no entries, and the
    // function returns 0.
    for (const auto& c : fs::directory_iterator(caseRoot, ec))
        if (isDirectoryNotLink(c.path()) && finishPending(c.path().filename().string())) ++finished;
    return finished;
}

}  // namespace dokarscan::control
