#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// Renames pages of one document folder and writes its new page list so that a
// crash at any point loses no page: the plan goes first into a journal beside
// "Context.dat", every page then takes a marked name ("@" + its new name) and
// after that its new name, the list is written and the journal goes last. A
// journal found later (finishPending) is carried to its end from what it says,
// never from what the folder happens to hold.
class PageRenaming {
public:
    static constexpr const char* kJournalFile = "Renaming.dat";

    explicit PageRenaming(const CaseStore& store);

    // Renames oldNames[i] to newNames[i] (equal names stay; a listed page whose
    // file is missing only changes its line) and writes `finalList` as the
    // folder's "Context.dat". A failed step undoes the renames done and throws
    // std::runtime_error; only a crash leaves the journal behind.
    void run(const std::filesystem::path& folder, const std::vector<std::string>& oldNames,
             const std::vector<std::string>& newNames, const std::vector<std::string>& finalList) const;

    // Finishes a renaming a crash left half done in the folder; false when none was.
    bool finishPending(const std::filesystem::path& folder) const;
    // finishPending for every document folder of every case under the root;
    // the number finished.
    int finishAllUnder(const std::filesystem::path& caseRoot) const;

private:
    struct Plan {
        int phase = 1;  // 1: pages go to their marked names; 2: marked names go to the new ones
        std::vector<std::string> from, to, finalList;
    };
    void writeJournal(const std::filesystem::path& folder, const Plan& plan) const;
    bool readJournal(const std::filesystem::path& folder, Plan& plan) const;
    void carryOut(const std::filesystem::path& folder, Plan& plan) const;

    const CaseStore& store_;
};

}  // namespace dokarscan::control
