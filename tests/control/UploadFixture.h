#pragma once

#include "CaseRootFixture.h"
#include "control/store/DocOperations.h"
#include "control/store/UseCaseMarks.h"

namespace dokarscan::control::test {

// A case root inside a temporary data folder, the store and its lookups wired
// as the form wires them, and small server tables:
//   A0000001 plain document, form A0000001011112A (document type "2", modes NSCAN DSCAN ESCAN)
//   B0000001 plain document, form B0000001011112A (document type "1", mode NSCAN)
//   K0000001 divided document, form K0000001010001A (document type "1")
//   W0000001 in-warehouse document, form W0000001010001A
//   V0000001 a divider page, form V0000001010001A (mode NSCAN)
class UploadFixture : public CaseRootFixture {
protected:
    UploadFixture() : CaseRootFixture("Scan") {
        tables.docInf = ServerTable(Lines{
            dokarscan::test::kDocInfHeader,
            "W1!@!A0000001!@!申請書!@!1!@!1112A!@!1!@!!@!!@!N!@!N",
            "W1!@!B0000001!@!Statement!@!1!@!1112A!@!1!@!!@!!@!N!@!N",
            "W1!@!K0000001!@!Divided!@!1!@!0001A!@!1!@!!@!!@!Y!@!N",
            "W1!@!W0000001!@!Warehouse!@!1!@!0001A!@!1!@!!@!!@!N!@!Y",
            "W1!@!V0000001!@!Divider!@!1!@!0001A!@!1!@!!@!!@!N!@!N",
        });
        tables.formInf = ServerTable(Lines{
            dokarscan::test::kFormInfHeader,
            "W1!@!A0000001011112A!@!A0000001!@!1112A!@!FA!@!申請書首頁!@!NSCAN,DSCAN,ESCAN!@!!@!1!@!!@!!@!Y!@!2",
            "W1!@!B0000001011112A!@!B0000001!@!1112A!@!FB!@!Statement page!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1",
            "W1!@!K0000001010001A!@!K0000001!@!0001A!@!FK!@!Divided page!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1",
            "W1!@!W0000001010001A!@!W0000001!@!0001A!@!FW!@!Warehouse page!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1",
            "W1!@!V0000001010001A!@!V0000001!@!0001A!@!FV!@!Divider page!@!NSCAN!@!!@!1!@!!@!!@!Y!@!1",
        });
        BuildFormDocLists(tables);
        BuildInWarehouseDocList(tables);
        divPageFormIds = {"V0000001010001A"};
    }

    // Adds the case to "CaseList.dat" and creates its folder.
    void addCase(const std::string& caseNo) {
        fs::create_directories(caseDir(caseNo));
        store.editCaseList('A', 0, caseNo);
    }

    // Writes the page files (content: a header then the page's own name) and
    // the folder's Context.dat; lists the folder in the case unless it is an
    // unclassified folder.
    void makeDoc(const std::string& caseNo, const std::string& doc, const Lines& pages,
                 const std::string& copies = "1") {
        writeDocPages(caseNo, doc, pages, doc + "/");
        if (doc == "Attach" || doc == "S_Attach") return;
        dokarscan::test::listDocInCase(caseDir(caseNo), doc, copies);
    }

    using CaseRootFixture::pageTag;
    static std::string pageTag(const std::string& bytes) { return dokarscan::test::pageTag(bytes); }

    DocOperations docs{store, lookup, customDocs};
    UseCaseMarks useCase{store};
};

}  // namespace dokarscan::control::test
