#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/IniFile.h"

namespace dokarscan::control {
class CaseStore;
}

namespace dokarscan::workspace {

// One failure of the case check as it is recorded.
struct CheckRecord {
    std::string Reason;
    std::string FileName, Site;          // the page and its regions (page rules only)
    std::string RelaFileName, RelaSite;  // the related page and its regions
    std::string Anchor, RelaAnchor;      // anchor kinds of the two forms
    bool Del = false;                    // the operator ignored it
    bool Ingnore = false;                // the rule lets the operator ignore it
};

// The case check's result files. They all live in one folder, the case's
// upload folder, so the check, the tree's icons, the check-help button and
// the clearing after a page change see the same files.
class CheckResultFiles {
public:
    // What a case's results say.
    enum class State { None, Failed, Accepted };

    // The folder of the results of the case in `caseFolder`.
    static std::filesystem::path folderOf(const std::filesystem::path& caseFolder);

    // Records one failure: a blocking one as the next section of Checkerr.ini,
    // another one as a line of CheckMemo.dat.
    static void AddCheckResult(const std::filesystem::path& caseFolder, const CheckRecord& record, bool blocking);
    // Records the failures of a whole check at once: the blocking ones as the
    // next sections of Checkerr.ini in one rewrite of the file (a crash leaves
    // all of them or none), the reasons of the others appended to
    // CheckMemo.dat in one write.
    static void AddCheckResults(const std::filesystem::path& caseFolder, const std::vector<CheckRecord>& blocking,
                                const std::vector<std::string>& memo);
    // Appends the lines to a list file of the code page in one write, without
    // reading it: a long file costs no more than a short one. Never through a
    // link: a link at the name is refused (throws std::runtime_error).
    static void appendLines(const std::filesystem::path& file, const std::vector<std::string>& lines);

    // Before a check: removes Checkerr.ini, RemoveMemo.dat and OMRCheckOk.dat
    // (the memo keeps growing). Throws when a file cannot be removed.
    static void removeForNewCheck(const std::filesystem::path& caseFolder);
    // After a page change: removes all four result files.
    static void removeAll(const std::filesystem::path& caseFolder);

    // Accepted with OMRCheckOk.dat, else Failed with Checkerr.ini, else None.
    static State stateOf(const std::filesystem::path& caseFolder);
    // The check-help button is offered: Checkerr.ini without OMRCheckOk.dat.
    static bool showsCaseHelp(const std::filesystem::path& caseFolder);

    // The records 1..Count of Checkerr.ini; none when it is missing or unreadable.
    static std::vector<CheckRecord> records(const std::filesystem::path& caseFolder);
    // Section `section` of Checkerr.ini as read once; a missing "Anchor" or
    // "RelaAnchor" reads as `anchorDefault`.
    static CheckRecord readRecord(const support::IniFile::Snapshot& ini, const std::string& section,
                                  const std::string& anchorDefault);
    // The lines of CheckMemo.dat.
    static std::vector<std::string> memoLines(const std::filesystem::path& caseFolder);

    // The reasons of the records not ignored, of every case of the store's case
    // list, in order.
    static std::vector<std::string> CollectAllCheckReasons(const control::CaseStore& store);
};

}  // namespace dokarscan::workspace
