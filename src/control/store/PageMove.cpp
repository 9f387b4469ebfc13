#include "control/store/PageMove.h"

#include <algorithm>
#include <exception>
#include <set>
#include <stdexcept>
#include <system_error>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseStore.h"
#include "control/store/ListWriteBatch.h"
#include "control/store/PageCommit.h"
#include "control/store/PendingPageNames.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::requirePlainComponent;

namespace {

constexpr const char* kEndLine = "end";
constexpr const char* kJournalVersion = "2";

RenameJournal journalAt(const CaseStore& store, const char* name) {
    return RenameJournal(store, store.settings().caseRoot / name);
}

// A failure after some list took the move's lines.
struct ListsChanged {
    std::exception_ptr cause;
};

// The journal of a move that failed is only ever undone, never carried out.
void markForUndo(const CaseStore& store) {
    const fs::path root = store.settings().caseRoot;
    RenameJournal(store, root / PageMove::kJournalFile, root / PageMove::kUndoJournalFile).markForUndo();
}

}  // namespace

PageMove::PageMove(CaseStore& store) : store_(store) {}

fs::path PageMove::folderOf(const Key& key) const { return store_.docFolder(key.first, key.second); }

PageMove::Page PageMove::pageAt(const fs::path& file, const std::string& caseNo) const {
    const fs::path folder = normalFolder(file.parent_path());
    if (normalFolder(folder.parent_path()) != normalFolder(store_.caseFolder(caseNo)))
        throw std::runtime_error("the page \"" + file.string() + "\" is not a page of the case \"" + caseNo + "\"");
    Page page;
    page.caseNo = caseNo;
    page.docDir = folder.filename().string();
    page.name = file.filename().string();
    requirePlainComponent(page.docDir, "文件資料夾");
    requirePlainComponent(page.name, "頁面檔名");
    return page;
}

void PageMove::writeJournal(const Plan& plan) const {
    std::vector<std::string> lines{kJournalVersion, plan.targetCase,
                                   plan.targetDoc,  plan.listTargetDoc ? "1" : "0",
                                   plan.removeCase, std::to_string(plan.pages.size())};
    for (const Page& p : plan.pages)
        lines.insert(lines.end(), {p.caseNo, p.docDir, p.name, p.newName, p.keep ? "1" : "0"});
    lines.emplace_back(kEndLine);
    journalAt(store_, kJournalFile).write(lines);
}

bool PageMove::readJournal(const fs::path& file, Plan& plan) const {
    const RenameJournal journal(store_, file);
    const auto read = journal.read();
    if (!read) return false;
    const std::vector<std::string>& lines = *read;
    std::size_t at = 0;
    auto next = [&]() -> const std::string& {
        if (at >= lines.size()) throw journal.damaged();
        return lines[at++];
    };
    auto count = [&] {
        const std::string& text = next();
        if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
            throw journal.damaged();
        return static_cast<std::size_t>(std::stoul(text));
    };
    // The first form also carried the lists as they were to become: they are
    // passed over, the disk decides.
    const std::string version = next();
    if (version != "1" && version != kJournalVersion) throw journal.damaged();
    plan.targetCase = next();
    plan.targetDoc = next();
    plan.listTargetDoc = next() == "1";
    plan.removeCase = next();
    for (std::size_t n = count(); n > 0; --n) {
        Page p;
        p.caseNo = next();
        p.docDir = next();
        p.name = next();
        p.newName = next();
        p.keep = next() == "1";
        plan.pages.push_back(p);
    }
    if (version == "1") {
        for (std::size_t n = count(); n > 0; --n) {
            next();
            next();
            for (std::size_t k = count(); k > 0; --k) next();
        }
    }
    if (next() != kEndLine) throw journal.damaged();
    requirePlainComponent(plan.targetCase, "案件編號");
    requirePlainComponent(plan.targetDoc, "文件資料夾");
    if (!plan.removeCase.empty()) requirePlainComponent(plan.removeCase, "案件編號");
    for (const Page& p : plan.pages) {
        for (const std::string* name : {&p.caseNo, &p.docDir, &p.name}) requirePlainComponent(*name, "頁面");
        if (!p.newName.empty()) requirePlainComponent(p.newName, "頁面檔名");
    }
    return true;
}

// Every step is skipped when the disk shows it done, so the same steps finish
// a move from any point: a page goes to its pending name while neither that
// nor its new name is there; each list gets the move's own lines added to or
// taken from what it holds now.
bool PageMove::forwardToLists(const Plan& plan, bool& madeFolder) const {
    const fs::path target = store_.docFolder(plan.targetCase, plan.targetDoc);
    const Key targetKey{plan.targetCase, plan.targetDoc};
    std::vector<Key> keys{targetKey};
    for (const Page& p : plan.pages)
        if (!p.keep && std::find(keys.begin(), keys.end(), Key{p.caseNo, p.docDir}) == keys.end())
            keys.push_back({p.caseNo, p.docDir});
    if (isDirectoryNotLink(store_.caseFolder(plan.targetCase)) && !existsAtAll(target)) {
        createFolder(target);
        madeFolder = true;
    }
    // The changed documents are marked before anything moves: a mark too many is harmless.
    for (const Key& key : keys)
        if (isDirectoryNotLink(folderOf(key))) store_.editEditedDocDir('A', key.first, key.second);
    for (const Page& p : plan.pages) {
        if (p.newName.empty()) continue;
        const fs::path pending = pendingPagePath(target, p.newName);
        const fs::path source = store_.docFolder(p.caseNo, p.docDir) / p.name;
        if (existsAtAll(target / p.newName) || existsAtAll(pending) || !isRegularNotLink(source)) continue;
        if (p.keep)
            copyFileReplacing(source, pending);
        else
            renameNoReplace(source, pending);
    }

    ListWriteBatch batch(store_.settings().codepage);
    const bool targetThere = isDirectoryNotLink(target);
    if (plan.listTargetDoc && targetThere) {
        std::vector<std::string> docs, copies;
        store_.loadDocLists(plan.targetCase, docs, copies);
        if (std::find(docs.begin(), docs.end(), plan.targetDoc) == docs.end()) {
            docs.push_back(plan.targetDoc);
            copies.emplace_back("1");
            // The copies first: a reader that finds the document finds its copies.
            batch.stage(store_.copiesFile(plan.targetCase), copies);
            batch.stage(store_.caseDocNoFile(plan.targetCase), docs);
        }
    }
    for (const Key& key : keys) {
        const fs::path folder = folderOf(key);
        if (!isDirectoryNotLink(folder)) continue;  // its case went with the move
        const std::vector<std::string> now = store_.readList(folder / kContextFile);
        std::vector<std::string> list = now;
        // A page that left its folder (or whose file was missing) leaves its list.
        for (const Page& p : plan.pages) {
            if (p.keep || Key{p.caseNo, p.docDir} != key || existsAtAll(folder / p.name)) continue;
            if (auto it = std::find(list.begin(), list.end(), p.name); it != list.end()) list.erase(it);
        }
        // A page that reached the target joins its list, once.
        if (key == targetKey)
            for (const Page& p : plan.pages)
                if (!p.newName.empty() &&
                    (existsAtAll(target / p.newName) || existsAtAll(pendingPagePath(target, p.newName))) &&
                    std::find(list.begin(), list.end(), p.newName) == list.end())
                    list.push_back(p.newName);
        if (list != now) batch.stage(folder / kContextFile, list);
    }
    // An emptied case leaves the case list with the lists, before its folder goes.
    if (!plan.removeCase.empty()) {
        std::vector<std::string> cases = store_.readList(store_.caseListFile());
        if (auto it = std::find(cases.begin(), cases.end(), plan.removeCase); it != cases.end()) {
            cases.erase(it);
            batch.stage(store_.caseListFile(), cases);
        }
    }
    try {
        batch.commit();
    } catch (...) {
        if (batch.committed() == 0) throw;
        throw ListsChanged{std::current_exception()};
    }
    return !batch.empty();
}

void PageMove::forwardAfterLists(const Plan& plan) const {
    const fs::path target = store_.docFolder(plan.targetCase, plan.targetDoc);
    for (const Page& p : plan.pages) {
        if (p.newName.empty()) continue;
        const fs::path pending = pendingPagePath(target, p.newName);
        if (!existsAtAll(pending) || existsAtAll(target / p.newName)) continue;
        renameNoReplace(pending, target / p.newName);
    }
    if (!plan.removeCase.empty()) CaseRemoval(store_).remove(plan.removeCase);
}

// Only pending files go back: while no list has changed, none of them is a
// page of any list, and every source still lists its page.
void PageMove::backward(const Plan& plan, bool madeFolder) const {
    const fs::path target = store_.docFolder(plan.targetCase, plan.targetDoc);
    std::string failure;
    for (auto it = plan.pages.rbegin(); it != plan.pages.rend(); ++it) {
        const Page& p = *it;
        if (p.newName.empty()) continue;
        const fs::path pending = pendingPagePath(target, p.newName);
        if (!isRegularNotLink(pending)) continue;
        const fs::path source = store_.docFolder(p.caseNo, p.docDir) / p.name;
        try {
            if (p.keep)
                removeFile(pending);
            else if (!existsAtAll(source) && isDirectoryNotLink(source.parent_path()))
                renameNoReplace(pending, source);
        } catch (const std::exception& e) {
            if (failure.empty()) failure = e.what();
        }
    }
    if (!failure.empty()) throw std::runtime_error(failure);
    // A folder the move made goes again while it holds nothing and no list names it.
    if ((madeFolder || plan.listTargetDoc) && isDirectoryNotLink(target)) {
        const std::vector<std::string> docs = store_.readList(store_.caseDocNoFile(plan.targetCase));
        std::error_code ec;
        if (std::find(docs.begin(), docs.end(), plan.targetDoc) == docs.end() && fs::is_empty(target, ec) && !ec)
            fs::remove(target, ec);
    }
}

void PageMove::run(const Plan& plan) const {
    finishPending();
    requirePlainComponent(plan.targetCase, "案件編號");
    requirePlainComponent(plan.targetDoc, "文件資料夾");
    const fs::path target = store_.docFolder(plan.targetCase, plan.targetDoc);
    const Key targetKey{plan.targetCase, plan.targetDoc};
    Lists original;
    auto listOf = [&](const Key& key) -> std::vector<std::string>& {
        auto it = original.find(key);
        if (it == original.end()) it = original.emplace(key, store_.readList(folderOf(key) / kContextFile)).first;
        return it->second;
    };
    listOf(targetKey);
    std::set<Key> sources;
    std::set<std::pair<Key, std::string>> seen;
    for (const Page& p : plan.pages) {
        requirePlainComponent(p.caseNo, "案件編號");
        requirePlainComponent(p.docDir, "文件資料夾");
        requirePlainComponent(p.name, "頁面檔名");
        const Key key{p.caseNo, p.docDir};
        const std::vector<std::string>& list = listOf(key);
        if (!seen.insert({key, p.name}).second)
            throw std::runtime_error("the page \"" + (folderOf(key) / p.name).string() + "\" is to move twice");
        if (std::find(list.begin(), list.end(), p.name) == list.end())
            throw std::runtime_error("the page \"" + (folderOf(key) / p.name).string() + "\" is on no list");
        if (p.keep && p.newName.empty()) throw std::invalid_argument("a page kept in its place needs a new name");
        if (!p.newName.empty() && !isRegularNotLink(folderOf(key) / p.name))
            throw std::runtime_error("cannot move \"" + (folderOf(key) / p.name).string() + "\": it is no page file");
    }
    Lists lists = original;
    for (const Page& p : plan.pages) {
        if (p.keep) continue;
        std::vector<std::string>& list = lists[{p.caseNo, p.docDir}];
        list.erase(std::find(list.begin(), list.end(), p.name));
    }
    std::vector<std::string>& targetList = lists[targetKey];
    for (const Page& p : plan.pages) {
        if (p.newName.empty()) continue;
        requirePlainComponent(p.newName, "頁面檔名");
        if (std::find(targetList.begin(), targetList.end(), p.newName) != targetList.end())
            throw std::runtime_error("cannot move \"" + p.name + "\": the document \"" + plan.targetDoc +
                                     "\" already lists a page \"" + p.newName + "\"");
        targetList.push_back(p.newName);
    }
    // Files no list names that hold a new name or its pending name go aside
    // before the plan is written, so no step of it ever replaces a file.
    if (isDirectoryNotLink(target)) {
        for (const Page& p : plan.pages) {
            if (p.newName.empty()) continue;
            PageCommit::freeName(store_, target, plan.targetCase, p.newName);
            const fs::path pending = pendingPagePath(target, p.newName);
            if (existsAtAll(pending))
                PageCommit::freeName(store_, target, plan.targetCase, pending.filename().string());
        }
    }
    writeJournal(plan);
    const RenameJournal journal = journalAt(store_, kJournalFile);
    const fs::path journalFile = store_.settings().caseRoot / kJournalFile;
    bool madeFolder = false;
    try {
        forwardToLists(plan, madeFolder);
    } catch (const ListsChanged& changed) {
        // Some lists already hold the move: it can only go forward, and the
        // mending gives a listed page its name; a journal replayed later could
        // meet newer work, so none stays.
        discardFile(journalFile);
        std::rethrow_exception(changed.cause);
    } catch (...) {
        // No list changed: the pages go back, and a journal that could not be
        // undone is only ever undone later, never carried out.
        try {
            backward(plan, madeFolder);
            journal.remove();
        } catch (const std::exception&) {
            markForUndo(store_);
        }
        throw;
    }
    try {
        forwardAfterLists(plan);
    } catch (...) {
        discardFile(journalFile);
        throw;
    }
    journal.remove();
    store_.contextList() = store_.readList(target / kContextFile);
}

bool PageMove::finishPending() const {
    Plan plan;
    if (readJournal(store_.settings().caseRoot / kUndoJournalFile, plan)) {
        backward(plan, false);
        journalAt(store_, kUndoJournalFile).remove();
        return true;
    }
    if (!readJournal(store_.settings().caseRoot / kJournalFile, plan)) return false;
    bool madeFolder = false;
    try {
        forwardToLists(plan, madeFolder);
    } catch (const ListsChanged& changed) {
        std::rethrow_exception(changed.cause);
    }
    forwardAfterLists(plan);
    journalAt(store_, kJournalFile).remove();
    return true;
}

}  // namespace dokarscan::control
