/*
 * Files pages written under a pending name into a document folder's page list. commit checks that
 * the pending file exists, moves aside any unlisted file holding the final name, has the store
 * list the name, then renames the pending file without replacing anything. commitAll does the same
 * for many pages: it checks and frees every name first, writes the whole list once, then renames
 * each file. In both, the list is written before any rename, so a crash leaves a listed page still
 * under its pending name.
 */
#include "control/store/PageCommit.h"

#include <stdexcept>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/PendingPageNames.h"
#include "control/store/StoreFiles.h"
#include "control/store/UnlistedPages.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Only a file is ever taken for a leftover page; anything else refuses the filing.
void requireNoFolderAt(const fs::path& target) {
    // A missing name passes; only a plain file may be moved aside.
    if (existsAtAll(target) && !isRegularNotLink(target))
        throw std::runtime_error("cannot file the page \"" + target.string() +
                                 "\": something that is no page is there");
}

}  // namespace

PageCommit::PageCommit(CaseStore& store) : store_(store) {}

fs::path PageCommit::freeName(const CaseStore& store, const fs::path& folder, const std::string& caseNo,
                              const std::string& name) {
    requireNoFolderAt(folder / name);
    // An empty path tells the caller that nothing was moved.
    if (!existsAtAll(folder / name)) return {};
    return UnlistedPages(store).moveAside(folder / name, caseNo, folder.filename().string());
}

fs::path PageCommit::commit(const std::string& caseNo, const std::string& docDir, const std::string& name) {
    support::requirePlainComponent(name, "頁面檔名");
    const fs::path folder = store_.docFolder(caseNo, docDir);
    const fs::path pending = pendingPagePath(folder, name);
    if (!isRegularNotLink(pending))
        throw std::runtime_error("cannot file the page \"" + (folder / name).string() + "\": it was not written");
    fs::path aside = freeName(store_, folder, caseNo, name);
    store_.editDocContext('A', 0, name, docDir, caseNo);
    renameNoReplace(pending, folder / name);
    return aside;
}

void PageCommit::commitAll(const fs::path& folder, const std::vector<std::string>& listed,
                           const std::vector<std::string>& added) {
    // The case number is the parent folder's name, so `folder` must sit directly inside its case
    // folder.
    const std::string caseNo = folder.parent_path().filename().string();
    for (const std::string& name : added) {
        support::requirePlainComponent(name, "頁面檔名");
        if (!isRegularNotLink(pendingPagePath(folder, name)))
            throw std::runtime_error("cannot file the page \"" + (folder / name).string() + "\": it was not written");
        // The moved-aside path is dropped here. A throw on a later page leaves earlier leftovers
        // already moved aside.
        freeName(store_, folder, caseNo, name);
    }
    store_.writeList(folder / kContextFile, listed);
    for (const std::string& name : added) renameNoReplace(pendingPagePath(folder, name), folder / name);
}

}  // namespace dokarscan::control
