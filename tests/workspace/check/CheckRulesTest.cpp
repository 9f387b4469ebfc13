// The rule table from the server's check-rule rows, the mode test and the exempt cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/server/ServerTable.h"
#include "workspace/check/CheckRules.h"

namespace dokarscan::workspace {
namespace {

using Lines = std::vector<std::string>;
// The columns of the server's check-rule rows.
const char* const kHeader = "WORK_NO,CHECK_NO,CHECK_RULE_DESC,MESG_SHOW_TYPE,MESG_DISP_TYPE,CHECK_MESG,SCAN_MODE";

TEST(CheckRules, RowsOneToElevenFillTheEntriesAndOddFlagsKeepTheirValue) {
    CheckRules rules;
    // Rows 000 and 012 fall outside 1 to 11 and are dropped. Of the two rows for 001 the first
    // wins. A flag of "1" sets the value true, "2" sets it false, and anything else, such as " 1"
    // or "3", leaves it as it was.
    rules.LoadCheckRuleMessages(control::ServerTable(Lines{
        kHeader,
        "W1!@!000!@!d!@!1!@!1!@!zero!@!FSCAN",
        "W1!@!001!@!d!@!1!@!2!@!應有%s頁!@!NSCAN,FSCAN",
        "W1!@!001!@!d!@!2!@!1!@!second row!@!NSCAN",
        "W1!@!002!@!d!@!2!@!1!@!memo!@!FSCAN",
        "W1!@!003!@!d!@! 1!@!3!@!odd flags!@!",
        "W1!@!011!@!d!@!1!@!1!@!last!@!FSCAN",
        "W1!@!012!@!d!@!1!@!1!@!twelve!@!FSCAN",
    }));
    const struct {
        int n;
        bool blocking, ignorable;
        const char *message, *modes;
    } expected[] = {
        {1, true, false, "應有%s頁", "NSCAN,FSCAN"}, {2, false, true, "memo", "FSCAN"},
        {3, false, false, "odd flags", ""},          {4, false, false, "", ""},
        {11, true, true, "last", "FSCAN"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.n);
        EXPECT_EQ(rules.rule(e.n).Blocking, e.blocking);
        EXPECT_EQ(rules.rule(e.n).Ignorable, e.ignorable);
        EXPECT_EQ(rules.rule(e.n).Message, e.message);
        EXPECT_EQ(rules.rule(e.n).ScanModes, e.modes);
    }
    // Only rules 1 to 11 exist.
    EXPECT_THROW(rules.rule(0), std::out_of_range);
    EXPECT_THROW(rules.rule(12), std::out_of_range);

    // A later reading overwrites the rows it holds and keeps the rest.
    rules.LoadCheckRuleMessages(control::ServerTable(Lines{kHeader, "W1!@!002!@!d!@!9!@!9!@!new!@!NSCAN"}));
    EXPECT_FALSE(rules.rule(2).Blocking);
    EXPECT_TRUE(rules.rule(2).Ignorable);
    EXPECT_EQ(rules.rule(2).Message, "new");
    EXPECT_EQ(rules.rule(1).Message, "應有%s頁");

    const std::string dump = rules.dumpText("\n\r");
    // rfind from position 0 tests a prefix: "OMRErrInfo=", then each rule as Blocking, Ignorable,
    // Message and modes joined by commas, with the given separator after each.
    EXPECT_EQ(dump.rfind("OMRErrInfo=True,False,應有%s頁,NSCAN,FSCAN\n\rFalse,True,new,NSCAN\n\r", 0), 0u) << dump;
}

TEST(CheckRules, TheModeIsFoundAsACaseSensitiveSubstringOfTheList) {
    CheckRules rules;
    const struct {
        const char *modes, *mode;
        bool runs;
    } cases[] = {
        {"NSCAN,FSCAN", "FSCAN", true}, {"NSCAN,FSCAN", "SCAN", true}, {"NSCAN,FSCAN", "fscan", false},
        {"SAMPLESCAN", "ESCAN", true},  {"NSCANFSCAN", "FSCAN", true}, {"", "FSCAN", false},
        {"FSCAN", "", false},
    };
    for (const auto& c : cases) {
        rules.rule(5).ScanModes = c.modes;
        // A rule runs when its list holds the mode as a case-sensitive substring, even across
        // commas or inside a longer word; an empty list or an empty mode never runs.
        EXPECT_EQ(rules.runs(5, c.mode), c.runs) << c.modes << " / " << c.mode;
    }
}

TEST(CheckRules, OnlyHlnCasesWithThreeOrFourAsNinthCharacterSkipThePageRules) {
    const struct {
        const char *work, *caseNo;
        bool exempt;
    } cases[] = {
        {"HLN", "ABCDEFGH3XYZ", true}, {"HLN", "ABCDEFGH4", true},     {"HLN", "ABCDEFGH5XYZ", false},
        {"HLN", "ABCDEFGH", false},    {"hln", "ABCDEFGH3XYZ", false}, {"HLN1", "ABCDEFGH3XYZ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckRules::IsCaseExemptFromFormCheck(c.work, c.caseNo), c.exempt) << c.work << " " << c.caseNo;
}

}  // namespace
}  // namespace dokarscan::workspace
