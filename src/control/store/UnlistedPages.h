#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// Page files that no list of the store names. They are never deleted: the
// mending moves them, with their case and document folders, into the folder
// "UnlistedPages" of the case root, where the operator finds them, and tells
// the caller what it moved so the start-up can log it. So a file a crash left
// behind never blocks the name of a page filed later.
class UnlistedPages {
public:
    static constexpr const char* kFolderName = "UnlistedPages";

    explicit UnlistedPages(const CaseStore& store);

    // A name a page file gets: three digits, then "_" or the extension's ".".
    static bool isPageName(std::string_view name);

    // Moves one file or folder of a case into the aside folder under
    // caseNo/docDir (docDir may be empty), never replacing anything there.
    // Returns the new path.
    std::filesystem::path moveAside(const std::filesystem::path& item, const std::string& caseNo,
                                    const std::string& docDir) const;

    // Mends the case root: a listed page whose file still has its pending name
    // gets its final name; pending and page files no list names, document
    // folders of a listed case that its document list does not name, and case
    // folders "CaseList.dat" does not name go aside when they hold a page.
    // Each line of the result says what moved where; `movedAside`, when given,
    // counts the files and folders that went aside.
    std::vector<std::string> mendCaseRoot(int* movedAside = nullptr) const;

private:
    void mendDocFolder(const std::filesystem::path& folder, const std::string& caseNo, const std::string& docDir,
                       std::vector<std::string>& moved, int& movedAside) const;

    const CaseStore& store_;
};

}  // namespace dokarscan::control
