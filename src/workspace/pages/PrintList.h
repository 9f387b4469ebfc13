#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dokarscan::control {
struct CaseParts;
struct ServerTables;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// One line of the print dialog: a page of the upload folder in scope.
struct PrintRow {
    std::string page;      // page file name in the upload folder
    std::string number;    // its place among all pages of the case, "001" on
    bool ticked = false;   // its form is printable
    std::string casePage;  // the case's page it copies: document folder "/" page file name
};

// The form's row of the form table has "Y" in "T1.IS_PRINT".
bool IsFormPrintable(const control::ServerTables& tables, const std::string& formCode);

// The pages of an upload folder ("Context.dat" with "DocDir.dat") whose
// document lies in the side's scope, each numbered by its place in the case.
std::vector<PrintRow> BuildPrintRows(const control::CaseParts& parts, const control::ServerTables& tables,
                                     const std::filesystem::path& uploadDir);

// Print jobs of two pages for n pages: (1, 2), (3, 4), ... (first, last), from 1.
std::vector<std::pair<int, int>> PrintJobs(int n);

}  // namespace dokarscan::workspace
