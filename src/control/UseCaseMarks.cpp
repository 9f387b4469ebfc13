/*
 * Records which old case a document folder came from and which case it went to. Both values sit as
 * two keys in an INI file in the case folder, under a section named after the document folder and
 * written in the store's codepage. It also marks an old case folder as used and tells whether any
 * document folder of a case is named as a target in the current case folder. parseOldCaseInfo
 * turns the `oldcaseinfo` text into entries and sets aside those that are malformed.
 */
#include "control/store/UseCaseMarks.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ListFile.h"
#include "support/IniFile.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

const char* const kFromKey = "FROM_CASEID";
const char* const kToKey = "TO_CASEID";

}  // namespace

UseCaseMarks::UseCaseMarks(const CaseStore& store) : store_(store) {}

void UseCaseMarks::write(char op, const fs::path& caseFolder, const std::string& section, const std::string& fromCase,
                         const std::string& toCase) const {
    // 'D' erases the whole section, 'A' writes both keys, and any other op does nothing.
    if (op != 'A' && op != 'D') return;
    support::IniFile ini(caseFolder / kUseCaseIniFile, store_.settings().codepage);
    if (op == 'D') {
        if (ini.sectionExists(section)) ini.eraseSection(section);
        return;
    }
    // The section must be a plain file-name component and each value a single line, since a line
    // break would start a new line in the INI file; these checks run before either key is written.
    support::requirePlainComponent(section, "文件資料夾");
    requireSingleLine(section, "文件資料夾");
    requireSingleLine(fromCase, "案件編號");
    requireSingleLine(toCase, "案件編號");
    ini.writeString(section, kFromKey, fromCase);
    ini.writeString(section, kToKey, toCase);
}

std::string UseCaseMarks::read(char op, const fs::path& caseFolder, const std::string& section) const {
    // 'F' reads FROM_CASEID and 'T' reads TO_CASEID; any other op, a missing INI file or a missing
    // key gives an empty string.
    const char* key = op == 'F' ? kFromKey : op == 'T' ? kToKey : nullptr;
    if (!key) return {};
    if (!store_.fileExists(caseFolder / kUseCaseIniFile)) return {};
    return support::IniFile(caseFolder / kUseCaseIniFile, store_.settings().codepage).readString(section, key, "");
}

void UseCaseMarks::markOldCaseUsed(const fs::path& oldCaseFolder) const {
    // The mark is a list whose single line is "Y".
    store_.writeList(oldCaseFolder / kUseCaseDatFile, {"Y"});
}

bool UseCaseMarks::isCaseNotQuoted(const std::string& caseNo, const fs::path& currentCaseFolder) const {
    // Example: the case's document list names D1 and D2, and the current case's INI has a
    // TO_CASEID under D2, so the case counts as quoted and the result is false. An empty document
    // list gives true.
    for (const auto& docDir : store_.readList(store_.caseDocNoFile(caseNo)))
        if (!read('T', currentCaseFolder, docDir).empty()) return false;
    return true;
}

std::vector<OldCaseInfo> parseOldCaseInfo(const std::string& text, std::vector<std::string>* refused) {
    std::vector<OldCaseInfo> cases;
    for (const auto& entry : support::SplitToNewList("\t", text)) {
        std::vector<std::string> f = support::SplitToNewList("@#,", entry);
        // Each tab-separated entry is split on "@#,". Six fields are required, and the first must
        // be a plain component because it names a folder. Fields from the seventh on become
        // docEntries. Refusal reasons are collected only when `refused` is given.
        if (f.size() < 6) {
            if (refused) refused->push_back("old case entry \"" + entry + "\" has fewer than six fields");
            continue;
        }
        if (!support::isPlainComponent(f[0])) {
            if (refused) refused->push_back("old case number \"" + f[0] + "\" is not a plain file name");
            continue;
        }
        OldCaseInfo info{f[0], f[1], f[2], f[3], f[4], f[5], {}};
        info.docEntries.assign(f.begin() + 6, f.end());
        cases.push_back(std::move(info));
    }
    return cases;
}

}  // namespace dokarscan::control
