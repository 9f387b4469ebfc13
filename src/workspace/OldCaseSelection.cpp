/*
 * Tells whether any marked page lies in a document folder of the case that has a non-empty 'T'
 * use-case record. A page whose folder maps to no document folder is skipped.
 */
#include "workspace/oldcase/OldCaseSelection.h"

#include "control/store/CaseParts.h"

namespace dokarscan::workspace {

bool SelectionFromOldCase(const control::CaseParts& parts, const std::filesystem::path& caseFolder,
                          const std::string& caseNo, const std::vector<std::string>& markedPageFiles) {
    for (const std::string& page : markedPageFiles) {
        const std::string docDir = parts.ops.getDocDirByPath(std::filesystem::path(page).parent_path(), caseNo);
        if (!docDir.empty() && !parts.useCase.read('T', caseFolder, docDir).empty()) return true;
    }
    return false;
}

}  // namespace dokarscan::workspace
