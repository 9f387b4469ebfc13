/*
 * Deletes a case by first renaming its folder to a hidden aside name under the case root, then
 * dropping its line from the case list, and only then removing the renamed tree. An aside name is
 * "." + case number + kAsideMark + a random number, and caseNoOfAside gets the case number back
 * from one. finishAside completes a leftover aside folder by dropping the case's list line, unless
 * a folder under the case's own name exists again.
 */
#include "control/store/CaseRemoval.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/StoreFiles.h"
#include "support/FolderHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Takes one line off a case list file; the file goes when it empties.
void dropCaseLine(const CaseStore& store, const fs::path& listFile, const std::string& caseNo) {
    std::vector<std::string> cases = store.readList(listFile);
    const auto it = std::find(cases.begin(), cases.end(), caseNo);
    // A case not on the list leaves the file untouched, so removing the same case twice does no
    // harm.
    if (it == cases.end()) return;
    cases.erase(it);
    if (cases.empty())
        removeFile(listFile);
    else
        store.writeList(listFile, cases);
}

}  // namespace

CaseRemoval::CaseRemoval(const CaseStore& store) : store_(store) {}

bool CaseRemoval::isAsideName(std::string_view name) {
    return !name.empty() && name.front() == '.' && name.find(kAsideMark) != std::string_view::npos;
}

std::string CaseRemoval::caseNoOfAside(std::string_view name) {
    if (!isAsideName(name)) return {};
    // rfind finds the last mark, so a case number that holds the mark still comes back whole;
    // ".A1.removing-42" gives substr(1, 3 - 1) = "A1".
    return std::string(name.substr(1, name.rfind(kAsideMark) - 1));
}

void CaseRemoval::finishAside(const fs::path& aside) const {
    const std::string caseNo = caseNoOfAside(aside.filename().string());
    const fs::path root = aside.parent_path();
    // A folder back under the case's own name means the case lives again, so its line stays.
    if (caseNo.empty() || existsAtAll(root / caseNo)) return;
    dropCaseLine(store_, root / kCaseListFile, caseNo);
}

void CaseRemoval::remove(const std::string& caseNo) {
    const fs::path folder = store_.caseFolder(caseNo);
    const fs::path root = store_.settings().caseRoot;
    fs::path aside;
    if (existsAtAll(folder)) {
        std::mt19937_64 rng{std::random_device{}()};
        // Up to 100 random suffixes below 1000000000 are tried; a name already taken is skipped,
        // and aside is set only once renameNoReplace has returned.
        for (int attempt = 0; attempt < 100 && aside.empty(); ++attempt) {
            fs::path candidate =
                root / ("." + caseNo + std::string(kAsideMark) + std::to_string(rng() % 1000000000ULL));
            if (existsAtAll(candidate)) continue;
            renameNoReplace(folder, candidate);
            aside = candidate;
        }
        if (aside.empty()) throw std::runtime_error("cannot move \"" + folder.string() + "\" aside to delete it");
    }
    dropCaseLine(store_, store_.caseListFile(), caseNo);
    // The tree is removed only after the list line is gone, and RemoveTreeInsideRoot is given the
    // case root to stay inside.
    if (!aside.empty()) support::RemoveTreeInsideRoot(aside, root);
}

}  // namespace dokarscan::control
