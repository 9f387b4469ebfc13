#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/CaseStore.h"
#include "control/CustomDocs.h"
#include "control/DocOperations.h"
#include "control/FormLookup.h"
#include "control/ListFile.h"
#include "control/ServerTables.h"
#include "control/UseCaseMarks.h"
#include "support/LocalSettings.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/TempDir.h"

namespace dokarscan::control::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A case root inside a temporary data folder, the store and its lookups wired
// as the form wires them, and small server tables:
//   A0000001 plain document, form A0000001011112A (document type "2", modes NSCAN DSCAN ESCAN)
//   B0000001 plain document, form B0000001011112A (document type "1", mode NSCAN)
//   K0000001 divided document, form K0000001010001A (document type "1")
//   W0000001 in-warehouse document, form W0000001010001A
//   V0000001 a divider page, form V0000001010001A (mode NSCAN)
class UploadFixture : public ::testing::Test {
protected:
    UploadFixture() {
        localData_.use(tmp.path());
        root = tmp.path() / "Scan" / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        store.settings().caseRoot = root;
        store.settings().mode = "NSCAN";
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

    fs::path caseDir(const std::string& caseNo) const { return root / caseNo; }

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
        fs::create_directories(caseDir(caseNo) / doc);
        for (const auto& p : pages) writePage(caseDir(caseNo) / doc / p, doc + "/" + p);
        writeListFile(caseDir(caseNo) / doc / "Context.dat", pages, "CP950");
        if (doc == "Attach" || doc == "S_Attach") return;
        dokarscan::test::listDocInCase(caseDir(caseNo), doc, copies);
    }

    static void writePage(const fs::path& file, const std::string& tag) { dokarscan::test::writePage(file, tag); }
    static std::string pageTag(const std::string& bytes) { return dokarscan::test::pageTag(bytes); }
    static std::string pageTag(const fs::path& file) { return dokarscan::test::pageTag(file); }
    static Lines lines(const fs::path& file) { return dokarscan::test::listLines(file); }

    dokarscan::test::TempDir tmp;
    fs::path root;
    ServerTables tables;
    Lines guideFormIds, divPageFormIds, existImages;
    std::string serverDate = "20260601";
    CaseStore store;
    FormLookup lookup{FormLookupSources{tables, guideFormIds, divPageFormIds, existImages, serverDate}, store};
    CustomDocs customDocs{store};
    DocOperations docs{store, lookup, customDocs};
    UseCaseMarks useCase{store};

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::control::test
