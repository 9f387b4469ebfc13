/*
 * Reads and edits the failures recorded in one case's Checkerr.ini, found in the folder given at
 * construction. Records sit in sections "1" to the Count of section "OMRCount". Listing skips the
 * records whose "Del" is set. Ignoring a record sets its "Del" and appends its reason to
 * RemoveMemo.dat. Writing OMRCheckOk.dat marks the case's failures as accepted.
 */
#include "workspace/check/CheckErrorList.h"

#include "control/store/CaseFileNames.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/IniFile.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

CheckErrorList::CheckErrorList(fs::path checkDir) : dir_(std::move(checkDir)) {}

// Each row keeps its section number so that record and ignore can later address the same section.
// For example, Count 3 with "Del=1" in section 2 gives rows for "1" and "3".
std::vector<CheckErrorList::Row> CheckErrorList::FillErrorListForm() const {
    std::vector<Row> rows;
    const fs::path file = dir_ / control::kCheckErrFile;
    if (!control::isFile(file)) return rows;
    try {
        const support::IniFile::Snapshot ini = support::IniFile(file).snapshot();
        const long long count = ini.readInteger("OMRCount", "Count", 0);
        for (long long i = 1; i <= count; ++i) {
            const std::string s = std::to_string(i);
            if (!ini.readBool(s, "Del", false)) rows.push_back({ini.readString(s, "Reason", ""), s});
        }
    } catch (const std::exception&) {
        // Rows gathered before a read error are dropped too, so a partly readable file also lists
        // nothing.
        rows.clear();  // an unreadable file lists nothing
    }
    return rows;
}

CheckRecord CheckErrorList::record(const std::string& section) const {
    // Each call takes a fresh snapshot of the file. Its "NONE" anchor default differs from the
    // empty default that CheckResultFiles::records uses.
    return CheckResultFiles::readRecord(support::IniFile(dir_ / control::kCheckErrFile).snapshot(), section, "NONE");
}

// The record's "Ingnore" flag is not consulted here, so any section can be ignored this way.
void CheckErrorList::ignore(const std::string& section) {
    support::IniFile ini(dir_ / control::kCheckErrFile);
    const std::string reason = ini.readString(section, "Reason", "");
    ini.writeString(section, "Del", "1");
    CheckResultFiles::appendLines(dir_ / control::kRemoveMemoFile, {reason});
}

std::vector<std::string> CheckErrorList::ignoreIgnorable(const std::vector<std::string>& sections) {
    support::IniFile ini(dir_ / control::kCheckErrFile);
    const support::IniFile::Snapshot read = ini.snapshot();
    std::vector<std::string> ignored, reasons;
    std::vector<support::IniFile::Value> dels;
    for (const std::string& section : sections) {
        // The key keeps the spelling that AddCheckResults writes; a different spelling would read
        // as false for every record.
        if (!read.readBool(section, "Ingnore", false)) continue;
        ignored.push_back(section);
        reasons.push_back(read.readString(section, "Reason", ""));
        dels.push_back({section, "Del", "1"});
    }
    // When nothing is ignorable, neither Checkerr.ini nor RemoveMemo.dat is touched.
    if (dels.empty()) return ignored;
    ini.writeValues(dels);
    CheckResultFiles::appendLines(dir_ / control::kRemoveMemoFile, reasons);
    return ignored;
}

// With this file present, stateOf reports Accepted and showsCaseHelp gives false.
void CheckErrorList::markAllIgnored() { control::writeListFile(dir_ / control::kCheckOkFile, {"Y"}); }

}  // namespace dokarscan::workspace
