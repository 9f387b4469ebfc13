#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {
struct CaseParts;
}

namespace dokarscan::workspace {

// The copy of documents chosen in the old-case dialog into the current case:
// custom documents (either prefix) become new custom documents named as
// chosen, divided documents a new copy folder, other documents are appended
// to the case's own folder of that number. Pages are copied first, then the
// lists are saved, and only then is the take-over marked in "UseCase.ini" of
// both cases and in the old case's "UseCase.dat".
class OldCaseTakeOver {
public:
    struct Result {
        std::vector<std::string> newFolders;  // in the order taken
        std::vector<std::string> failures;    // pages that could not be copied, for the operator
    };

    OldCaseTakeOver(control::CaseParts& parts, std::string oldCaseInfo);

    // Takes `folders` (the old case's document folders) with their `names`
    // from the old case folder caseFolder/oldCaseNo into case `caseNo`. Throws
    // (nothing copied) when a list line of the old case or a chosen folder is
    // no plain file name; throws with the lists of the documents done saved
    // when a folder cannot be created.
    Result run(const std::string& caseNo, const std::string& oldCaseNo, const std::vector<std::string>& folders,
               const std::vector<std::string>& names);

private:
    // The copies of `folder` that the old case gives.
    int oldCopies(const std::filesystem::path& oldDir, const std::string& oldCaseNo, const std::string& folder) const;

    control::CaseParts& parts_;
    std::string oldCaseInfo_;
};

}  // namespace dokarscan::workspace
