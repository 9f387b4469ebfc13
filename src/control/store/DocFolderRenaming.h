#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

class CaseStore;

// Renames a listed document folder of a case and its line in "CaseDocNo.dat"
// so that a crash between the two leaves no listed folder missing: the pair
// goes first into a journal in the case folder, the folder is renamed, the
// list written and the journal removed last. A journal found later
// (finishPending) is carried to its end.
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
    void carryOut(const std::string& caseNo, const std::string& oldDir, const std::string& newDir) const;

    const CaseStore& store_;
};

}  // namespace dokarscan::control
