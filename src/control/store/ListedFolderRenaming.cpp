#include "control/store/ListedFolderRenaming.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "control/store/CaseStore.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

ListedFolderRenaming::ListedFolderRenaming(const CaseStore& store, fs::path parent, fs::path listFile,
                                           fs::path journalFile)
    : store_(store), parent_(std::move(parent)), listFile_(std::move(listFile)), journalFile_(std::move(journalFile)) {}

// Each step is skipped when a crash left it done: the folder moves only while
// the new name is free, the list changes only while it names the old folder.
void ListedFolderRenaming::carryOut(const std::string& oldName, const std::string& newName) const {
    if (existsAtAll(parent_ / oldName) && !existsAtAll(parent_ / newName))
        renameNoReplace(parent_ / oldName, parent_ / newName);
    std::vector<std::string> lines = store_.readList(listFile_);
    if (std::find(lines.begin(), lines.end(), oldName) != lines.end()) {
        std::replace(lines.begin(), lines.end(), oldName, newName);
        store_.writeList(listFile_, lines);
    }
}

// The folder goes back while its old name is free; the list names the new
// folder only where its write went through before a later failure.
void ListedFolderRenaming::undo(const std::string& oldName, const std::string& newName) const {
    if (existsAtAll(parent_ / newName) && !existsAtAll(parent_ / oldName))
        renameNoReplace(parent_ / newName, parent_ / oldName);
    std::vector<std::string> lines = store_.readList(listFile_);
    if (std::find(lines.begin(), lines.end(), newName) != lines.end() &&
        std::find(lines.begin(), lines.end(), oldName) == lines.end()) {
        std::replace(lines.begin(), lines.end(), newName, oldName);
        store_.writeList(listFile_, lines);
    }
}

void ListedFolderRenaming::run(const std::string& oldName, const std::string& newName) const {
    support::requirePlainComponent(oldName, "資料夾");
    support::requirePlainComponent(newName, "資料夾");
    if (existsAtAll(parent_ / oldName) && existsAtAll(parent_ / newName))
        throw std::runtime_error("cannot rename \"" + (parent_ / oldName).string() + "\": \"" + newName +
                                 "\" is already there");
    finishPending();
    const RenameJournal journal(store_, journalFile_);
    journal.write({oldName, newName});
    journal.carry([&] { carryOut(oldName, newName); }, [&] { undo(oldName, newName); });
}

bool ListedFolderRenaming::finishPending() const {
    const RenameJournal journal(store_, journalFile_);
    auto namesIn = [](const RenameJournal& j) -> std::optional<std::vector<std::string>> {
        auto lines = j.read();
        if (!lines) return std::nullopt;
        if (lines->size() != 2) throw j.damaged();
        support::requirePlainComponent((*lines)[0], "資料夾");
        support::requirePlainComponent((*lines)[1], "資料夾");
        return lines;
    };
    // A renaming that failed is only ever undone, never carried out.
    const RenameJournal undoJournal = journal.undoJournal();
    if (const auto names = namesIn(undoJournal)) {
        undo((*names)[0], (*names)[1]);
        undoJournal.remove();
        return true;
    }
    const auto names = namesIn(journal);
    if (!names) return false;
    journal.carry([&] { carryOut((*names)[0], (*names)[1]); }, [&] { undo((*names)[0], (*names)[1]); });
    return true;
}

}  // namespace dokarscan::control
