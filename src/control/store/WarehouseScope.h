#pragma once

#include <string>

namespace dokarscan::control {

class CaseStore;
class FormLookup;
struct ServerTables;

// Which documents one side of a case sees. The `is_in_wh` property names the
// side ("Y" in-warehouse, "N" the other side, anything else both), refined by
// WH_CATEGORY. In-warehouse documents are the "ZZZZZ" custom documents and the
// documents whose table row has IS_IN_WH "Y".
class WarehouseScope {
public:
    WarehouseScope(const ServerTables& tables, const CaseStore& store, const FormLookup& lookup);

    // An in-warehouse document (folder base name or document number).
    bool isDocAllowed(const std::string& docNo) const;
    // Folder scope of a document number (a folder's base name).
    bool isDocDirInWarehouseScope(const std::string& docNo) const;
    // Form scope of a form code.
    bool isDocInWarehouseScope(const std::string& formCode) const;
    // WH_CATEGORY "N" on the in-warehouse side: every page counts but those of
    // other documents that the server already holds.
    bool warehouseFilter() const;

private:
    const ServerTables& tables_;
    const CaseStore& store_;
    const FormLookup& lookup_;
};

}  // namespace dokarscan::control
