#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {

class CaseStore;
class FormLookup;
class WarehouseScope;

// Page counts of cases as the tree captions and the checks show them: only
// documents in the side's scope count.
class CaseCounts {
public:
    CaseCounts(const CaseStore& store, const FormLookup& lookup, const WarehouseScope& scope);

    // How many names of the list have that form code.
    static int countFormPages(const std::vector<std::string>& names, const std::string& formCode);
    // Pages of a case: its documents in scope (with the warehouse filter, every
    // document but the server's pages of documents outside the warehouse), plus
    // its unclassified pages.
    int countCasePages(const std::string& caseNo) const;
    // Cases of "CaseList.dat" and the sum of their pages. Always true.
    bool countAllCases(int& cases, int& pages) const;
    // What one case adds to the pages of countAllCases: its documents in scope
    // and its unclassified pages, and with the warehouse filter the pages of its
    // edited documents outside the warehouse that the server does not hold.
    int countCaseTotalPages(const std::string& caseNo) const;

    // Appends to `list` the form codes of the folder's "FormCode_Name.dat" (each
    // line a form code, "_" and a name; lines without "_" after the first
    // character add nothing). Throws when the file is missing.
    void loadLastInitFormIdList(const std::filesystem::path& folder, std::vector<std::string>& list) const;

private:
    // Pages of a document folder's list that the server does not hold.
    int pagesNotOnServer(const std::string& caseNo, const std::string& docDir) const;

    const CaseStore& store_;
    const FormLookup& lookup_;
    const WarehouseScope& scope_;
};

}  // namespace dokarscan::control
