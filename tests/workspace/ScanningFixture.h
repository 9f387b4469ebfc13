#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/properties/ControlState.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseParts.h"
#include "support/LocalSettings.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/TempDir.h"
#include "workspace/scan/PageFiling.h"
#include "workspace/scan/ScanPipeline.h"
#include "workspace/scan/ScanSettingsOf.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::workspace::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A control state over a case root of mode "NSCAN", with the case parts wired
// to it as the form wires them and the filing settings derived from it. Forms: A0000001010001A is the divider
// form, G0000001010001A the guide form; A..E belong to the mode; B0000001 is a
// divided document; W0000001010001A is a form of another business line's mode.
class ScanningFixture : public ::testing::Test {
protected:
    ScanningFixture() {
        localData_.use(tmp.path());
        root = tmp.path() / "Scantemp" / "W1" / "U1" / "NSCAN";
        fs::create_directories(root);
        controlState.caseRoot = root;
        controlState.props.mode = "NSCAN";
        controlState.params.noSaveFormIdList = {"NOSAVE01"};
        tables.docInf = control::ServerTable(Lines{
            dokarscan::test::kDocInfHeader,
            "W1!@!A0000001!@!Divider!@!1!@!0001A!@!1!@!!@!!@!N!@!N",
            "W1!@!B0000001!@!Application!@!1!@!0001A!@!1!@!!@!!@!Y!@!N",
            "W1!@!C0000001!@!Income!@!1!@!0001A!@!2!@!!@!!@!N!@!N",
            "W1!@!D0000001!@!Left half!@!1!@!0001A!@!1!@!!@!!@!N!@!N",
            "W1!@!E0000001!@!Right half!@!1!@!0001A!@!1!@!!@!!@!N!@!N",
            "W1!@!G0000001!@!Guide!@!1!@!0001A!@!1!@!!@!!@!N!@!N",
        });
        auto form = [](const std::string& id, const std::string& division) {
            return "W1!@!" + id + "!@!" + id.substr(0, 8) + "!@!0001A!@!F!@!Form!@!" + division +
                   "!@!!@!1!@!!@!!@!Y!@!1";
        };
        tables.formInf = control::ServerTable(
            Lines{dokarscan::test::kFormInfHeader, form("A0000001010001A", "NSCAN"),
                  form("B0000001010001A", "NSCAN,DSCAN"), form("B0000001020001A", "NSCAN"),
                  form("C0000001010001A", "NSCAN"), form("C0000001020001A", "NSCAN"), form("D0000001010001A", "NSCAN"),
                  form("E0000001010001A", "NSCAN"), form("G0000001010001A", ""), form("W0000001010001A", "FSCAN")});
        control::BuildFormDocLists(tables);
        control::BuildInWarehouseDocList(tables);
        serverDate = "20261212";
        divPageFormIds = {"A0000001010001A"};
        guideFormIds = {"G0000001010001A"};
        filingSettings = filingSettingsOf(controlState);
    }

    // A record of barcodes as the reader leaves it.
    static imaging::TQtxBarcodeinf barcodes(const Lines& texts, int angle = 0) {
        imaging::TQtxBarcodeinf info;
        for (const auto& t : texts) info.add(t, {}, angle);
        return info;
    }

    // Every file under the case root, sorted, with the lines of each list file.
    Lines storeListing() const {
        Lines out;
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file()) files.push_back(fs::relative(e.path(), root));
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            out.push_back(f.generic_string());
            if (f.extension() == ".dat")
                for (const auto& line : store.readList(root / f)) out.push_back("  " + line);
        }
        return out;
    }

    dokarscan::test::TempDir tmp;
    fs::path root;
    control::ControlState controlState;
    control::ServerTables& tables = controlState.tables;
    Lines& guideFormIds = controlState.params.guideFormIdList;
    Lines& divPageFormIds = controlState.params.divPageFormIdList;
    Lines& existImages = controlState.existImgList;
    std::string& serverDate = controlState.serverDate;
    control::CaseParts parts{controlState};
    control::CaseStore& store = parts.store;
    control::FormLookup& lookup = parts.lookup;
    control::CustomDocs& customDocs = parts.customDocs;
    control::DocOperations& ops = parts.ops;
    control::WarehouseScope& scope = parts.scope;
    FilingSettings filingSettings;
    ScanState state;

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::workspace::test
