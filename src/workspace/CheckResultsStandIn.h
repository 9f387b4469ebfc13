#pragma once

#include <filesystem>

namespace dokarscan::workspace {

// Stand-in until the case check brings its results: removes the check result
// files "Checkerr.ini", "CheckMemo.dat", "RemoveMemo.dat" and "OMRCheckOk.dat"
// of the case folder (a missing file is no error).
void ClearCaseCheckResultFilesStandIn(const std::filesystem::path& caseFolder);

}  // namespace dokarscan::workspace
