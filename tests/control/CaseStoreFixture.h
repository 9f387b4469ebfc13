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
#include "testsupport/TempDir.h"

namespace dokarscan::control::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A case root in a temporary data folder with the store and its helpers wired
// as the form wires them, and small server tables.
class CaseStoreFixture : public ::testing::Test {
protected:
    CaseStoreFixture() {
        support::LocalSettings s = support::LocalSettings::current();
        savedSettings_ = s;
        s.dataRoot = tmp.path();
        s.codepage = "CP950";
        support::LocalSettings::setCurrent(s);
        root = tmp.path() / "Scantemp" / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        store.settings().caseRoot = root;
        store.settings().mode = "NSCAN";
        setTables();
    }
    ~CaseStoreFixture() override { support::LocalSettings::setCurrent(savedSettings_); }

    // Documents: D1000001 plain, K0000001 divided, W0000001 in warehouse.
    // Forms: one per document plus a second part of K0000001.
    void setTables() {
        tables.docInf = ServerTable(Lines{
            "WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH",
            "W1!@!D1000001!@!Plain doc!@!1!@!1112A!@!2!@!!@!!@!N!@!N",
            "W1!@!K0000001!@!Divided doc!@!1!@!0001A!@!2!@!20260101!@!20261231!@!Y!@!N",
            "W1!@!W0000001!@!Warehouse doc!@!1!@!0001A!@!1!@!!@!!@!N!@!Y",
        });
        tables.formInf = ServerTable(Lines{
            "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
            "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE",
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
        if (listInCase) {
            Lines docs = readListFile(caseDir(caseNo) / "CaseDocNo.dat", "CP950");
            Lines cps = readListFile(caseDir(caseNo) / "CaseDocNo_Copies.dat", "CP950");
            docs.push_back(doc);
            cps.push_back(copies);
            writeListFile(caseDir(caseNo) / "CaseDocNo.dat", docs, "CP950");
            writeListFile(caseDir(caseNo) / "CaseDocNo_Copies.dat", cps, "CP950");
        }
    }

    static void writePage(const fs::path& file, const std::string& tag) {
        dokarscan::test::writeFileBytes(file, std::string(1024, 'h') + "page:" + tag);
    }
    // The tag a page file was written with ("" when missing).
    static std::string pageTag(const fs::path& file) {
        std::string bytes = dokarscan::test::readFileBytes(file);
        return bytes.size() > 1029 ? bytes.substr(1029) : std::string();
    }
    static Lines lines(const fs::path& file) { return readListFile(file, "CP950"); }
    static std::string bytes(const fs::path& file) { return dokarscan::test::readFileBytes(file); }
    // File names in a folder, sorted.
    static Lines filesIn(const fs::path& folder) {
        Lines names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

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
    support::LocalSettings savedSettings_;
};

}  // namespace dokarscan::control::test
