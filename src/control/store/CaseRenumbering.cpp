/*
 * Renumbers a listed case through a ListedFolderRenaming over the case root, "CaseList.dat" and
 * the journal kept in the case root. run first finishes any renaming a crash left, so its checks
 * see the settled list and folders. It then refuses, before anything changes, an old number that
 * is not listed or a new number already held by a folder or a list line.
 */
#include "control/store/CaseRenumbering.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "control/store/CaseStore.h"
#include "control/store/ListedFolderRenaming.h"
#include "control/store/StoreFiles.h"

namespace dokarscan::control {

namespace {

// A fresh renaming is built for each call from the settings as they are now, so a changed case
// root is followed.
ListedFolderRenaming renamingOf(const CaseStore& store) {
    const auto& root = store.settings().caseRoot;
    return ListedFolderRenaming(store, root, store.caseListFile(), root / CaseRenumbering::kJournalFile);
}

}  // namespace

CaseRenumbering::CaseRenumbering(const CaseStore& store) : store_(store) {}

void CaseRenumbering::run(const std::string& oldNo, const std::string& newNo) const {
    // This must run before the list is read; otherwise a half-done renaming could make the checks
    // below wrong.
    finishPending();
    const std::vector<std::string> cases = store_.readList(store_.caseListFile());
    if (std::find(cases.begin(), cases.end(), oldNo) == cases.end())
        throw std::runtime_error("the case list does not hold \"" + oldNo + "\"");
    if (existsAtAll(store_.caseFolder(newNo)) || std::find(cases.begin(), cases.end(), newNo) != cases.end())
        throw std::runtime_error("the case \"" + newNo + "\" is already there");
    renamingOf(store_).run(oldNo, newNo);
}

bool CaseRenumbering::finishPending() const { return renamingOf(store_).finishPending(); }

}  // namespace dokarscan::control
