/*
 * Each removal gets its own error_code, which is never read, so a missing or locked file does not
 * keep the remaining files from being removed.
 */
#include "workspace/CheckResultsStandIn.h"

#include <system_error>

namespace dokarscan::workspace {

void ClearCaseCheckResultFilesStandIn(const std::filesystem::path& caseFolder) {
    for (const char* name : {"Checkerr.ini", "CheckMemo.dat", "RemoveMemo.dat", "OMRCheckOk.dat"}) {
        std::error_code ec;
        std::filesystem::remove(caseFolder / name, ec);
    }
}

}  // namespace dokarscan::workspace
