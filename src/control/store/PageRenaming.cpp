#include "control/store/PageRenaming.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ListWriteBatch.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

std::string marked(const std::string& name) { return "@" + name; }

RenameJournal journalOf(const CaseStore& store, const fs::path& folder) {
    return RenameJournal(store, folder / PageRenaming::kJournalFile, folder / PageRenaming::kUndoJournalFile);
}

}  // namespace

PageRenaming::PageRenaming(const CaseStore& store) : store_(store) {}

std::vector<std::string> PageRenaming::journalLines(const Plan& plan) {
    std::vector<std::string> lines{std::to_string(plan.phase), std::to_string(plan.from.size())};
    lines.insert(lines.end(), plan.from.begin(), plan.from.end());
    lines.insert(lines.end(), plan.to.begin(), plan.to.end());
    lines.insert(lines.end(), plan.finalList.begin(), plan.finalList.end());
    return lines;
}

bool PageRenaming::readJournal(const RenameJournal& journal, Plan& plan) const {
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
// run() refuses a plan whose names are held by files it does not move. All
// that needs room on the disk (the journal's next phase, the new list) is
// written before the first rename, so a full disk stops the renaming before
// any page has moved, and the undo needs no room.
void PageRenaming::carryOut(const fs::path& folder, Plan& plan) const {
    const RenameJournal journal = journalOf(store_, folder);
    auto steps = [&] {
        ListWriteBatch phaseTwo(store_.settings().codepage), list(store_.settings().codepage);
        if (plan.phase == 1) {
            Plan next = plan;
            next.phase = 2;
            phaseTwo.stage(folder / kJournalFile, journalLines(next));
        }
        // An empty list is written as an empty file, which the batch would remove.
        if (!plan.finalList.empty()) list.stage(folder / kContextFile, plan.finalList);
        if (plan.phase == 1) {
            for (std::size_t i = 0; i < plan.from.size(); ++i) {
                const fs::path from = folder / plan.from[i];
                const fs::path mark = folder / marked(plan.to[i]);
                if (from == mark || !existsAtAll(from)) continue;
                renameNoReplace(from, mark);
            }
            phaseTwo.commit();
            plan.phase = 2;
        }
        for (std::size_t i = 0; i < plan.to.size(); ++i) {
            const fs::path mark = folder / marked(plan.to[i]);
            if (!existsAtAll(mark)) continue;
            renameNoReplace(mark, folder / plan.to[i]);
        }
        if (plan.finalList.empty())
            store_.writeList(folder / kContextFile, plan.finalList);
        else
            list.commit();
    };
    journal.carry(steps, [&] { undo(folder, plan); });
}

// Puts every page back under its old name from what the folder holds; the
// list is never written, it still names the old names. In phase 2 the new
// names go back to the marked ones first, while no page is back under an old
// name, so a page found under a new name is one the renaming moved; the undo
// journal then says phase 1 before any page takes its old name again.
void PageRenaming::undo(const fs::path& folder, Plan& plan) const {
    if (plan.phase == 2) {
        for (std::size_t i = plan.to.size(); i-- > 0;) {
            const fs::path page = folder / plan.to[i];
            const fs::path mark = folder / marked(plan.to[i]);
            if (existsAtAll(page) && !existsAtAll(mark)) renameNoReplace(page, mark);
        }
        plan.phase = 1;
        journalOf(store_, folder).undoJournal().write(journalLines(plan));
    }
    std::string failure;
    for (std::size_t i = plan.from.size(); i-- > 0;) {
        const fs::path from = folder / plan.from[i];
        const fs::path mark = folder / marked(plan.to[i]);
        if (from == mark || !existsAtAll(mark) || existsAtAll(from)) continue;
        try {
            renameNoReplace(mark, from);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    if (!failure.empty()) throw std::runtime_error(failure);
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
    journalOf(store_, folder).write(journalLines(plan));
    carryOut(folder, plan);
}

bool PageRenaming::finishPending(const fs::path& folder) const {
    const RenameJournal journal = journalOf(store_, folder);
    Plan plan;
    // A renaming that failed is only ever undone, never carried out.
    if (readJournal(journal.undoJournal(), plan)) {
        undo(folder, plan);
        journal.undoJournal().remove();
        return true;
    }
    if (!readJournal(journal, plan)) return false;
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
