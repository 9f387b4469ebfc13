/*
 * Counts the pages of cases from the store's list files. A case's "CaseDocNo.dat" names its
 * document folders, each folder's "Context.dat" lists its pages, and an empty docDir reaches the
 * unclassified folder. WarehouseScope decides which documents count. With the warehouse filter on,
 * a document outside the allowed set adds only the pages FormLookup does not find as server
 * images. Every read goes through CaseStore, so the reads share its memo while a ReadOnce is
 * alive.
 */
#include "control/store/CaseCounts.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/FormLookup.h"
#include "control/store/StoreFiles.h"
#include "control/store/WarehouseScope.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

CaseCounts::CaseCounts(const CaseStore& store, const FormLookup& lookup, const WarehouseScope& scope)
    : store_(store), lookup_(lookup), scope_(scope) {}

int CaseCounts::countFormPages(const std::vector<std::string>& names, const std::string& formCode) {
    int n = 0;
    for (const auto& name : names)
        if (formCodeOfFile(name) == formCode) ++n;
    return n;
}

// Each line of the folder's context list is checked as a file in that folder. For example, 5
// listed pages of which the lookup finds 3 on the server give 2.
int CaseCounts::pagesNotOnServer(const std::string& caseNo, const std::string& docDir) const {
    fs::path folder = store_.docFolder(caseNo, docDir);
    int n = 0;
    for (const auto& page : store_.readList(folder / kContextFile))
        if (!lookup_.isExistingServerImage(folder / page)) ++n;
    return n;
}

int CaseCounts::countCasePages(const std::string& caseNo) const {
    int pages = 0;
    for (const auto& docDir : store_.readList(store_.caseDocNoFile(caseNo))) {
        std::string base = baseDocDir(docDir);
        fs::path context = store_.contextFile(caseNo, docDir);
        // A listed document that has no context file adds nothing, so neither branch below reads
        // it.
        if (!store_.fileExists(context)) continue;
        // With the filter on, an allowed document counts every page and any other only its pages
        // the server lacks. With the filter off, a document counts whole only when it is in
        // warehouse scope.
        if (scope_.warehouseFilter()) {
            pages += scope_.isDocAllowed(base) ? static_cast<int>(store_.readList(context).size())
                                               : pagesNotOnServer(caseNo, docDir);
        } else if (scope_.isDocDirInWarehouseScope(base)) {
            pages += static_cast<int>(store_.readList(context).size());
        }
    }
    // An empty docDir resolves to the attach folder, so unclassified pages count whatever the
    // scope.
    pages += static_cast<int>(store_.readList(store_.contextFile(caseNo, "")).size());
    return pages;
}

bool CaseCounts::countAllCases(int& cases, int& pages) const {
    std::vector<std::string> caseList = store_.readList(store_.caseListFile());
    cases = static_cast<int>(caseList.size());
    pages = 0;
    // An exception from a read reaches the caller, so the result is true whenever the function
    // returns.
    for (const auto& caseNo : caseList) pages += countCaseTotalPages(caseNo);
    return true;
}

int CaseCounts::countCaseTotalPages(const std::string& caseNo) const {
    int pages = 0;
    for (const auto& docDir : store_.readList(store_.caseDocNoFile(caseNo)))
        if (scope_.isDocDirInWarehouseScope(baseDocDir(docDir)))
            pages += static_cast<int>(store_.readList(store_.contextFile(caseNo, docDir)).size());
    pages += static_cast<int>(store_.readList(store_.contextFile(caseNo, "")).size());
    if (scope_.warehouseFilter()) {
        // This walks "EditedDocDir.dat", not the document list. The attach folder is skipped
        // because its pages were counted above, and allowed documents are skipped as well.
        for (const auto& docDir : store_.readList(store_.caseFolder(caseNo) / kEditedDocDirFile)) {
            if (docDir == store_.settings().attachDir || scope_.isDocAllowed(baseDocDir(docDir))) continue;
            pages += pagesNotOnServer(caseNo, docDir);
        }
    }
    return pages;
}

void CaseCounts::loadLastInitFormIdList(const fs::path& folder, std::vector<std::string>& list) const {
    fs::path file = folder / kFormCodeNameFile;
    std::error_code ec;
    // A missing file throws instead of adding nothing, so the caller can tell an absent file from
    // one without codes.
    if (!fs::exists(file, ec)) throw missingFileError(file);
    for (const auto& line : store_.readList(file)) {
        size_t underscore = line.find('_');
        // Only text before the first "_" is kept, and never an empty code. For example, "A12_Form"
        // adds "A12", while "_x" and "A12" add nothing.
        if (underscore != std::string::npos && underscore > 0) list.push_back(line.substr(0, underscore));
    }
}

}  // namespace dokarscan::control
