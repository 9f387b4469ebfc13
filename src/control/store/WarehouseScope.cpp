/*
 * Decides which documents, folders and forms the side of a case sees, where the side is named by
 * the store's isInWh setting and the answer comes from the server tables' in-warehouse list and
 * the form lookup. The settings are read on each call, so nothing is cached.
 */
#include "control/store/WarehouseScope.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseStore.h"
#include "control/store/FormLookup.h"

namespace dokarscan::control {

WarehouseScope::WarehouseScope(const ServerTables& tables, const CaseStore& store, const FormLookup& lookup)
    : tables_(tables), store_(store), lookup_(lookup) {}

bool WarehouseScope::isDocAllowed(const std::string& docNo) const {
    const auto& list = tables_.inWarehouseDocNoList;
    return isWarehouseCustomDoc(docNo) || std::find(list.begin(), list.end(), docNo) != list.end();
}

bool WarehouseScope::isDocDirInWarehouseScope(const std::string& docNo) const {
    const std::string& side = store_.settings().isInWh;
    // Each side drops one unclassified folder: "S_Attach" on "Y" and "Attach" on "N".
    if (side == "Y") return isDocAllowed(docNo) && docNo != "S_Attach";
    if (side == "N") return !isDocAllowed(docNo) && docNo != "Attach";
    return true;
}

bool WarehouseScope::isDocInWarehouseScope(const std::string& formCode) const {
    const auto& s = store_.settings();
    std::string d = lookup_.docNoOfForm(formCode);
    bool attach = isAttachFolder(d);
    if (s.isInWh == "Y") return s.whCategory == "N" || isDocAllowed(d) || attach;
    // Custom documents pass on "N" too, although isDocAllowed counts them as in-warehouse.
    if (s.isInWh == "N") return !isDocAllowed(d) || attach || isWarehouseCustomDoc(d);
    return true;
}

bool WarehouseScope::warehouseFilter() const {
    return store_.settings().whCategory == "N" && store_.settings().isInWh == "Y";
}

}  // namespace dokarscan::control
