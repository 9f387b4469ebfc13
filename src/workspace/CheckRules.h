#pragma once

#include <array>
#include <string>

#include "control/server/ServerTable.h"

namespace dokarscan::workspace {

// One rule of the case check as the server configures it.
struct CheckRuleInfo {
    bool Blocking = false;   // a failure is listed in Checkerr.ini and stops the case
    bool Ignorable = false;  // the operator may ignore a listed failure
    std::string Message;     // template with "%s" placeholders
    std::string ScanModes;   // the modes the rule runs in, as the server sends them
};

// The eleven rules of the case check (CHECK_NO 1 to 11). A rule the server
// does not configure keeps both flags false and empty texts, so it never runs.
class CheckRules {
public:
    static constexpr int kCount = 11;

    // Fills the entries from CHECK_RULE_INF_List rows "001" to "011"; an entry
    // without a row keeps what it held, a flag other than "1"/"2" is left as is.
    void LoadCheckRuleMessages(const control::ServerTable& checkRuleInf);

    // Rule n (1..11); throws std::out_of_range for another number.
    const CheckRuleInfo& rule(int n) const;
    CheckRuleInfo& rule(int n);

    // Whether rule n runs in `mode`: the raw mode text occurs in the rule's
    // mode list, compared case-sensitively as a plain substring.
    bool runs(int n, const std::string& mode) const;

    // Cases that skip the per-page rules: work number exactly "HLN" and a
    // case number whose ninth character is "3" or "4".
    static bool IsCaseExemptFromFormCheck(const std::string& workNo, const std::string& caseNo);

    // The diagnostics dump: "OMRErrInfo=" and per rule its flags ("True"/"False"),
    // message and modes joined by "," and followed by `separator`.
    std::string dumpText(const std::string& separator) const;

private:
    std::array<CheckRuleInfo, kCount> OMRErrInfo;
};

}  // namespace dokarscan::workspace
