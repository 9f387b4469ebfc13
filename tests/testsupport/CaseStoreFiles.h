#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "control/store/ListFile.h"
#include "support/LocalSettings.h"
#include "testsupport/TempDir.h"

namespace dokarscan::test {

// Points the local settings at a test's data folder and puts the earlier
// settings back when it goes away. Declare it as the fixture's last member so
// the settings come back before the store and its helpers go away.
class LocalDataScope {
public:
    LocalDataScope() : saved_(support::LocalSettings::current()) {}
    ~LocalDataScope() { support::LocalSettings::setCurrent(saved_); }
    LocalDataScope(const LocalDataScope&) = delete;
    LocalDataScope& operator=(const LocalDataScope&) = delete;

    void use(const std::filesystem::path& dataRoot, const std::string& codepage = "CP950") {
        support::LocalSettings s = saved_;
        s.dataRoot = dataRoot;
        s.codepage = codepage;
        support::LocalSettings::setCurrent(s);
    }

private:
    support::LocalSettings saved_;
};

// Header lines of the document and form tables as the server sends them.
inline constexpr const char* kDocInfHeader =
    "WORK_NO,DOC_NO,DOC_U_DESC,DOC_TYPE,DOC_VERSION,FORM_PAGES,START_DATE,STOP_DATE,IS_DOC_DIV,IS_IN_WH";
inline constexpr const char* kFormInfHeader =
    "T1.WORK_NO,T1.FORM_ID,T1.DOC_NO,T1.DOC_VERSION,T1.FORM_NAME,T1.FORM_DESC,T1.DIVISION,T1.ANCHOR,"
    "T1.MAX_PAGE,T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.IS_PRINT,T2.DOC_TYPE";

// A page file: bytes the digest skips, then "page:" and a tag naming the page.
inline void writePage(const std::filesystem::path& file, const std::string& tag) {
    writeFileBytes(file, std::string(1024, 'h') + "page:" + tag);
}
// The tag a page was written with ("" when missing).
inline std::string pageTag(const std::string& bytes) { return bytes.size() > 1029 ? bytes.substr(1029) : ""; }
inline std::string pageTag(const std::filesystem::path& file) { return pageTag(readFileBytes(file)); }

// Lines of a list file of the CP950 store.
inline std::vector<std::string> listLines(const std::filesystem::path& file) {
    return control::readListFile(file, "CP950");
}

// File names in a folder, sorted.
inline std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Appends a document folder and its copies to the case's document lists.
inline void listDocInCase(const std::filesystem::path& caseDir, const std::string& doc, const std::string& copies) {
    std::vector<std::string> docs = listLines(caseDir / "CaseDocNo.dat");
    std::vector<std::string> cps = listLines(caseDir / "CaseDocNo_Copies.dat");
    docs.push_back(doc);
    cps.push_back(copies);
    control::writeListFile(caseDir / "CaseDocNo.dat", docs, "CP950");
    control::writeListFile(caseDir / "CaseDocNo_Copies.dat", cps, "CP950");
}

}  // namespace dokarscan::test
