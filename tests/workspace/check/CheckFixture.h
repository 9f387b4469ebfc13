/*
 * Gives each check test an "FSCAN" case store in a temporary folder, with the mode, work number
 * and server date set, server tables of a few documents and forms, and all eleven rules loaded.
 * Tests build cases with writeUpload, which writes pages, Context.dat and DocDir.dat and lists the
 * case in CaseList.dat, and then read the blocking results back through reasons. setTables fills
 * every table from rows built by docRow and formRow, whose fields are joined by "!@!". Tests may
 * change state, rules or tables and call setTables again to restore them; parts is built last,
 * from the filled state.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/CaseParts.h"
#include "control/store/ListFile.h"
#include "support/IniFile.h"
#include "testsupport/CaseStoreFiles.h"
#include "testsupport/ControlStateSetup.h"
#include "testsupport/TempDir.h"
#include "workspace/check/CheckRules.h"

namespace dokarscan::workspace::test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// An "FSCAN" store with upload folders written by hand, server tables of a
// few documents and forms, and the eleven rules, blocking unless said.
//
// Documents (version 1112A): M0000001 the main document with forms 01-03
// (FORM_PAGES 3), D0000002 and D0000003 dependent, X0000004 exclusive,
// O0000005 out of date; Z0000006 has form 01 with T1.MAX_PAGE 2.
class CheckFixture : public ::testing::Test {
protected:
    // Each form is an 8-character document number, a 2-digit form number and the version 1112A.
    static constexpr const char* kMain1 = "M0000001011112A";
    static constexpr const char* kMain2 = "M0000001021112A";
    static constexpr const char* kMain3 = "M0000001031112A";
    static constexpr const char* kDep2 = "D0000002011112A";
    static constexpr const char* kDep3 = "D0000003011112A";
    static constexpr const char* kExcl = "X0000004011112A";
    static constexpr const char* kOld = "O0000005011112A";
    static constexpr const char* kMax2 = "Z0000006011112A";

    CheckFixture() {
        // Local data is pointed at the temporary folder before the scan root is made inside it.
        localData_.use(tmp.path());
        root = dokarscan::test::scanTempRoot(tmp.path(), "FSCAN");
        dokarscan::test::setPageMode(state, root, "FSCAN", "整批掃描");
        state.props.workNo = "W1";
        state.serverDate = "20240601";
        setTables();
        parts = std::make_unique<control::CaseParts>(state);
    }

    // The version is 1112A, pages is the document's page count (empty for none), and stop is empty
    // unless given.
    static std::string docRow(const std::string& doc, const std::string& name, const std::string& pages,
                              const std::string& stop = "") {
        return "W1!@!" + doc + "!@!" + name + "!@!1!@!1112A!@!" + pages + "!@!20200101!@!" + stop + "!@!N!@!N";
    }
    // The form's document is its first 8 characters; the anchor defaults to "0", and an empty
    // maxPage sets no cap.
    static std::string formRow(const std::string& form, const std::string& desc, const std::string& division,
                               const std::string& anchor = "0", const std::string& maxPage = "",
                               const std::string& height = "", const std::string& width = "") {
        return "W1!@!" + form + "!@!" + form.substr(0, 8) + "!@!1112A!@!F!@!" + desc + "!@!" + division + "!@!" +
               anchor + "!@!" + maxPage + "!@!" + height + "!@!" + width + "!@!Y!@!1";
    }

    void setTables() {
        // M0000001 at version 1112A needs D0000002 and D0000003 and excludes X0000004; each list
        // is comma-separated.
        state.tables.dmFormInf = control::ServerTable(Lines{
            "WORK_NO,MAIN_FORM_ID,DOC_VERSION,DEPE_FORM_ID,MUTEX_FORM_ID",
            "W1!@!M0000001!@!1112A!@!D0000002,D0000003!@!X0000004",
        });
        dokarscan::test::setServerTables(state.tables,
                                         Lines{
                                             dokarscan::test::kDocInfHeader,
                                             docRow("M0000001", "Main doc", "3"),
                                             docRow("D0000002", "Dependent two", "1"),
                                             docRow("D0000003", "Dependent three", "1"),
                                             docRow("X0000004", "Exclusive doc", "1"),
                                             docRow("O0000005", "Old doc", "1", "20231231"),
                                             docRow("Z0000006", "Capped doc", ""),
                                         },
                                         Lines{
                                             dokarscan::test::kFormInfHeader,
                                             formRow(kMain1, "Main first", "FSCAN"),
                                             formRow(kMain2, "Main second", ""),
                                             formRow(kMain3, "Main third", ""),
                                             formRow(kDep2, "Dependent two form", ""),
                                             formRow(kDep3, "Dependent three form", ""),
                                             formRow(kExcl, "Exclusive form", ""),
                                             formRow(kOld, "Old form", ""),
                                             formRow(kMax2, "Capped form", "", "0", "2"),
                                         });
        Lines ruleRows = {"WORK_NO,CHECK_NO,CHECK_RULE_DESC,MESG_SHOW_TYPE,MESG_DISP_TYPE,CHECK_MESG,SCAN_MODE"};
        // Indexed by rule number minus one; each %s is filled in by the check, and rules with an
        // empty text have no message.
        const char* messages[] = {"應有%s頁,實有%s頁", "缺少%s", "不可有%s", "", "", "", "", "", "%s無效",
                                  "%s超過%s頁",        ""};
        // CHECK_NO is padded to three digits (1 gives "001", 11 gives "011"). Flags 1 and 2 make
        // every rule blocking and not ignorable, and the modes include FSCAN, so every rule runs.
        for (int n = 1; n <= 11; ++n)
            ruleRows.push_back("W1!@!" + std::string(n < 10 ? "00" : "0") + std::to_string(n) + "!@!desc!@!1!@!2!@!" +
                               messages[n - 1] + "!@!NSCAN,FSCAN");
        state.tables.checkRuleInf = control::ServerTable(ruleRows);
        rules.LoadCheckRuleMessages(state.tables.checkRuleInf);
    }

    fs::path caseDir(const std::string& c) const { return root / c; }
    fs::path uploadDir(const std::string& c) const { return root / c / "Upload"; }

    // An upload folder as the transfer builds it: the pages (with a tag each),
    // Context.dat and DocDir.dat (the folder defaults to the page's document).
    void writeUpload(const std::string& c, const Lines& pages, Lines docDirs = {}) {
        fs::create_directories(uploadDir(c));
        // "001_M0000001011112A.tif" gives the folder "M0000001"; a name without '_', such as
        // "003.tif", goes to "S_Attach".
        if (docDirs.empty())
            for (const auto& p : pages) {
                const size_t bar = p.find('_');
                docDirs.push_back(bar == std::string::npos ? "S_Attach" : p.substr(bar + 1, 8));
            }
        // Each page's contents carry the case and page name, so every page file is distinct.
        for (const auto& p : pages) dokarscan::test::writePage(uploadDir(c) / p, c + "/" + p);
        control::writeListFile(uploadDir(c) / "Context.dat", pages, "CP950");
        control::writeListFile(uploadDir(c) / "DocDir.dat", docDirs, "CP950");
        // The case list is read, extended and rewritten, so each call adds its case to
        // CaseList.dat.
        Lines cases = control::readListFile(root / "CaseList.dat", "CP950");
        cases.push_back(c);
        control::writeListFile(root / "CaseList.dat", cases, "CP950");
    }

    // page(4, kDep2) gives "004_D0000002011112A.tif".
    static std::string page(int n, const std::string& form) { return control::zeroPad(n, 3) + "_" + form + ".tif"; }

    // The "Reason" texts of Checkerr.ini, in record order.
    Lines reasons(const std::string& c) const {
        support::IniFile ini(uploadDir(c) / "Checkerr.ini");
        Lines out;
        // Without Checkerr.ini the count defaults to 0 and the list is empty; a section lacking
        // Reason shows as "?".
        for (long long i = 1; i <= ini.readInteger("OMRCount", "Count", 0); ++i)
            out.push_back(ini.readString(std::to_string(i), "Reason", "?"));
        return out;
    }

    // tmp is declared first, so it is made before every other member and removed after them.
    dokarscan::test::TempDir tmp;
    fs::path root;
    control::ControlState state;
    std::unique_ptr<control::CaseParts> parts;
    CheckRules rules;
    // Passed to every CaseCheck the tests build.
    std::vector<std::string> reSized;

private:
    dokarscan::test::LocalDataScope localData_;
};

}  // namespace dokarscan::workspace::test
