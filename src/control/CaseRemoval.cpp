#include "control/CaseRemoval.h"

#include <random>
#include <stdexcept>

#include "control/CaseStore.h"
#include "control/StoreFiles.h"
#include "support/FolderHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

CaseRemoval::CaseRemoval(CaseStore& store) : store_(store) {}

bool CaseRemoval::isAsideName(std::string_view name) {
    return !name.empty() && name.front() == '.' && name.find(kAsideMark) != std::string_view::npos;
}

void CaseRemoval::remove(const std::string& caseNo) {
    const fs::path folder = store_.caseFolder(caseNo);
    const fs::path root = store_.settings().caseRoot;
    store_.editCaseList('D', -1, caseNo);
    if (!existsAtAll(folder)) return;
    std::mt19937_64 rng{std::random_device{}()};
    fs::path aside;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = root / ("." + caseNo + std::string(kAsideMark) + std::to_string(rng() % 1000000000ULL));
        if (existsAtAll(candidate)) continue;
        renameNoReplace(folder, candidate);
        aside = candidate;
        break;
    }
    if (aside.empty()) throw std::runtime_error("cannot move \"" + folder.string() + "\" aside to delete it");
    support::RemoveTreeInsideRoot(aside, root);
}

}  // namespace dokarscan::control
