#pragma once

#include <string>

namespace dokarscan::control {

class CaseStore;

// Gives a listed case a new number: its folder and its line in "CaseList.dat"
// change as one step (ListedFolderRenaming, its journal in the case root), so
// a crash at any point leaves the case whole under its old or its new number.
class CaseRenumbering {
public:
    static constexpr const char* kJournalFile = "CaseRenaming.dat";

    explicit CaseRenumbering(const CaseStore& store);

    // Refuses (throws) before anything changes when the list does not name the
    // old number or something holds the new one.
    void run(const std::string& oldNo, const std::string& newNo) const;
    // Finishes a renumbering a crash left half done; false when none was.
    bool finishPending() const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
