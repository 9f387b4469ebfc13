/*
 * Holds the eleven case check rules, filled from server table rows whose CHECK_NO is the rule
 * number padded to three digits. The rules are then answered by number through rule(), checked for
 * a scan mode by runs() and written out by dumpText. The non-const rule() reuses the const
 * overload, so the range check lives in one place.
 */
#include "workspace/check/CheckRules.h"

#include <stdexcept>

#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace {

// Only "1" and "2" change the flag; any other value, including empty, leaves it as it was.
void setFlag(const std::string& value, bool& flag) {
    if (value == "1") flag = true;
    if (value == "2") flag = false;
}

const char* boolText(bool b) { return b ? "True" : "False"; }

}  // namespace

void CheckRules::LoadCheckRuleMessages(const control::ServerTable& checkRuleInf) {
    for (int n = 1; n <= kCount; ++n) {
        control::SelectedRow row;
        // ZeroPad(7, 3) gives "007"; a rule without a matching row is skipped and keeps its
        // earlier values.
        if (!control::SelectTableRow(checkRuleInf, "MESG_SHOW_TYPE,MESG_DISP_TYPE,CHECK_MESG,SCAN_MODE", row, 0,
                                     support::ZeroPad(n, 3), "CHECK_NO"))
            continue;
        CheckRuleInfo& r = rule(n);
        setFlag(control::GetSelectedValue(row, "MESG_SHOW_TYPE"), r.Blocking);
        setFlag(control::GetSelectedValue(row, "MESG_DISP_TYPE"), r.Ignorable);
        r.Message = control::GetSelectedValue(row, "CHECK_MESG");
        r.ScanModes = control::GetSelectedValue(row, "SCAN_MODE");
    }
}

const CheckRuleInfo& CheckRules::rule(int n) const {
    if (n < 1 || n > kCount) throw std::out_of_range("check rule " + std::to_string(n));
    return OMRErrInfo[static_cast<size_t>(n - 1)];
}

CheckRuleInfo& CheckRules::rule(int n) {
    // Casting const away is sound here because this overload is only reached on a non-const
    // object.
    return const_cast<CheckRuleInfo&>(static_cast<const CheckRules&>(*this).rule(n));
}

bool CheckRules::runs(int n, const std::string& mode) const { return control::ContainsText(rule(n).ScanModes, mode); }

bool CheckRules::IsCaseExemptFromFormCheck(const std::string& workNo, const std::string& caseNo) {
    // caseNo[8] is the ninth character, so "ABCDEFGH3" is exempt for work "HLN" while an
    // eight-character case number never is.
    return workNo == "HLN" && caseNo.size() >= 9 && (caseNo[8] == '3' || caseNo[8] == '4');
}

std::string CheckRules::dumpText(const std::string& separator) const {
    std::string text = "OMRErrInfo=";
    // The separator follows every rule, the last one included.
    for (const CheckRuleInfo& r : OMRErrInfo)
        text += std::string(boolText(r.Blocking)) + "," + boolText(r.Ignorable) + "," + r.Message + "," + r.ScanModes +
                separator;
    return text;
}

}  // namespace dokarscan::workspace
