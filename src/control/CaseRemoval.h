#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dokarscan::control {

class CaseStore;

// Removes a case so that a crash at any point leaves it either whole or gone
// from the store: its line leaves "CaseList.dat" first, then its folder is
// moved aside under a hidden name the store never reads, and only then
// deleted. A folder left aside by a crash is removed by the next start-up.
class CaseRemoval {
public:
    // The hidden names folders are moved aside under begin with "." and hold this.
    static constexpr std::string_view kAsideMark = ".removing-";

    explicit CaseRemoval(CaseStore& store);

    // Takes the case off the list and deletes its folder (nothing missing is an
    // error). Throws std::runtime_error naming the folder when it cannot go.
    void remove(const std::string& caseNo);

    // True for a name remove() gives a folder it moves aside.
    static bool isAsideName(std::string_view name);

private:
    CaseStore& store_;
};

}  // namespace dokarscan::control
