#include "control/store/PageRenaming.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

std::string marked(const std::string& name) { return "@" + name; }

RenameJournal journalOf(const CaseStore& store, const fs::path& folder) {
    return RenameJournal(store, folder / PageRenaming::kJournalFile);
}

}  // namespace

PageRenaming::PageRenaming(const CaseStore& store) : store_(store) {}

void PageRenaming::writeJournal(const fs::path& folder, const Plan& plan) const {
    std::vector<std::string> lines{std::to_string(plan.phase), std::to_string(plan.from.size())};
    lines.insert(lines.end(), plan.from.begin(), plan.from.end());
    lines.insert(lines.end(), plan.to.begin(), plan.to.end());
    lines.insert(lines.end(), plan.finalList.begin(), plan.finalList.end());
    journalOf(store_, folder).write(lines);
}

bool PageRenaming::readJournal(const fs::path& folder, Plan& plan) const {
    const RenameJournal journal = journalOf(store_, folder);
    const auto read = journal.read();
    if (!read) return false;
    const std::vector<std::string>& lines = *read;
    auto bad = [&] { return journal.damaged(); };
    if (lines.size() < 2 || (lines[0] != "1" && lines[0] != "2")) throw bad();
    std::size_t n = 0;
    try {
        n = static_cast<std::size_t>(std::stoul(lines[1]));
    } catch (const std::exception&) {
        throw bad();
    }
    if (lines.size() < 2 + 2 * n) throw bad();
    plan.phase = lines[0] == "1" ? 1 : 2;
    plan.from.assign(lines.begin() + 2, lines.begin() + 2 + static_cast<std::ptrdiff_t>(n));
    plan.to.assign(lines.begin() + 2 + static_cast<std::ptrdiff_t>(n),
                   lines.begin() + 2 + static_cast<std::ptrdiff_t>(2 * n));
    plan.finalList.assign(lines.begin() + 2 + static_cast<std::ptrdiff_t>(2 * n), lines.end());
    for (const auto* names : {&plan.from, &plan.to, &plan.finalList})
        for (const auto& name : *names) support::requirePlainComponent(name, "頁面檔名");
    return true;
}

// Phase 1 moves every page named in `from` to its marked name; no plain page
// name appears in it, so a page found under its old name has not moved yet.
// Phase 2 gives each marked page its new name. No rename ever replaces a file:
// run() refuses a plan whose names are held by files it does not move.
void PageRenaming::carryOut(const fs::path& folder, Plan& plan) const {
    std::vector<std::pair<fs::path, fs::path>> done;
    auto steps = [&] {
        if (plan.phase == 1) {
            for (std::size_t i = 0; i < plan.from.size(); ++i) {
                const fs::path from = folder / plan.from[i];
                const fs::path mark = folder / marked(plan.to[i]);
                if (from == mark || !existsAtAll(from)) continue;
                renameNoReplace(from, mark);
                done.emplace_back(from, mark);
            }
            plan.phase = 2;
            writeJournal(folder, plan);
        }
        for (std::size_t i = 0; i < plan.to.size(); ++i) {
            const fs::path mark = folder / marked(plan.to[i]);
            if (!existsAtAll(mark)) continue;
            renameNoReplace(mark, folder / plan.to[i]);
            done.emplace_back(mark, folder / plan.to[i]);
        }
        store_.writeList(folder / kContextFile, plan.finalList);
    };
    auto undo = [&] {
        // Back to phase 1 first, so a crash during the undo still ends in a whole folder.
        if (plan.phase == 2) {
            plan.phase = 1;
            writeJournal(folder, plan);
        }
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            try {
                renameNoReplace(it->second, it->first);
            } catch (const std::exception&) {
            }
        }
    };
    journalOf(store_, folder).carry(steps, undo);
}

void PageRenaming::run(const fs::path& folder, const std::vector<std::string>& oldNames,
                       const std::vector<std::string>& newNames, const std::vector<std::string>& finalList) const {
    if (oldNames.size() != newNames.size()) throw std::invalid_argument("renaming pages needs one new name per page");
    finishPending(folder);
    // One file listed twice cannot take two names.
    std::vector<std::string> sorted = oldNames;
    std::sort(sorted.begin(), sorted.end());
    if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end())
        throw std::runtime_error("the page list of \"" + folder.string() + "\" names \"" + *dup + "\" twice");
    Plan plan;
    for (std::size_t i = 0; i < oldNames.size(); ++i) {
        if (oldNames[i] == newNames[i]) continue;
        support::requirePlainComponent(oldNames[i], "頁面檔名");
        support::requirePlainComponent(newNames[i], "頁面檔名");
        plan.from.push_back(oldNames[i]);
        plan.to.push_back(newNames[i]);
    }
    plan.finalList = finalList;
    // A file under a new or marked name that is not one of the pages moved
    // would be replaced: refuse before anything changes.
    for (const std::string& name : plan.to)
        for (const std::string& taken : {name, marked(name)})
            if (existsAtAll(folder / taken) && std::find(plan.from.begin(), plan.from.end(), taken) == plan.from.end())
                throw std::runtime_error("cannot rename a page to \"" + (folder / name).string() + "\": \"" + taken +
                                         "\" is already there");
    if (plan.from.empty()) {
        store_.writeList(folder / kContextFile, finalList);
        return;
    }
    writeJournal(folder, plan);
    carryOut(folder, plan);
}

bool PageRenaming::finishPending(const fs::path& folder) const {
    Plan plan;
    if (!readJournal(folder, plan)) return false;
    carryOut(folder, plan);
    return true;
}

int PageRenaming::finishAllUnder(const fs::path& caseRoot) const {
    return RenameJournal::sumOverFolders(caseRoot, [&](const fs::path& caseFolder) {
        return RenameJournal::sumOverFolders(caseFolder,
                                             [&](const fs::path& doc) { return finishPending(doc) ? 1 : 0; });
    });
}

}  // namespace dokarscan::control
