/*
 * Lists the form table rows that the document-choice dialog offers, as form id and description
 * joined by #@#, in table order. A row is left out when its form id is outside the warehouse scope
 * or equals the given page file's form code.
 */
#include "workspace/tree/FormChoiceRows.h"

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTable.h"
#include "control/store/WarehouseScope.h"

namespace dokarscan::workspace {

std::vector<std::string> formChoiceRows(const control::ServerTable& forms, const control::WarehouseScope& scope,
                                        const std::string& pageFile) {
    std::vector<std::string> rows;
    const std::string pageForm = control::formCodeOfFile(pageFile);
    // Table rows are numbered from 1 to rowCount.
    for (int r = 1; r <= forms.rowCount(); ++r) {
        const std::string id = control::GetTableValue(forms, "T1.FORM_ID", r);
        if (!scope.isDocInWarehouseScope(id) || id == pageForm) continue;
        rows.push_back(id + "#@#" + control::GetTableValue(forms, "T1.FORM_DESC", r));
    }
    return rows;
}

}  // namespace dokarscan::workspace
