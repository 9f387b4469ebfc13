/*
 * Builds the print dialog's rows from an upload folder's page list and its parallel
 * document-folder list, and pairs page numbers into two-page print jobs. Whether a page is ticked
 * comes from the form table row of the form its file name carries.
 */
#include "workspace/pages/PrintList.h"

#include <algorithm>
#include <map>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseParts.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

bool IsFormPrintable(const control::ServerTables& tables, const std::string& formCode) {
    control::SelectedRow row;
    // A form with no row in the table counts as not printable.
    if (!control::SelectTableRow(tables.formInf, "T1.IS_PRINT", row, 0, formCode, "T1.FORM_ID")) return false;
    return control::GetSelectedValue(row, "T1.IS_PRINT") == "Y";
}

std::vector<PrintRow> BuildPrintRows(const control::CaseParts& parts, const control::ServerTables& tables,
                                     const std::filesystem::path& uploadDir) {
    const auto pages = parts.store.readList(uploadDir / control::kContextFile);
    const auto dirs = parts.store.readList(uploadDir / control::kDocDirFile);
    std::vector<PrintRow> rows;
    std::map<std::string, std::vector<std::string>> docPages;  // each document's Context.dat
    std::map<std::string, std::size_t> seen;                   // pages of each document so far
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A page past the end of the document-folder list gets an empty folder name.
        const std::string dir = i < dirs.size() ? dirs[i] : std::string();
        // The upload copies a document's pages in its list's order.
        const std::size_t at = seen[dir]++;
        if (!parts.scope.isDocDirInWarehouseScope(control::baseDocDir(dir))) continue;
        std::string casePage = pages[i];
        // Only a plain folder name is joined into a path. Each document's list is read once and
        // cached in docPages; otherwise casePage stays the upload page name.
        if (support::isPlainComponent(dir)) {
            auto found = docPages.find(dir);
            if (found == docPages.end())
                found =
                    docPages.emplace(dir, parts.store.readList(uploadDir.parent_path() / dir / control::kContextFile))
                        .first;
            // When the document's list is shorter than this page's place, casePage keeps the
            // upload name.
            if (at < found->second.size()) casePage = dir + "/" + found->second[at];
        }
        // Numbering uses the place among all listed pages, not only the kept ones. If the first
        // two pages are out of scope, the third kept page is still "003".
        rows.push_back({pages[i], support::ZeroPad(static_cast<long long>(i) + 1, 3),
                        IsFormPrintable(tables, control::formCodeOfFile(pages[i])), casePage});
    }
    return rows;
}

std::vector<std::pair<int, int>> PrintJobs(int n) {
    std::vector<std::pair<int, int>> jobs;
    // For n = 5 this gives (1,2), (3,4), (5,5); n of 0 or less gives no jobs.
    for (int k = 1; k <= n; k += 2) jobs.emplace_back(k, std::min(k + 1, n));
    return jobs;
}

}  // namespace dokarscan::workspace
