#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

class CaseStore;

// Renames a listed document folder of a case and its line in "CaseDocNo.dat"
// as one step (ListedFolderRenaming, its journal in the case folder).
class DocFolderRenaming {
public:
    static constexpr const char* kJournalFile = "DocRenaming.dat";

    explicit DocFolderRenaming(const CaseStore& store);

    // Renames the folder `oldDir` of the case to `newDir` (a missing folder only
    // changes its line). A failed step puts the folder back and throws.
    void run(const std::string& caseNo, const std::string& oldDir, const std::string& newDir) const;

    // Finishes a renaming a crash left half done in the case; false when none was.
    bool finishPending(const std::string& caseNo) const;
    // finishPending for every case folder under the root; the number finished.
    int finishAllUnder(const std::filesystem::path& caseRoot) const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
