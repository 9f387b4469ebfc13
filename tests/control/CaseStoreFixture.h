#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "control/CaseCounts.h"
#include "control/CaseStore.h"
#include "control/CustomDocs.h"
#include "control/DocOperations.h"
#include "control/FileDigest.h"
#include "control/FormLookup.h"
#include "control/ListFile.h"
#include "control/ServerTables.h"
#include "control/WarehouseScope.h"
#include "support/LocalSettings.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/TempDir.h"

namespace dokarscan::control::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A case root in a temporary data folder with the store and its helpers wired
// as the form wires them, and small server tables.
class CaseStoreFixture : public ::testing::Test {
protected:
    CaseStoreFixture() {
        localData_.use(tmp.path());
        root = tmp.path() / "Scantemp" / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        store.settings().caseRoot = root;
        store.settings().mode = "NSCAN";
        setTables();
    }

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

    fs::path caseDir(const std::string& caseNo) const { return root / caseNo; }
    fs::path docDir(const std::string& caseNo, const std::string& doc) const { return root / caseNo / doc; }

    // Writes page files (content = their own name, padded past the digest's
    // skipped bytes) and the folder's Context.dat.
    void makeDoc(const std::string& caseNo, const std::string& doc, const Lines& pages, bool listInCase = true,
                 const std::string& copies = "1") {
        fs::create_directories(docDir(caseNo, doc));
        for (const auto& p : pages) writePage(docDir(caseNo, doc) / p, p);
        writeListFile(docDir(caseNo, doc) / "Context.dat", pages, "CP950");
        if (listInCase) dokarscan::test::listDocInCase(caseDir(caseNo), doc, copies);
    }

    static void writePage(const fs::path& file, const std::string& tag) { dokarscan::test::writePage(file, tag); }
    static std::string pageTag(const fs::path& file) { return dokarscan::test::pageTag(file); }
    static Lines lines(const fs::path& file) { return dokarscan::test::listLines(file); }
    static std::string bytes(const fs::path& file) { return dokarscan::test::readFileBytes(file); }
    static Lines filesIn(const fs::path& folder) { return dokarscan::test::filesIn(folder); }

    dokarscan::test::TempDir tmp;
    fs::path root;
    ServerTables tables;
    Lines guideFormIds, divPageFormIds, existImages;
    std::string serverDate = "20260601";
    CaseStore store;
    FormLookup lookup{FormLookupSources{tables, guideFormIds, divPageFormIds, existImages, serverDate}, store};
    CustomDocs customDocs{store};
    DocOperations ops{store, lookup, customDocs};
    WarehouseScope scope{tables, store, lookup};
    CaseCounts counts{store, lookup, scope};

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::control::test
