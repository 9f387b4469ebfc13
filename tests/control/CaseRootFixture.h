#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/server/ServerTables.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/FormLookup.h"
#include "control/store/ListFile.h"
#include "support/LocalSettings.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/TempDir.h"

namespace dokarscan::control::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A case root "<scan folder>/W1/U1/NSCAN" inside a temporary data folder, with
// the store and its lookups wired as the form wires them. The server tables
// are left to the fixture built on it.
class CaseRootFixture : public ::testing::Test {
protected:
    explicit CaseRootFixture(const std::string& scanFolder) {
        localData_.use(tmp.path());
        root = tmp.path() / scanFolder / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        store.settings().caseRoot = root;
        store.settings().mode = "NSCAN";
    }

    fs::path caseDir(const std::string& caseNo) const { return root / caseNo; }

    // Writes the page files of a document folder, each tagged with
    // `tagPrefix` + its own name, and the folder's Context.dat.
    void writeDocPages(const std::string& caseNo, const std::string& doc, const Lines& pages,
                       const std::string& tagPrefix) {
        const fs::path folder = caseDir(caseNo) / doc;
        fs::create_directories(folder);
        for (const auto& p : pages) writePage(folder / p, tagPrefix + p);
        writeListFile(folder / "Context.dat", pages, "CP950");
    }

    static void writePage(const fs::path& file, const std::string& tag) { dokarscan::test::writePage(file, tag); }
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

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::control::test
