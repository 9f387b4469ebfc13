/*
 * Checks a folder name against the fixed work-folder names, comparing ASCII letters without regard
 * to case.
 */
#include "control/store/CaseWorkFolders.h"

#include "support/StringHelpers.h"

namespace dokarscan::control {

bool isCaseWorkFolder(std::string_view name) {
    for (const char* work : kCaseWorkFolders)
        if (support::EqualsIgnoreAsciiCase(name, work)) return true;
    return false;
}

}  // namespace dokarscan::control
