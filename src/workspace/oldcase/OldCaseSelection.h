#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {
struct CaseParts;
}

namespace dokarscan::workspace {

// Whether a marked thumbnail shows a page of a document folder of case
// `caseNo` that has a TO_CASEID in the "UseCase.ini" of `caseFolder`; the
// thumbnail menu then offers neither classifying nor deleting.
bool SelectionFromOldCase(const control::CaseParts& parts, const std::filesystem::path& caseFolder,
                          const std::string& caseNo, const std::vector<std::string>& markedPageFiles);

}  // namespace dokarscan::workspace
