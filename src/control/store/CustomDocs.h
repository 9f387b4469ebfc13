#pragma once

#include <filesystem>
#include <string>

namespace dokarscan::control {

class CaseStore;

// Custom documents of a case: documents the operator or the page names freely.
// Each has a section of the case's "CustomDocNo.ini" named prefix ("ZZZZZ" or
// "YYYYY") + three digits, which is also its folder and document list line,
// with its made-up form identifier ("FormID") and its name ("Name"). Numbers
// are never reused: "CustomCount" only grows. Missing file, section or key
// read as empty text or 0.
class CustomDocs {
public:
    explicit CustomDocs(const CaseStore& store);

    // Prefix of a new section for the store's settings: "ZZZZZ" on the
    // in-warehouse side, "YYYYY" otherwise and in "ESCAN" with WH_CATEGORY "N".
    std::string newSectionPrefix() const;

    // Adds a custom document named `name` in the case folder and returns its
    // section. Refuses (throws) a name with a line break. The caller creates
    // the folder and the document list line.
    std::string add(const std::filesystem::path& caseFolder, const std::string& name) const;
    std::string name(const std::filesystem::path& caseFolder, const std::string& section) const;
    std::string formId(const std::filesystem::path& caseFolder, const std::string& section) const;
    // Section of the custom document with this name ("ZZZZZ" before "YYYYY" at
    // each number); empty when none.
    std::string findByName(const std::filesystem::path& caseFolder, const std::string& name) const;
    bool nameExists(const std::filesystem::path& caseFolder, const std::string& name) const;
    void remove(const std::filesystem::path& caseFolder, const std::string& section) const;
    // True when the section named by the identifier's first 8 characters has
    // exactly this form identifier.
    bool isCustomFormId(const std::filesystem::path& caseFolder, const std::string& formId) const;

    // How many items of `c_docnamelist` / `c_docnolist` (TAB separated) equal the text.
    int countInDocNames(const std::string& name) const;
    int countInDocNos(const std::string& docNo) const;

private:
    const CaseStore& store_;
};

}  // namespace dokarscan::control
