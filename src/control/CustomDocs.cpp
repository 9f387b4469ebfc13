/*
 * Keeps a case's custom documents in CustomDocNo.ini. The CustomCount section holds how many have
 * been added, and each document gets a section named by a five-letter prefix plus a three-digit
 * number, holding its FormID (the section name plus kCustomFormSuffix) and its Name. add raises
 * the count and writes the new section; findByName walks the numbers 1 to count under both
 * prefixes. Each method opens the ini anew with the store's codepage. The count helpers tally
 * exact matches in the tab-separated name and number lists of the store's settings.
 */
#include "control/store/CustomDocs.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ListFile.h"
#include "support/IniFile.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

const char* const kCountSection = "CustomCount";
const char* const kCountKey = "Count";
const char* const kFormIdKey = "FormID";
const char* const kNameKey = "Name";

// Counts exact items only: "A\tB\tA" with "A" gives 2, and "AB" never matches "A".
int countItems(const std::string& tabText, const std::string& value) {
    auto items = support::SplitToNewList("\t", tabText);
    return static_cast<int>(std::count(items.begin(), items.end(), value));
}

std::string trimBlanks(const std::string& s) {
    const char* ws = " \t";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos) return {};
    // "  x y\t" gives "x y"; a string of blanks alone gives an empty string.
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

}  // namespace

CustomDocs::CustomDocs(const CaseStore& store) : store_(store) {}

std::string CustomDocs::newSectionPrefix() const {
    const auto& s = store_.settings();
    // Escan with whCategory "N" always gets "YYYYY", whatever isInWh says; otherwise "ZZZZZ" is
    // used only when isInWh is "Y".
    if (s.mode == ScanMode::Escan && s.whCategory == "N") return "YYYYY";
    return s.isInWh == "Y" ? "ZZZZZ" : "YYYYY";
}

std::string CustomDocs::add(const fs::path& caseFolder, const std::string& name) const {
    requireSingleLine(name, "文件名稱");
    support::IniFile ini(caseFolder / kCustomDocIniFile, store_.settings().codepage);
    // The count only grows, since remove() leaves it alone, so a section number is never handed
    // out twice: a count of 4 gives section "ZZZZZ005" or "YYYYY005".
    long long n = ini.readInteger(kCountSection, kCountKey, 0) + 1;
    std::string section = newSectionPrefix() + support::ZeroPad(n, 3);
    ini.writeInteger(kCountSection, kCountKey, n);
    ini.writeString(section, kFormIdKey, section + std::string(kCustomFormSuffix));
    ini.writeString(section, kNameKey, name);
    return section;
}

std::string CustomDocs::name(const fs::path& caseFolder, const std::string& section) const {
    return support::IniFile(caseFolder / kCustomDocIniFile, store_.settings().codepage)
        .readString(section, kNameKey, "");
}

std::string CustomDocs::formId(const fs::path& caseFolder, const std::string& section) const {
    return support::IniFile(caseFolder / kCustomDocIniFile, store_.settings().codepage)
        .readString(section, kFormIdKey, "");
}

std::string CustomDocs::findByName(const fs::path& caseFolder, const std::string& name) const {
    support::IniFile ini(caseFolder / kCustomDocIniFile, store_.settings().codepage);
    long long count = ini.readInteger(kCountSection, kCountKey, 0);
    // Stored names come back without outer blanks; compare the same way, or a
    // listed name with blanks around it would never be found and be added again.
    const std::string wanted = trimBlanks(name);
    for (long long i = 1; i <= count; ++i) {
        // Both prefixes are tried because the prefix depended on the settings at the time of add;
        // for the same number, "ZZZZZ" wins when both match.
        for (const char* prefix : {"ZZZZZ", "YYYYY"}) {
            std::string section = prefix + support::ZeroPad(i, 3);
            if (ini.valueExists(section, kNameKey) && ini.readString(section, kNameKey, "") == wanted) return section;
        }
    }
    return {};
}

bool CustomDocs::nameExists(const fs::path& caseFolder, const std::string& name) const {
    return !findByName(caseFolder, name).empty();
}

void CustomDocs::remove(const fs::path& caseFolder, const std::string& section) const {
    support::IniFile ini(caseFolder / kCustomDocIniFile, store_.settings().codepage);
    // Only the section goes and the count stays, so findByName still walks past the gap it leaves.
    if (ini.sectionExists(section)) ini.eraseSection(section);
}

bool CustomDocs::isCustomFormId(const fs::path& caseFolder, const std::string& formId) const {
    // The first kDocNoLength characters are taken as the section name, and the id counts as custom
    // only when that section's stored FormID equals the whole id.
    if (formId.size() < kDocNoLength) return false;
    std::string stored = this->formId(caseFolder, formId.substr(0, kDocNoLength));
    return !stored.empty() && stored == formId;
}

int CustomDocs::countInDocNames(const std::string& name) const {
    return countItems(store_.settings().docNameList, name);
}

int CustomDocs::countInDocNos(const std::string& docNo) const { return countItems(store_.settings().docNoList, docNo); }

}  // namespace dokarscan::control
