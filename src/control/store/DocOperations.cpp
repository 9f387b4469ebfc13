/*
 * Carries out the document and page edits of a case on top of the case store: deleting, moving,
 * reordering and renumbering pages, creating document folders from the page's document lists,
 * writing copies and replacing a form identifier. Page files are renamed through PageRenaming,
 * document folders through DocFolderRenaming, and pages moved between folders through PageMove,
 * while list edits go through the store's editors. Names taken from lists or properties are
 * checked as plain path components before they reach a path. Several operations leave the store's
 * context list holding the folder's list as it ends up, for the caller to read.
 */
#include "control/store/DocOperations.h"

#include <algorithm>
#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocFolderRenaming.h"
#include "control/store/FormLookup.h"
#include "control/store/ListFile.h"
#include "control/store/PageMove.h"
#include "control/store/PageRenaming.h"
#include "control/store/StoreFiles.h"
#include "support/FolderHelpers.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::requirePlainComponent;

namespace {

int countEqual(const std::vector<std::string>& items, const std::string& value) {
    return static_cast<int>(std::count(items.begin(), items.end(), value));
}

}  // namespace

DocOperations::DocOperations(CaseStore& store, const FormLookup& lookup, const CustomDocs& customDocs)
    : store_(store), lookup_(lookup), customDocs_(customDocs) {}

// Checks that the folder lies inside the case root before any of its files is touched; the folder
// itself is passed back unchanged.
fs::path DocOperations::checkedFolder(const fs::path& folder) const {
    support::requireInsideRoot(folder, store_.settings().caseRoot);
    return folder;
}

// An empty document number means the unclassified folder. Otherwise tries docNo(1), docNo(2) and
// so on under parent and returns the first name with nothing at that path: with "A(1)" present and
// "A(2)" absent it returns "A(2)".
std::string DocOperations::makeUniqueDirName(const fs::path& parent, const std::string& docNo) const {
    if (docNo.empty()) return store_.settings().attachDir;
    requirePlainComponent(docNo, "文件編號");
    for (long long n = 1;; ++n) {
        std::string name = docNo + "(" + std::to_string(n) + ")";
        if (!existsAtAll(parent / name)) return name;
    }
}

// Number of lines in the document's page list; 0 when the list file is missing, as the store reads
// a missing file as an empty list.
int DocOperations::getDocPageCount(const std::string& caseNo, const std::string& docDir) const {
    return static_cast<int>(store_.readList(store_.contextFile(caseNo, docDir)).size());
}

// Finds the document list line that names this folder by comparing normalised paths. The result is
// empty when no line does, and the store's editors take an empty docDir as the unclassified
// folder.
std::string DocOperations::getDocDirByPath(const fs::path& folder, const std::string& caseNo) const {
    fs::path target = normalFolder(folder);
    fs::path caseFolder = store_.caseFolder(caseNo);
    for (const auto& line : store_.readList(store_.caseDocNoFile(caseNo)))
        if (normalFolder(caseFolder / line) == target) return line;
    return {};
}

// Searches the document list from its end, so the last line beginning with docNo wins: with "A(1)"
// and "A(2)" listed, docNo "A" gives "A(2)". An empty docNo matches nothing.
std::string DocOperations::findDocDir(const std::string& caseNo, const std::string& docNo) const {
    if (docNo.empty()) return {};
    std::vector<std::string> docs = store_.readList(store_.caseDocNoFile(caseNo));
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (startsWith(*it, docNo)) return *it;
    return {};
}

// Returns the last folder of the document. It returns empty when any of that folder's listed pages
// is already a server image, so the caller starts a new folder.
std::string DocOperations::findDocDirWithRoom(const std::string& caseNo, const std::string& docNo) const {
    std::string docDir = findDocDir(caseNo, docNo);
    if (docDir.empty()) return {};
    fs::path folder = store_.docFolder(caseNo, docDir);
    for (const auto& page : store_.readList(folder / kContextFile))
        if (lookup_.isExistingServerImage(folder / page)) return {};
    return docDir;
}

// Gives every listed page, by its 1-based position, a three-digit zero-padded number followed by
// what fileSuffixOf keeps of its old name. For example, the third line becomes "003" plus its
// suffix.
void DocOperations::renumberPages(const fs::path& folder) {
    checkedFolder(folder);
    fs::path context = folder / kContextFile;
    PageRenaming renaming(store_);
    // A pending renaming of the folder is finished before the list is read, so the names read are
    // the current ones.
    renaming.finishPending(folder);
    if (!existsAtAll(context)) return;
    std::vector<std::string> names = store_.readList(context);
    std::vector<std::string> newNames;
    for (size_t i = 0; i < names.size(); ++i)
        newNames.push_back(support::ZeroPad(static_cast<long long>(i) + 1, 3) + fileSuffixOf(names[i]));
    renaming.run(folder, names, newNames, newNames);
    // Reread so that the store's mirror holds the list as the renaming wrote it.
    store_.contextList() = store_.readList(context);
}

void DocOperations::deletePageFile(const fs::path& folder, const std::string& pageFile, const std::string& caseNo) {
    requirePlainComponent(pageFile, "頁面檔名");
    checkedFolder(folder);
    // A folder missing from the document list gives an empty docDir, so the edit goes to the
    // unclassified folder's list.
    std::string docDir = getDocDirByPath(folder, caseNo);
    // Off the list first: a crash in between leaves an unlisted file, which the mending moves aside.
    store_.editDocContext('D', -1, pageFile, docDir, caseNo);
    removeFile(folder / pageFile);
}

// Walks the page list from its end towards its start, deleting the pages of the form, then
// renumbers what is left.
void DocOperations::deleteFormPages(const std::string& caseNo, const std::string& docDir, const std::string& formCode) {
    const auto& s = store_.settings();
    fs::path folder = store_.docFolder(caseNo, docDir);
    std::vector<std::string> pages = store_.readList(folder / kContextFile);
    // A supplementary scan keeps what the server already has and every page of the form before it.
    bool keepServerPages = s.mode == ScanMode::Escan && s.modeName != support::GetMsg("異動件");
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) {
        if (formCodeOfFile(*it) != formCode) continue;
        // Stopping at the last server page of the form keeps that page and every earlier page of
        // the form; only the pages after it are deleted.
        if (keepServerPages && lookup_.isExistingServerImage(folder / *it)) break;
        requirePlainComponent(*it, "頁面檔名");
        // Each page leaves its list before its file is removed, as in deletePageFile.
        store_.editDocContext('D', -1, *it, docDir, caseNo);
        removeFile(folder / *it);
    }
    renumberPages(folder);
}

// Returns true when any listed page belongs to the document, or any page at all for the
// unclassified folder, whether or not that page was removed. A document left with no pages is
// taken off the case's document list and its folder deleted.
bool DocOperations::deleteDocPagesNotOnServer(const std::string& caseNo, const std::string& docDir) {
    fs::path folder = store_.docFolder(caseNo, docDir);
    fs::path context = folder / kContextFile;
    // Works on the store's mirror list, so the caller finds the remaining pages there.
    std::vector<std::string>& list = store_.contextList();
    list = store_.readList(context);
    const bool every = docDir == store_.settings().attachDir;
    bool result = false;
    // Decided from the list, and the list is written before any file goes.
    std::vector<std::string> doomed;
    // Walking backwards means that erasing index i leaves the indexes still to visit unchanged.
    for (size_t i = list.size(); i-- > 0;) {
        if (!every && lookup_.docNoOfForm(formCodeOfFile(list[i])) != docDir) continue;
        result = true;
        if (lookup_.isExistingServerImage(folder / list[i])) continue;
        requirePlainComponent(list[i], "頁面檔名");
        doomed.push_back(list[i]);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Nothing is written when no page was removed or when the folder is gone.
    if (!doomed.empty() && existsAtAll(folder)) store_.writeList(context, list);
    for (const std::string& page : doomed) removeFile(folder / page);
    list = store_.readList(context);
    if (list.empty()) {
        store_.editCaseDocList('D', -1, "", docDir, caseNo);
        support::DeleteDirectory(folder.string());
    }
    return result;
}

// Moves the pages of oldFormCode from sourceDir to the folder of the document that newFormId
// belongs to, renaming them to the new form.
void DocOperations::moveFormPages(const std::string& caseNo, const std::string& sourceDir, const std::string& newFormId,
                                  const std::string& oldFormCode) {
    requirePlainComponent(newFormId, "表單代碼");
    requireSingleLine(newFormId, "form identifier");
    const std::string& attachDir = store_.settings().attachDir;
    fs::path caseFolder = store_.caseFolder(caseNo);
    std::string d = lookup_.docNoOfForm(newFormId);
    std::string target = findDocDir(caseNo, d);
    // A divided document gets a new numbered folder in three cases: it has none yet, the new form
    // is part "01" and the last folder already has pages, or that folder's first page is a server
    // image. Otherwise the pages join its last folder.
    if (!d.empty() && lookup_.isDocDivided(d)) {
        if (target.empty() || (formPartOfCode(newFormId) == "01" && getDocPageCount(caseNo, target) > 0)) {
            target = makeUniqueDirName(caseFolder, d);
        } else {
            fs::path folder = store_.docFolder(caseNo, target);
            std::vector<std::string> pages = store_.readList(folder / kContextFile);
            if (!pages.empty() && lookup_.isExistingServerImage(folder / pages.front()))
                target = makeUniqueDirName(caseFolder, d);
        }
    } else {
        // A form that maps to no document goes to the unclassified folder.
        target = d.empty() ? attachDir : d;
    }
    fs::path sourceFolder = store_.docFolder(caseNo, sourceDir);
    fs::path targetFolder = store_.docFolder(caseNo, target);
    // Pages given their own form in their own folder: nothing moves (the copies
    // would carry the old code and be deleted with the originals).
    if (newFormId == oldFormCode && normalFolder(sourceFolder) == normalFolder(targetFolder)) return;

    PageMove::Plan plan;
    plan.targetCase = caseNo;
    plan.targetDoc = targetFolder.filename().string();
    // A target folder that does not exist yet needs its own document list line, unless it is the
    // unclassified folder.
    plan.listTargetDoc = plan.targetDoc != attachDir && !existsAtAll(targetFolder);
    const std::vector<std::string> sourcePages = store_.readList(sourceFolder / kContextFile);
    // A supplementary scan keeps in the source what the server already has and
    // every page of the form before it (as deleteFormPages does): those are copied.
    const auto& s = store_.settings();
    std::size_t kept = 0;
    if (s.mode == ScanMode::Escan && s.modeName != support::GetMsg("異動件")) {
        // kept ends one past the last page of the form that is on the server. For example, such a
        // page at index 2 gives 3, so indexes 0 to 2 are marked to keep and later pages are moved.
        for (std::size_t i = sourcePages.size(); i-- > 0 && kept == 0;)
            if (formCodeOfFile(sourcePages[i]) == oldFormCode &&
                lookup_.isExistingServerImage(sourceFolder / sourcePages[i]))
                kept = i + 1;
    }
    // Moved pages are numbered on after the target's existing pages: with 4 pages there, the first
    // moved page gets number 5.
    long long count = static_cast<long long>(getDocPageCount(caseNo, plan.targetDoc));
    for (std::size_t i = 0; i < sourcePages.size(); ++i) {
        const std::string& page = sourcePages[i];
        if (formCodeOfFile(page) != oldFormCode) continue;
        requirePlainComponent(page, "頁面檔名");
        PageMove::Page p{caseNo, sourceFolder.filename().string(), page, {}, i < kept};
        // A listed page without its file only leaves its list.
        if (existsAtAll(sourceFolder / page))
            p.newName = makePageFileName(++count, newFormId, fs::path(page).extension().string());
        else if (p.keep)
            continue;
        plan.pages.push_back(p);
    }
    PageMove(store_).run(plan);
    // The source is renumbered to close the gaps left by the moved pages.
    renumberPages(sourceFolder);
    // The mirror ends up holding the target's list.
    store_.contextList() = store_.readList(targetFolder / kContextFile);
}

// from and to are 1-based positions. An out-of-range one throws ListIndexError with its 0-based
// index before any file changes.
void DocOperations::movePage(const fs::path& folder, int from, int to) {
    checkedFolder(folder);
    fs::path context = folder / kContextFile;
    if (!existsAtAll(context)) throw missingFileError(context);
    std::vector<std::string> names = store_.readList(context);
    const int n = static_cast<int>(names.size());
    if (from < 1 || from > n) throw ListIndexError(from - 1);
    if (to < 1 || to > n) throw ListIndexError(to - 1);

    // Takes the page out at from, inserts it at to, then renames every page by position. With
    // pages a, b, c, moving 1 to 3 gives b, c, a, named 001, 002 and 003 with their suffixes.
    std::vector<std::string> order = names;
    std::string moved = order[static_cast<size_t>(from - 1)];
    order.erase(order.begin() + (from - 1));
    order.insert(order.begin() + (to - 1), moved);
    std::vector<std::string> newNames;
    for (size_t i = 0; i < order.size(); ++i)
        newNames.push_back(support::ZeroPad(static_cast<long long>(i) + 1, 3) + fileSuffixOf(order[i]));
    PageRenaming(store_).run(folder, order, newNames, newNames);
    store_.contextList() = store_.readList(context);
}

// Creates a folder and document list line for each document number in c_docnolist and each name in
// c_docnamelist that the case lacks, and sets their copies. Every item is checked before any
// folder is made.
void DocOperations::createDocDirsFromList(const std::string& caseNo) {
    const auto& s = store_.settings();
    std::vector<std::string> docNos = support::SplitToNewList("\t", s.docNoList);
    std::vector<std::string> docNames = support::SplitToNewList("\t", s.docNameList);
    for (const auto& d : docNos) {
        if (d.empty()) continue;
        requirePlainComponent(d, "文件編號");
        requireSingleLine(d, "document number");
    }
    for (const auto& name : docNames) requireSingleLine(name, "document name");
    fs::path caseFolder = store_.caseFolder(caseNo);

    // An old HLN case has just had this document moved to its new number.
    std::string replacedDoc;
    // For an old HLN case, the document of this one form identifier gets no folder.
    if (s.isOldCase == "Y" && s.workNo == "HLN") replacedDoc = lookup_.docNoOfForm("10000001011112A");
    for (size_t i = 0; i < docNos.size(); ++i) {
        const std::string& d = docNos[i];
        if (d.empty() || d == replacedDoc) continue;
        bool divided = lookup_.isDocDivided(d);
        std::string folder = d;
        if (divided) {
            // j counts how often d occurs up to and including item i, which tells which copy of a
            // divided document this item stands for.
            int j =
                static_cast<int>(std::count(docNos.begin(), docNos.begin() + static_cast<std::ptrdiff_t>(i) + 1, d));
            // The copy already exists in three cases: the folders of d hold at least j copies, the
            // folder d(j) exists, or, for the first copy, the plain folder d exists.
            if (store_.sumDocCopies(caseNo, d) >= j || existsAtAll(caseFolder / (d + "(" + std::to_string(j) + ")")) ||
                (j == 1 && existsAtAll(caseFolder / d)))
                continue;
            folder = makeUniqueDirName(caseFolder, d);
        }
        if (!existsAtAll(caseFolder / folder)) {
            createFolder(caseFolder / folder);
            store_.editCaseDocList('A', -1, "1", folder, caseNo);
        }
        // A document that is not divided keeps one folder, whose copies equal the number of times
        // d occurs in c_docnolist.
        if (!divided) store_.setDocCopies(caseNo, d, customDocs_.countInDocNos(d));
    }
    for (const auto& name : docNames) {
        if (name.empty()) continue;
        // k counts how often the name occurs in c_docnamelist. An existing custom document only
        // has its copies set to k.
        int k = customDocs_.countInDocNames(name);
        std::string section = customDocs_.findByName(caseFolder, name);
        if (!section.empty()) {
            store_.setDocCopies(caseNo, section, k);
            continue;
        }
        // A new custom section also serves as the folder name and the document list line, which is
        // listed with k copies.
        section = customDocs_.add(caseFolder, name);
        if (!existsAtAll(caseFolder / section)) {
            createFolder(caseFolder / section);
            store_.editCaseDocList('A', -1, std::to_string(k), section, caseNo);
        }
    }
}

// Rewrites the copies list line for line against the document list. Each line starts at 0 and
// takes the count of its base document number in c_docnolist; a custom document's line takes the
// count of its name in c_docnamelist.
void DocOperations::writeDocCopies(const std::string& caseNo) {
    const auto& s = store_.settings();
    fs::path docsFile = store_.caseDocNoFile(caseNo);
    // Without a document list there is nothing to align the copies with, so this throws.
    if (!existsAtAll(docsFile)) throw missingFileError(docsFile);
    std::vector<std::string> docs = store_.readList(docsFile);
    std::vector<std::string> copies(docs.size(), "0");
    if (!s.docNoList.empty()) {
        std::vector<std::string> items = support::SplitToNewList("\t", s.docNoList);
        for (size_t i = 0; i < docs.size(); ++i)
            if (int k = countEqual(items, baseDocDir(docs[i])); k > 0) copies[i] = std::to_string(k);
        store_.writeList(store_.copiesFile(caseNo), copies);
    }
    if (!s.docNameList.empty()) {
        std::vector<std::string> names = support::SplitToNewList("\t", s.docNameList);
        fs::path caseFolder = store_.caseFolder(caseNo);
        for (size_t i = 0; i < docs.size(); ++i) {
            std::string name = customDocs_.name(caseFolder, docs[i]);
            if (name.empty()) continue;
            if (int k = countEqual(names, name); k > 0) copies[i] = std::to_string(k);
        }
    }
    store_.writeList(store_.copiesFile(caseNo), copies);
}

// In every listed document folder, renames the pages whose form code is oldFormId by replacing
// oldFormId in their names with newFormId. Each folder whose base is the old form's document is
// then renamed to the new form's document through DocFolderRenaming, which also changes its list
// line.
void DocOperations::replaceFormIdInCase(const std::string& caseNo, const std::string& oldFormId,
                                        const std::string& newFormId) {
    if (oldFormId.empty() || newFormId.empty())
        throw std::invalid_argument("replacing a form identifier needs both identifiers");
    requirePlainComponent(newFormId, "表單代碼");
    std::string oldDoc = lookup_.docNoOfForm(oldFormId);
    std::string newDoc = lookup_.docNoOfForm(newFormId);
    fs::path docsFile = store_.caseDocNoFile(caseNo);
    if (!existsAtAll(docsFile)) throw missingFileError(docsFile);
    std::vector<std::string> docs = store_.readList(docsFile);

    for (auto& docDir : docs) {
        fs::path folder = store_.docFolder(caseNo, docDir);
        fs::path context = folder / kContextFile;
        std::vector<std::string> pages = store_.readList(context);
        std::vector<std::string> oldNames, newNames;
        for (auto& page : pages) {
            if (formCodeOfFile(page) != oldFormId) continue;
            std::string newName = support::ReplaceAll(page, oldFormId, newFormId);
            requirePlainComponent(newName, "頁面檔名");
            oldNames.push_back(page);
            newNames.push_back(newName);
            page = newName;
        }
        // The renaming is given the old names, their new names and the whole page list with the
        // new names in place.
        if (!oldNames.empty()) PageRenaming(store_).run(folder, oldNames, newNames, pages);
        // Folders of other documents keep their names, and so does every folder when the old form
        // maps to no document.
        if (oldDoc.empty() || baseDocDir(docDir) != oldDoc) continue;
        std::string newDir = support::ReplaceAll(docDir, oldDoc, newDoc);
        requirePlainComponent(newDir, "文件資料夾");
        DocFolderRenaming(store_).run(caseNo, docDir, newDir);
        docDir = newDir;
    }
}

// Rebuilds three lists from a folder's page list: each page's document number, the distinct
// document numbers in first-seen order, and a "1" of copies for each of those. Pages of forms in
// documents A, A, B give A, A, B; then A, B; then 1, 1. Nothing happens when the folder has no
// page list.
void DocOperations::rebuildCaseDocFiles(const fs::path& folder) {
    fs::path context = folder / kContextFile;
    if (!existsAtAll(context)) return;
    std::vector<std::string> docDirs, caseDocs, copies;
    for (const auto& page : store_.readList(context)) {
        std::string d = lookup_.docNoOfForm(formCodeOfFile(page));
        docDirs.push_back(d);
        if (std::find(caseDocs.begin(), caseDocs.end(), d) == caseDocs.end()) {
            caseDocs.push_back(d);
            copies.push_back("1");
        }
    }
    store_.writeList(folder / kDocDirFile, docDirs);
    store_.writeList(folder / kCopiesFile, copies);
    store_.writeList(folder / kCaseDocNoFile, caseDocs);
}

}  // namespace dokarscan::control
