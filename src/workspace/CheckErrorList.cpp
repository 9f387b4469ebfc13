/*
 * Reads and updates the check error file of one check folder, an INI with sections named "1" to
 * the count under OMRCount. FillErrorListForm lists every numbered section not marked Del, giving
 * its Reason and section name. ignore marks one section Del and appends its reason to the remove
 * memo list. markAllIgnored writes "Y" to the check OK list file.
 */
#include "workspace/check/CheckErrorList.h"

#include "control/store/CaseFileNames.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/IniFile.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

CheckErrorList::CheckErrorList(fs::path checkDir) : dir_(std::move(checkDir)) {}

std::vector<CheckErrorList::Row> CheckErrorList::FillErrorListForm() const {
    std::vector<Row> rows;
    const fs::path file = dir_ / control::kCheckErrFile;
    if (!control::isFile(file)) return rows;
    try {
        const support::IniFile ini(file);
        // A missing count reads as 0, so no rows are listed.
        const long long count = ini.readInteger("OMRCount", "Count", 0);
        for (long long i = 1; i <= count; ++i) {
            const std::string s = std::to_string(i);
            // Each row holds the reason and the section name, which is later passed to record or
            // ignore.
            if (!ini.readBool(s, "Del", false)) rows.push_back({ini.readString(s, "Reason", ""), s});
        }
    } catch (const std::exception&) {
        rows.clear();  // an unreadable file lists nothing
    }
    return rows;
}

CheckRecord CheckErrorList::record(const std::string& section) const {
    return CheckResultFiles::readRecord(support::IniFile(dir_ / control::kCheckErrFile), section, "NONE");
}

void CheckErrorList::ignore(const std::string& section) {
    support::IniFile ini(dir_ / control::kCheckErrFile);
    ini.writeString(section, "Del", "1");
    // The memo list is read whole, extended by one reason and written back, so earlier reasons are
    // kept.
    std::vector<std::string> memo = control::readListFile(dir_ / control::kRemoveMemoFile);
    memo.push_back(ini.readString(section, "Reason", ""));
    control::writeListFile(dir_ / control::kRemoveMemoFile, memo);
}

void CheckErrorList::markAllIgnored() { control::writeListFile(dir_ / control::kCheckOkFile, {"Y"}); }

}  // namespace dokarscan::workspace
