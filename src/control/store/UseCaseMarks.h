#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// Marks of documents taken over from old cases: "UseCase.ini" in a case folder
// has one section per document folder with FROM_CASEID (the case it came from)
// and TO_CASEID (the case that took it); "UseCase.dat" in an old case folder
// holds "Y" once some of its documents were taken.
class UseCaseMarks {
public:
    explicit UseCaseMarks(const CaseStore& store);

    // 'A' writes both keys of the section, 'D' erases the section; other
    // letters do nothing.
    void write(char op, const std::filesystem::path& caseFolder, const std::string& section,
               const std::string& fromCase, const std::string& toCase) const;
    // 'F': FROM_CASEID, 'T': TO_CASEID; empty when missing or for other letters.
    std::string read(char op, const std::filesystem::path& caseFolder, const std::string& section) const;
    // Writes "Y" as the one line of the old case folder's "UseCase.dat".
    void markOldCaseUsed(const std::filesystem::path& oldCaseFolder) const;
    // False when a document folder of the case's "CaseDocNo.dat" has a TO_CASEID
    // in the "UseCase.ini" of `currentCaseFolder` (the selected case's folder).
    bool isCaseNotQuoted(const std::string& caseNo, const std::filesystem::path& currentCaseFolder) const;

private:
    const CaseStore& store_;
};

// One old case of the `oldcaseinfo` property (cases separated by TAB, fields
// by "@#,"): 0 case number, 1 year, 2 business line, 3 old-case flag, 4 its
// `data`, 5 its `verify`, 6 and on one "name[copies]" entry per document.
struct OldCaseInfo {
    std::string caseNo;
    std::string year;
    std::string workNo;
    std::string isOld;
    std::string data;
    std::string verify;
    std::vector<std::string> docEntries;
};

// The old cases of an `oldcaseinfo` text. An entry with fewer than six fields,
// or whose case number is not a plain file name, is left out and its reason
// added to `refused` (when given).
std::vector<OldCaseInfo> parseOldCaseInfo(const std::string& text, std::vector<std::string>* refused = nullptr);

}  // namespace dokarscan::control
