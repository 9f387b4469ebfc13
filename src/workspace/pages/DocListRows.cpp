/*
 * Turns the kept "id#@#description" strings into rows for the dialog: split cuts each string into
 * a row, unsorted keeps the offered order, and filtered keeps the strings that contain the typed
 * text before sortByColumn orders them by form identifier.
 */
#include "workspace/pages/DocListRows.h"

#include <algorithm>

#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace {}  // namespace

DocListRow DocListRows::split(const std::string& row) {
    const size_t at = row.find(kSeparator);
    // A string without the separator becomes a form identifier alone, with an empty description.
    if (at == std::string::npos) return {row, {}};
    // The + 3 skips the three-character separator, so "A01#@#Deed" gives "A01" and "Deed"; only
    // the first separator splits, and any later one stays in the description.
    return {row.substr(0, at), row.substr(at + 3)};
}

std::vector<DocListRow> DocListRows::unsorted() const {
    std::vector<DocListRow> rows;
    for (const auto& r : allRows_) rows.push_back(split(r));
    return rows;
}

std::vector<DocListRow> DocListRows::filtered(const std::string& text) const {
    std::vector<DocListRow> rows;
    for (const auto& r : allRows_)
        if (text.empty() || r.find(text) != std::string::npos) rows.push_back(split(r));
    sortByColumn(rows, 0);
    return rows;
}

void DocListRows::sortByColumn(std::vector<DocListRow>& rows, int column) {
    // Any column other than 0 sorts by the description.
    std::stable_sort(rows.begin(), rows.end(), [column](const DocListRow& a, const DocListRow& b) {
        return column == 0 ? support::CompareIgnoreAsciiCase(a.formId, b.formId) < 0
                           : support::CompareIgnoreAsciiCase(a.description, b.description) < 0;
    });
}

}  // namespace dokarscan::workspace
