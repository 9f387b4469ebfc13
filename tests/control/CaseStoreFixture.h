#pragma once

#include <algorithm>
#include <map>

#include "CaseRootFixture.h"
#include "control/store/CaseCounts.h"
#include "control/store/DocOperations.h"
#include "control/store/FileDigest.h"
#include "control/store/WarehouseScope.h"

namespace dokarscan::control::test {

// A case root in a temporary data folder with the store and its helpers wired
// as the form wires them, and small server tables.
class CaseStoreFixture : public CaseRootFixture {
protected:
    CaseStoreFixture() : CaseRootFixture("Scantemp") { setTables(); }

    // Documents: D1000001 plain, K0000001 divided, W0000001 in warehouse.
    // Forms: one per document plus a second part of K0000001.
    void setTables() {
        tables.docInf = ServerTable(Lines{
            dokarscan::test::kDocInfHeader,
            "W1!@!D1000001!@!Plain doc!@!1!@!1112A!@!2!@!!@!!@!N!@!N",
            "W1!@!K0000001!@!Divided doc!@!1!@!0001A!@!2!@!20260101!@!20261231!@!Y!@!N",
            "W1!@!W0000001!@!Warehouse doc!@!1!@!0001A!@!1!@!!@!!@!N!@!Y",
        });
        tables.formInf = ServerTable(Lines{
            dokarscan::test::kFormInfHeader,
            "W1!@!D1000001011112A!@!D1000001!@!1112A!@!F1!@!Plain form!@!NSCAN,DSCAN!@!!@!1!@!!@!!@!Y!@!1",
            "W1!@!K0000001010001A!@!K0000001!@!0001A!@!F2!@!Divided first!@!\"FSCAN\" RSCAN!@!!@!1!@!!@!!@!Y!@!1",
            "W1!@!K0000001020001A!@!K0000001!@!0001A!@!F3!@!Divided second!@!!@!!@!1!@!!@!!@!Y!@!1",
            "W2!@!W0000001010001A!@!W0000001!@!0001A!@!F4!@!Warehouse form!@!ESCAN!@!!@!1!@!!@!!@!Y!@!1",
        });
        BuildFormDocLists(tables);
        BuildInWarehouseDocList(tables);
    }

    fs::path docDir(const std::string& caseNo, const std::string& doc) const { return root / caseNo / doc; }

    // Writes page files (content = their own name, padded past the digest's
    // skipped bytes) and the folder's Context.dat.
    void makeDoc(const std::string& caseNo, const std::string& doc, const Lines& pages, bool listInCase = true,
                 const std::string& copies = "1") {
        writeDocPages(caseNo, doc, pages, "");
        if (listInCase) dokarscan::test::listDocInCase(caseDir(caseNo), doc, copies);
    }

    static std::string bytes(const fs::path& file) { return dokarscan::test::readFileBytes(file); }
    static Lines filesIn(const fs::path& folder) { return dokarscan::test::filesIn(folder); }

    DocOperations ops{store, lookup, customDocs};
    WarehouseScope scope{tables, store, lookup};
    CaseCounts counts{store, lookup, scope};
};

}  // namespace dokarscan::control::test
