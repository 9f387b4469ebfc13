#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;
class RenameJournal;

// Renames pages of one document folder and writes its new page list so that a
// crash at any point loses no page: the plan goes first into a journal beside
// "Context.dat", every page then takes a marked name ("@" + its new name) and
// after that its new name, the list is written and the journal goes last. A
// journal a crash left (finishPending) is carried to its end; a renaming that
// failed is undone from what the folder holds and never carried out later.
class PageRenaming {
public:
    static constexpr const char* kJournalFile = "Renaming.dat";
    // The journal of a renaming that failed and could not be undone at once.
    static constexpr const char* kUndoJournalFile = "RenamingUndo.dat";

    explicit PageRenaming(const CaseStore& store);

    // Renames oldNames[i] to newNames[i] (equal names stay; a listed page whose
    // file is missing only changes its line) and writes `finalList` as the
    // folder's "Context.dat". A failed step undoes the renames done and throws
    // std::runtime_error; a crash leaves the journal, a failed undo the undo journal.
    void run(const std::filesystem::path& folder, const std::vector<std::string>& oldNames,
             const std::vector<std::string>& newNames, const std::vector<std::string>& finalList) const;

    // Finishes a renaming a crash left half done in the folder, or undoes one
    // that failed; false when none was.
    bool finishPending(const std::filesystem::path& folder) const;
    // finishPending for every document folder of every case under the root;
    // the number finished.
    int finishAllUnder(const std::filesystem::path& caseRoot) const;

private:
    struct Plan {
        int phase = 1;  // 1: pages go to their marked names; 2: marked names go to the new ones
        std::vector<std::string> from, to, finalList;
    };
    static std::vector<std::string> journalLines(const Plan& plan);
    bool readJournal(const RenameJournal& journal, Plan& plan) const;
    void carryOut(const std::filesystem::path& folder, Plan& plan) const;
    void undo(const std::filesystem::path& folder, Plan& plan) const;

    const CaseStore& store_;
};

}  // namespace dokarscan::control
