#include "control/store/DocFolderRenaming.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "control/store/CaseStore.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

RenameJournal journalOf(const CaseStore& store, const std::string& caseNo) {
    return RenameJournal(store, store.caseFolder(caseNo) / DocFolderRenaming::kJournalFile);
}

}  // namespace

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
        std::replace(docs.begin(), docs.end(), oldDir, newDir);
        store_.writeList(docsFile, docs);
    }
}

void DocFolderRenaming::run(const std::string& caseNo, const std::string& oldDir, const std::string& newDir) const {
    support::requirePlainComponent(oldDir, "文件資料夾");
    support::requirePlainComponent(newDir, "文件資料夾");
    const fs::path caseFolder = store_.caseFolder(caseNo);
    if (existsAtAll(caseFolder / oldDir) && existsAtAll(caseFolder / newDir))
        throw std::runtime_error("cannot rename \"" + (caseFolder / oldDir).string() + "\": \"" + newDir +
                                 "\" is already there");
    finishPending(caseNo);
    const RenameJournal journal = journalOf(store_, caseNo);
    journal.write({oldDir, newDir});
    journal.carry([&] { carryOut(caseNo, oldDir, newDir); },
                  [&] {
                      if (existsAtAll(caseFolder / newDir) && !existsAtAll(caseFolder / oldDir))
                          renameNoReplace(caseFolder / newDir, caseFolder / oldDir);
                  });
}

bool DocFolderRenaming::finishPending(const std::string& caseNo) const {
    const RenameJournal journal = journalOf(store_, caseNo);
    const auto lines = journal.read();
    if (!lines) return false;
    if (lines->size() != 2) throw journal.damaged();
    support::requirePlainComponent((*lines)[0], "文件資料夾");
    support::requirePlainComponent((*lines)[1], "文件資料夾");
    carryOut(caseNo, (*lines)[0], (*lines)[1]);
    journal.remove();
    return true;
}

int DocFolderRenaming::finishAllUnder(const fs::path& caseRoot) const {
    return RenameJournal::sumOverFolders(
        caseRoot, [&](const fs::path& caseFolder) { return finishPending(caseFolder.filename().string()) ? 1 : 0; });
}

}  // namespace dokarscan::control
