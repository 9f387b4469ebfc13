#include "control/store/PageMove.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseStore.h"
#include "control/store/PageCommit.h"
#include "control/store/RenameJournal.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::requirePlainComponent;

namespace {

constexpr const char* kEndLine = "end";

RenameJournal journalOf(const CaseStore& store) {
    return RenameJournal(store, store.settings().caseRoot / PageMove::kJournalFile);
}

// A path without a trailing separator, so "a/b/" and "a/b" compare equal.
fs::path normalFolder(const fs::path& folder) {
    fs::path p = folder.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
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

void PageMove::writeJournal(const Plan& plan, const Lists& lists) const {
    std::vector<std::string> lines{"1",
                                   plan.targetCase,
                                   plan.targetDoc,
                                   plan.listTargetDoc ? "1" : "0",
                                   plan.removeCase,
                                   std::to_string(plan.pages.size())};
    for (const Page& p : plan.pages)
        lines.insert(lines.end(), {p.caseNo, p.docDir, p.name, p.newName, p.keep ? "1" : "0"});
    lines.push_back(std::to_string(lists.size()));
    for (const auto& [key, list] : lists) {
        lines.insert(lines.end(), {key.first, key.second, std::to_string(list.size())});
        lines.insert(lines.end(), list.begin(), list.end());
    }
    lines.emplace_back(kEndLine);
    journalOf(store_).write(lines);
}

bool PageMove::readJournal(Plan& plan, Lists& lists) const {
    const RenameJournal journal = journalOf(store_);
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
    if (next() != "1") throw journal.damaged();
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
    for (std::size_t n = count(); n > 0; --n) {
        Key key;
        key.first = next();
        key.second = next();
        std::vector<std::string>& list = lists[key];
        for (std::size_t k = count(); k > 0; --k) list.push_back(next());
    }
    if (next() != kEndLine) throw journal.damaged();
    requirePlainComponent(plan.targetCase, "案件編號");
    requirePlainComponent(plan.targetDoc, "文件資料夾");
    if (!plan.removeCase.empty()) requirePlainComponent(plan.removeCase, "案件編號");
    for (const Page& p : plan.pages) {
        for (const std::string* name : {&p.caseNo, &p.docDir, &p.name}) requirePlainComponent(*name, "頁面");
        if (!p.newName.empty()) requirePlainComponent(p.newName, "頁面檔名");
    }
    for (const auto& [key, list] : lists) {
        requirePlainComponent(key.first, "案件編號");
        requirePlainComponent(key.second, "文件資料夾");
        for (const std::string& name : list) requirePlainComponent(name, "頁面檔名");
    }
    return true;
}

// Every step is skipped when a crash left it done, so the same steps finish a
// move from any point: a page goes to its pending name while neither that nor
// its new name is there, the lists are written whole, the pending names then
// become page names.
void PageMove::carryOut(const Plan& plan, const Lists& lists, const Lists* original) const {
    const fs::path target = store_.docFolder(plan.targetCase, plan.targetDoc);
    bool madeFolder = false, listedDoc = false;
    struct Step {
        fs::path from, to;
        bool copied;
    };
    std::vector<Step> done;
    auto steps = [&] {
        if (isDirectoryNotLink(store_.caseFolder(plan.targetCase)) && !existsAtAll(target)) {
            createFolder(target);
            madeFolder = true;
        }
        if (plan.listTargetDoc) {
            const std::vector<std::string> docs = store_.readList(store_.caseDocNoFile(plan.targetCase));
            if (std::find(docs.begin(), docs.end(), plan.targetDoc) == docs.end()) {
                store_.editCaseDocList('A', -1, "1", plan.targetDoc, plan.targetCase);
                listedDoc = true;
            }
        }
        for (const Page& p : plan.pages) {
            if (p.newName.empty()) continue;
            const fs::path pending = PageCommit::pendingPath(target, p.newName);
            const fs::path source = store_.docFolder(p.caseNo, p.docDir) / p.name;
            if (existsAtAll(target / p.newName) || existsAtAll(pending) || !isRegularNotLink(source)) continue;
            if (p.keep)
                copyFileReplacing(source, pending);
            else
                renameNoReplace(source, pending);
            done.push_back({source, pending, p.keep});
        }
        // A page whose file is nowhere (taken away meanwhile) is not listed.
        Lists written = lists;
        std::vector<std::string>& targetList = written[{plan.targetCase, plan.targetDoc}];
        for (const Page& p : plan.pages)
            if (!p.newName.empty() && !existsAtAll(target / p.newName) &&
                !existsAtAll(PageCommit::pendingPath(target, p.newName)))
                std::erase(targetList, p.newName);
        for (const auto& [key, list] : written) {
            const fs::path folder = folderOf(key);
            if (!isDirectoryNotLink(folder)) continue;  // its case went with the move
            if (list.empty())
                removeFile(folder / kContextFile);
            else
                store_.writeList(folder / kContextFile, list);
            store_.editEditedDocDir('A', key.first, key.second);
        }
        for (const Page& p : plan.pages) {
            if (p.newName.empty()) continue;
            const fs::path pending = PageCommit::pendingPath(target, p.newName);
            if (!existsAtAll(pending) || existsAtAll(target / p.newName)) continue;
            renameNoReplace(pending, target / p.newName);
            done.push_back({pending, target / p.newName, false});
        }
        if (!plan.removeCase.empty()) CaseRemoval(store_).remove(plan.removeCase);
    };
    auto undo = [&] {
        // A move finished after a crash is never undone: its journal stays for the next try.
        if (!original) throw std::runtime_error("the move is left to finish later");
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            try {
                if (it->copied)
                    removeFile(it->to);
                else
                    renameNoReplace(it->to, it->from);
            } catch (const std::exception&) {
            }
        }
        for (const auto& [key, list] : *original) {
            const fs::path folder = folderOf(key);
            if (!isDirectoryNotLink(folder)) continue;
            if (list.empty())
                removeFile(folder / kContextFile);
            else
                store_.writeList(folder / kContextFile, list);
        }
        if (listedDoc) store_.editCaseDocList('D', -1, "", plan.targetDoc, plan.targetCase);
        if (madeFolder) {
            std::error_code ec;
            fs::remove(target, ec);
        }
    };
    journalOf(store_).carry(steps, undo);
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
            const fs::path pending = PageCommit::pendingPath(target, p.newName);
            if (existsAtAll(pending))
                PageCommit::freeName(store_, target, plan.targetCase, pending.filename().string());
        }
    }
    writeJournal(plan, lists);
    carryOut(plan, lists, &original);
    store_.contextList() = lists[targetKey];
}

bool PageMove::finishPending() const {
    Plan plan;
    Lists lists;
    if (!readJournal(plan, lists)) return false;
    carryOut(plan, lists, nullptr);
    return true;
}

}  // namespace dokarscan::control
