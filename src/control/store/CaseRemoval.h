#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dokarscan::control {

class CaseStore;

// Removes a case so that a crash at any point leaves it either listed and
// whole or on its way out: its folder is first moved aside under a hidden
// name that holds the case number and that the store never reads, then its
// line leaves "CaseList.dat", and only then the folder is deleted. The next
// start-up finishes a removal a crash cut short (finishAside, then the
// folder goes).
class CaseRemoval {
public:
    // The hidden names folders are moved aside under begin with "." and hold this.
    static constexpr std::string_view kAsideMark = ".removing-";

    explicit CaseRemoval(const CaseStore& store);

    // Takes the case off the list and deletes its folder (nothing missing is an
    // error). Throws std::runtime_error naming the folder when it cannot go.
    void remove(const std::string& caseNo);

    // True for a name remove() gives a folder it moves aside.
    static bool isAsideName(std::string_view name);
    // The case number an aside name holds; empty for another name.
    static std::string caseNoOfAside(std::string_view name);

    // For a folder remove() moved aside: takes its case off the "CaseList.dat"
    // beside it, unless a folder of that case is there again (the case was
    // filed anew). The folder itself is left to the caller.
    void finishAside(const std::filesystem::path& aside) const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
