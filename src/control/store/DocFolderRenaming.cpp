/*
 * Renames a case's document folder together with its line in the case's document list. Each call
 * builds a fresh ListedFolderRenaming over the case folder, the document list and the journal file
 * in that folder, so a run and a later finishPending use the same journal. finishAllUnder walks
 * every case folder under a root through RenameJournal::sumOverFolders, using each folder's name
 * as the case number. It counts the cases in which a pending renaming was finished.
 */
#include "control/store/DocFolderRenaming.h"

#include "control/store/CaseStore.h"
#include "control/store/ListedFolderRenaming.h"
#include "control/store/RenameJournal.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

ListedFolderRenaming renamingIn(const CaseStore& store, const std::string& caseNo) {
    const fs::path caseFolder = store.caseFolder(caseNo);
    return ListedFolderRenaming(store, caseFolder, store.caseDocNoFile(caseNo),
                                caseFolder / DocFolderRenaming::kJournalFile);
}

}  // namespace

DocFolderRenaming::DocFolderRenaming(const CaseStore& store) : store_(store) {}

void DocFolderRenaming::run(const std::string& caseNo, const std::string& oldDir, const std::string& newDir) const {
    renamingIn(store_, caseNo).run(oldDir, newDir);
}

bool DocFolderRenaming::finishPending(const std::string& caseNo) const {
    return renamingIn(store_, caseNo).finishPending();
}

// The case number handed on is the folder's last component, so only folders named after a case
// find its files.
int DocFolderRenaming::finishAllUnder(const fs::path& caseRoot) const {
    return RenameJournal::sumOverFolders(
        caseRoot, [&](const fs::path& caseFolder) { return finishPending(caseFolder.filename().string()) ? 1 : 0; });
}

}  // namespace dokarscan::control
