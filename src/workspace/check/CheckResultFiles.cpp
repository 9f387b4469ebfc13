/*
 * Writes, reads and clears the case check's result files in a case's upload folder. Checkerr.ini
 * holds the blocking records as numbered sections counted in "OMRCount". CheckMemo.dat holds one
 * line per non-blocking reason, and RemoveMemo.dat the reasons the operator ignored.
 * OMRCheckOk.dat marks acceptance. stateOf and showsCaseHelp judge a case only by which of these
 * files exist. records and CollectAllCheckReasons read Checkerr.ini back.
 */
#include "workspace/check/CheckResultFiles.h"

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFolder.h"
#include "support/IniFile.h"
#include "support/PathGuard.h"
#include "support/TextCodec.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::isFile;

namespace {

// Its "Count" is the number of the last record, and the records are the sections "1" to Count.
constexpr const char* kCountSection = "OMRCount";

void removeNamed(const fs::path& folder, std::initializer_list<const char*> names) {
    for (const char* name : names) control::removeFile(folder / name);
}

// Texts from a setting file may hold line breaks; an INI value or a memo line
// cannot, so each becomes a blank.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Every text field of the record is flattened; the two flags are left as they are.
CheckRecord oneLine(CheckRecord r) {
    for (std::string* text : {&r.Reason, &r.FileName, &r.Site, &r.RelaFileName, &r.RelaSite, &r.Anchor, &r.RelaAnchor})
        *text = oneLine(std::move(*text));
    return r;
}

}  // namespace

fs::path CheckResultFiles::folderOf(const fs::path& caseFolder) {
    return caseFolder / control::UploadFolder::kFolderName;
}

// A non-blocking failure keeps only its Reason; its page, sites and anchors are not recorded.
void CheckResultFiles::AddCheckResult(const fs::path& caseFolder, const CheckRecord& record, bool blocking) {
    if (blocking)
        AddCheckResults(caseFolder, {record}, {});
    else
        AddCheckResults(caseFolder, {}, {record.Reason});
}

void CheckResultFiles::AddCheckResults(const fs::path& caseFolder, const std::vector<CheckRecord>& blocking,
                                       const std::vector<std::string>& memo) {
    // With nothing to record, not even the folder is created.
    if (blocking.empty() && memo.empty()) return;
    const fs::path folder = folderOf(caseFolder);
    control::createFolder(folder);
    if (!memo.empty()) {
        std::vector<std::string> lines;
        lines.reserve(memo.size());
        for (const std::string& reason : memo) lines.push_back(oneLine(reason));
        appendLines(folder / control::kCheckMemoFile, lines);
    }
    if (blocking.empty()) return;
    support::IniFile ini(folder / control::kCheckErrFile);
    // Numbering goes on from the count already there. For example, Count 2 plus three new records
    // gives sections 3, 4 and 5 and Count 5. removeForNewCheck deletes the file, so a new check
    // starts again at 1.
    long long n = ini.readInteger(kCountSection, "Count", 0);
    auto flag = [](bool b) { return std::string(b ? "1" : "0"); };
    std::vector<support::IniFile::Value> values;
    values.reserve(blocking.size() * 10);
    for (const CheckRecord& record : blocking) {
        const CheckRecord r = oneLine(record);
        const std::string section = std::to_string(++n);
        // Count is set again with each record; the last value, the final n, is the one that stays.
        values.insert(values.end(), {{section, "Reason", r.Reason},
                                     {section, "Ingnore", flag(r.Ingnore)},
                                     {section, "FileName", r.FileName},
                                     {section, "Site", r.Site},
                                     {section, "RelaFileName", r.RelaFileName},
                                     {section, "RelaSite", r.RelaSite},
                                     {section, "Anchor", r.Anchor},
                                     {section, "RelaAnchor", r.RelaAnchor},
                                     {section, "Del", flag(r.Del)},
                                     {kCountSection, "Count", std::to_string(n)}});
    }
    // One rewrite for all: a crash leaves every record with its count, or none.
    ini.writeValues(values);
}

void CheckResultFiles::appendLines(const fs::path& file, const std::vector<std::string>& lines) {
    std::string text;
    // Every line gets a CR LF ending. An empty list still makes an append of no bytes.
    for (const std::string& line : lines) text.append(line).append("\r\n");
    // Never through a link: whatever a planted name points at stays as it is.
    control::appendToFile(file, support::TextCodec().encode(text));
}

void CheckResultFiles::removeForNewCheck(const fs::path& caseFolder) {
    // CheckMemo.dat is not in this list, so non-blocking reasons accumulate across checks.
    removeNamed(folderOf(caseFolder), {control::kCheckErrFile, control::kRemoveMemoFile, control::kCheckOkFile});
}

void CheckResultFiles::removeAll(const fs::path& caseFolder) {
    for (const char* name : control::kCheckResultFiles) control::removeFile(folderOf(caseFolder) / name);
}

CheckResultFiles::State CheckResultFiles::stateOf(const fs::path& caseFolder) {
    const fs::path folder = folderOf(caseFolder);
    // OMRCheckOk.dat is tested first, so a case holding both files reads as Accepted.
    if (isFile(folder / control::kCheckOkFile)) return State::Accepted;
    if (isFile(folder / control::kCheckErrFile)) return State::Failed;
    return State::None;
}

bool CheckResultFiles::showsCaseHelp(const fs::path& caseFolder) {
    const fs::path folder = folderOf(caseFolder);
    return isFile(folder / control::kCheckErrFile) && !isFile(folder / control::kCheckOkFile);
}

CheckRecord CheckResultFiles::readRecord(const support::IniFile::Snapshot& ini, const std::string& section,
                                         const std::string& anchorDefault) {
    CheckRecord r;
    r.Reason = ini.readString(section, "Reason", "");
    r.Ingnore = ini.readBool(section, "Ingnore", false);
    r.FileName = ini.readString(section, "FileName", "");
    r.Site = ini.readString(section, "Site", "");
    r.RelaFileName = ini.readString(section, "RelaFileName", "");
    r.RelaSite = ini.readString(section, "RelaSite", "");
    r.Anchor = ini.readString(section, "Anchor", anchorDefault);
    r.RelaAnchor = ini.readString(section, "RelaAnchor", anchorDefault);
    r.Del = ini.readBool(section, "Del", false);
    return r;
}

std::vector<CheckRecord> CheckResultFiles::records(const fs::path& caseFolder) {
    std::vector<CheckRecord> out;
    const fs::path file = folderOf(caseFolder) / control::kCheckErrFile;
    if (!isFile(file)) return out;
    try {
        const support::IniFile::Snapshot ini = support::IniFile(file).snapshot();
        const long long count = ini.readInteger(kCountSection, "Count", 0);
        // A section missing below Count still gives a record, with empty texts and both flags
        // false.
        for (long long i = 1; i <= count; ++i) out.push_back(readRecord(ini, std::to_string(i), ""));
    } catch (const std::exception&) {
        // An unreadable result file holds no records.
        out.clear();
    }
    return out;
}

std::vector<std::string> CheckResultFiles::memoLines(const fs::path& caseFolder) {
    return control::readListFile(folderOf(caseFolder) / control::kCheckMemoFile);
}

std::vector<std::string> CheckResultFiles::CollectAllCheckReasons(const control::CaseStore& store) {
    std::vector<std::string> reasons;
    for (const std::string& caseNo : store.readList(store.caseListFile())) {
        // A case number that is not a single plain path component is passed over, so no folder
        // outside the store's case folders is read.
        if (!support::isPlainComponent(caseNo)) continue;
        for (const CheckRecord& r : records(store.caseFolder(caseNo)))
            if (!r.Del) reasons.push_back(r.Reason);
    }
    return reasons;
}

}  // namespace dokarscan::workspace
