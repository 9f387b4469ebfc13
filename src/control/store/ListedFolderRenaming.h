#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

class CaseStore;

// Renames a folder and its line in the list file that names it, so that a
// crash between the two leaves no listed folder missing and no folder
// unlisted: the pair goes first into a journal, the folder is renamed, the
// list written and the journal removed last. A journal a crash left
// (finishPending) is carried to its end; a renaming that failed is undone and
// never carried out later (its journal becomes the undo journal, RenameJournal).
class ListedFolderRenaming {
public:
    // `parent` holds the folders, `listFile` names them one per line.
    ListedFolderRenaming(const CaseStore& store, std::filesystem::path parent, std::filesystem::path listFile,
                         std::filesystem::path journalFile);

    // Renames the folder `oldName` to `newName` (a missing folder only changes
    // its line). Refuses (throws) when both names are there; a failed step puts
    // the folder back and throws.
    void run(const std::string& oldName, const std::string& newName) const;

    // Finishes a renaming a crash left half done, or undoes one that failed;
    // false when none was.
    bool finishPending() const;

private:
    void carryOut(const std::string& oldName, const std::string& newName) const;
    void undo(const std::string& oldName, const std::string& newName) const;

    const CaseStore& store_;
    std::filesystem::path parent_, listFile_, journalFile_;
};

}  // namespace dokarscan::control
