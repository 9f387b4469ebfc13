/*
 * Builds the thumbnail strip's page list for the selected case from the store's list files: the
 * whole case for "ShowAll", one document folder, or the pages of one form in a document. Every
 * path is a folder joined with a name read from that folder's list, and the hidden lambda applies
 * the warehouse filter, dropping pages the server already holds for documents outside the
 * warehouse.
 */
#include "workspace/pages/DocPages.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseCounts.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/FormLookup.h"
#include "control/store/WarehouseScope.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/tree/TreePorts.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::ListContains;

DocPageList ListDocPages(const TreePorts& ports, const TreeClickView::Pages& pages) {
    DocPageList out;
    TreeStorePort& data = ports.data;
    const std::string& caseNo = ports.model.selection().FCurCaseNo;
    // A case number that is not a plain path component gives an empty list, so no folder is built
    // from it.
    if (!support::isPlainComponent(caseNo)) return out;
    const bool filter = data.scope().warehouseFilter();
    // Under the warehouse filter a page the server already holds shows only
    // for a document of the warehouse (the document number given).
    auto hidden = [&](const fs::path& page, const std::string& docNo) {
        // The document number matters only under the filter and only for a page the server already
        // holds; other pages always show.
        return filter && data.lookup().isExistingServerImage(page) && !data.scope().isDocAllowed(docNo);
    };
    auto listOf = [&](const std::string& docDir) {
        return data.store().readList(data.store().contextFile(caseNo, docDir));
    };

    if (pages.docDir == "ShowAll") {
        // The case's pages are counted before any folder is read; over kMaxCasePages the result
        // carries tooMany and no files.
        const int limit = data.counts().countCasePages(caseNo);
        if (limit > DocPageList::kMaxCasePages) {
            out.tooMany = true;
            return out;
        }
        const fs::path caseFolder = data.store().caseFolder(caseNo);
        for (const std::string& d : data.store().readList(data.store().caseDocNoFile(caseNo))) {
            if (!support::isPlainComponent(d)) continue;
            // Under the filter a document listed in the case's edited-documents file shows even
            // when its base folder is outside the scope; without the filter every document must be
            // in scope.
            const bool edited =
                filter && ListContains(data.store().readList(caseFolder / control::kEditedDocDirFile), d);
            if (!edited && !data.scope().isDocDirInWarehouseScope(control::baseDocDir(d))) continue;
            for (const std::string& p : listOf(d)) {
                if (!support::isPlainComponent(p)) continue;
                const fs::path page = data.store().docFolder(caseNo, d) / p;
                // The first eight characters of the folder name serve as the document number for
                // the filter.
                if (hidden(page, d.substr(0, 8))) continue;
                out.files.push_back(page.string());
            }
        }
        // The unclassified folder comes last, without scope or filter checks, and only when it
        // exists as a directory.
        const std::string attach = data.attachDir();
        if (fs::is_directory(data.store().docFolder(caseNo, attach))) {
            for (const std::string& p : listOf(attach))
                if (support::isPlainComponent(p))
                    out.files.push_back((data.store().docFolder(caseNo, attach) / p).string());
        }
        return out;
    }
    const std::string& d = pages.docDir;
    if (!support::isPlainComponent(d)) return out;
    const fs::path folder = data.store().docFolder(caseNo, d);
    const std::vector<std::string> list = listOf(d);
    if (pages.formId.empty()) {
        for (const std::string& p : list) {
            if (!support::isPlainComponent(p)) continue;
            // A folder named "Attach" skips the filter; any other folder gives its first eight
            // characters as the document number.
            if (d != "Attach" && hidden(folder / p, d.substr(0, 8))) continue;
            out.files.push_back((folder / p).string());
        }
        return out;
    }
    // A form: as many thumbnails as the form node counts.
    const std::string docNo = data.lookup().docNoOfForm(pages.formId);
    for (const std::string& p : list) {
        // Only pages actually listed count toward the limit; with count 2 and three visible pages
        // of the form, the first two in list order are shown.
        if (static_cast<int>(out.files.size()) >= pages.count) break;
        // The page's form code, taken from its file name, must equal the selected form identifier.
        if (!support::isPlainComponent(p) || control::formCodeOfFile(p) != pages.formId) continue;
        if (hidden(folder / p, docNo)) continue;
        out.files.push_back((folder / p).string());
    }
    return out;
}

}  // namespace dokarscan::workspace
