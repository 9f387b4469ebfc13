#pragma once

#include <string>

namespace dokarscan::control {

class CaseStore;
class CustomDocs;
class DocOperations;
class UseCaseMarks;

// The texts that describe a case's documents in the upload request, built from
// the case folder's document list. Each text is lines joined by CR LF (none
// after the last), fields separated by TAB; empty when no document qualifies.
// A document is one folder name without copy suffix: its first remaining line
// of "CaseDocNo.dat" is taken with the later lines it merges.
class UploadDocTexts {
public:
    UploadDocTexts(const CaseStore& store, const DocOperations& docs, const CustomDocs& customDocs,
                   const UseCaseMarks& useCase);

    // Standard documents: number, copies (all folders), pages (all folders), changed flag.
    std::string buildDocData(const std::string& caseNo) const;
    // "ZZZZZ" custom documents: name, copies, pages, changed flag.
    std::string buildCustomDocData(const std::string& caseNo) const;
    // Documents whose first folder was taken over from another case: number (or
    // custom name), copies of the taken-over folders, source case.
    std::string buildInDoc1(const std::string& caseNo) const;
    std::string buildInDoc2(const std::string& caseNo) const;
    // "Y" when the unclassified folder lists a page, else "N".
    std::string hasAttachPages(const std::string& caseNo) const;
    // "Y" when the page does not already list the document (`c_docnolist`, or
    // `c_docnamelist` for a custom document given its name) or the case's
    // "EditedDocDir.dat" names it; "N" otherwise.
    std::string getDocChangedFlag(const std::string& caseNo, const std::string& docNo,
                                  const std::string& customName = {}) const;

private:
    std::string docData(const std::string& caseNo, bool custom) const;
    std::string inDoc(const std::string& caseNo, bool custom) const;

    const CaseStore& store_;
    const DocOperations& docs_;
    const CustomDocs& customDocs_;
    const UseCaseMarks& useCase_;
};

}  // namespace dokarscan::control
