#include "workspace/pages/DocPages.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::ListContains;

DocPageList ListDocPages(const TreeWorkspace& w, const TreeClickView::Pages& pages) {
    DocPageList out;
    const std::string& caseNo = w.sel.FCurCaseNo;
    if (!support::isPlainComponent(caseNo)) return out;
    const bool filter = w.scope.warehouseFilter();
    // Under the warehouse filter a page the server already holds shows only
    // for a document of the warehouse (the document number given).
    auto hidden = [&](const fs::path& page, const std::string& docNo) {
        return filter && w.lookup.isExistingServerImage(page) && !w.scope.isDocAllowed(docNo);
    };
    auto listOf = [&](const std::string& docDir) { return w.store.readList(w.store.contextFile(caseNo, docDir)); };

    if (pages.docDir == "ShowAll") {
        const int limit = w.counts.countCasePages(caseNo);
        if (limit > DocPageList::kMaxCasePages) {
            out.tooMany = true;
            return out;
        }
        const fs::path caseFolder = w.store.caseFolder(caseNo);
        for (const std::string& d : w.store.readList(w.store.caseDocNoFile(caseNo))) {
            if (!support::isPlainComponent(d)) continue;
            const bool edited = filter && ListContains(w.store.readList(caseFolder / control::kEditedDocDirFile), d);
            if (!edited && !w.scope.isDocDirInWarehouseScope(control::baseDocDir(d))) continue;
            for (const std::string& p : listOf(d)) {
                if (!support::isPlainComponent(p)) continue;
                const fs::path page = w.store.docFolder(caseNo, d) / p;
                if (hidden(page, d.substr(0, 8))) continue;
                out.files.push_back(page.string());
            }
        }
        const std::string attach = w.attachDir();
        if (fs::is_directory(w.store.docFolder(caseNo, attach))) {
            for (const std::string& p : listOf(attach))
                if (support::isPlainComponent(p)) out.files.push_back((w.store.docFolder(caseNo, attach) / p).string());
        }
        return out;
    }
    const std::string& d = pages.docDir;
    if (!support::isPlainComponent(d)) return out;
    const fs::path folder = w.store.docFolder(caseNo, d);
    const std::vector<std::string> list = listOf(d);
    if (pages.formId.empty()) {
        for (const std::string& p : list) {
            if (!support::isPlainComponent(p)) continue;
            if (d != "Attach" && hidden(folder / p, d.substr(0, 8))) continue;
            out.files.push_back((folder / p).string());
        }
        return out;
    }
    // A form: as many thumbnails as the form node counts.
    const std::string docNo = w.lookup.docNoOfForm(pages.formId);
    for (const std::string& p : list) {
        if (static_cast<int>(out.files.size()) >= pages.count) break;
        if (!support::isPlainComponent(p) || control::formCodeOfFile(p) != pages.formId) continue;
        if (hidden(folder / p, docNo)) continue;
        out.files.push_back((folder / p).string());
    }
    return out;
}

}  // namespace dokarscan::workspace
