/*
 * Builds the print list of an upload folder and splits a page count into two-page jobs.
 */
#include "workspace/PrintList.h"

#include <algorithm>

#include "control/CaseFileNames.h"
#include "control/CaseParts.h"
#include "control/FormIdentifiers.h"
#include "control/ServerTables.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

bool IsFormPrintable(const control::ServerTables& tables, const std::string& formCode) {
    control::SelectedRow row;
    // A form missing from the form table is not printable; otherwise only the exact value "Y"
    // counts.
    if (!control::SelectTableRow(tables.formInf, "T1.IS_PRINT", row, 0, formCode, "T1.FORM_ID")) return false;
    return control::GetSelectedValue(row, "T1.IS_PRINT") == "Y";
}

std::vector<PrintRow> BuildPrintRows(const control::CaseParts& parts, const control::ServerTables& tables,
                                     const std::filesystem::path& uploadDir) {
    const auto pages = parts.store.readList(uploadDir / control::kContextFile);
    const auto dirs = parts.store.readList(uploadDir / control::kDocDirFile);
    std::vector<PrintRow> rows;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages and folders are matched by line index, and a page without a folder line gets an
        // empty folder. Out-of-scope pages are skipped while the number stays the 1-based list
        // position, so skipped pages leave gaps such as "001", "003".
        const std::string dir = i < dirs.size() ? dirs[i] : std::string();
        if (!parts.scope.isDocDirInWarehouseScope(control::baseDocDir(dir))) continue;
        rows.push_back({pages[i], support::ZeroPad(static_cast<long long>(i) + 1, 3),
                        IsFormPrintable(tables, control::formCodeOfFile(pages[i]))});
    }
    return rows;
}

std::vector<std::pair<int, int>> PrintJobs(int n) {
    std::vector<std::pair<int, int>> jobs;
    // Five pages give (1,2), (3,4), (5,5); a count of zero or less gives no jobs.
    for (int k = 1; k <= n; k += 2) jobs.emplace_back(k, std::min(k + 1, n));
    return jobs;
}

}  // namespace dokarscan::workspace
