/*
 * The local case store: it makes paths under the case root, reads and writes list files in the
 * settings' codepage, and edits the case list, a case's document and copies lists, context lists,
 * the attachment list and the edited-document list. A store built from a ControlState refreshes
 * its settings from that state at every settings() call. A ReadOnce keeps a memo of list reads and
 * existence checks for its lifetime. Every write and every edit clears that memo, so an edit
 * always works on the files as they are. Values that become list lines are checked before use.
 */
#include "control/store/CaseStore.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "control/properties/ControlState.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::requirePlainComponent;

namespace {

// Only these ops put the given value into a list, so only they need it checked.
bool changesContent(char op) { return op == 'A' || op == 'E' || op == 'I'; }

// A value about to become a list line that names a file or folder.
void requireEntryName(const std::string& value, std::string_view what) {
    // The value becomes both a path component and one list line. A line break would split it into
    // two lines.
    requirePlainComponent(value, what);
    requireSingleLine(value, what);
}

}  // namespace

int parseCopies(const std::string& text, const fs::path& file) {
    int value = 0;
    // Only ASCII digits get to from_chars, which rules out signs, spaces and empty text. For
    // example, "3" gives 3, while "-1", " 2" and "" throw.
    bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Out of range values would overflow the sums the upload sends.
        if (ec == std::errc() && ptr == text.data() + text.size() && value <= kMaxDocCopies) return value;
    }
    // The message names the file only when one was given.
    throw std::invalid_argument("'" + text + "' is not a valid number of copies (0 to " +
                                std::to_string(kMaxDocCopies) + ")" +
                                (file.empty() ? std::string() : " in \"" + file.string() + "\""));
}

// "Y" gives "Attach"; any other value, the empty one included, gives "S_Attach".
std::string CaseStoreSettings::attachDirFor(const std::string& isInWh) { return isInWh == "Y" ? "Attach" : "S_Attach"; }

std::string attachDirOf(const ControlState& state) {
    // An attachDir set on the state overrides the rule from isInWh.
    return state.attachDir.empty() ? CaseStoreSettings::attachDirFor(state.props.isInWh) : state.attachDir;
}

namespace {

// Copies what changed only: a store asks for its settings at every path it
// makes, and most times nothing has changed since the last time.
void keepCurrent(std::string& held, const std::string& now) {
    if (held != now) held = now;
}

void keepCurrent(CaseStoreSettings& s, const ControlState& state) {
    const ControlProperties& p = state.props;
    if (s.caseRoot.native() != state.caseRoot.native()) s.caseRoot = state.caseRoot;
    // This follows the same rule as attachDirOf, so paths and attachDirOf agree.
    if (state.attachDir.empty())
        keepCurrent(s.attachDir, CaseStoreSettings::attachDirFor(p.isInWh));
    else
        keepCurrent(s.attachDir, state.attachDir);
    keepCurrent(s.caseId, p.caseId);
    if (s.mode.text() != p.mode.text()) s.mode = p.mode;
    keepCurrent(s.modeName, p.modeName);
    keepCurrent(s.workNo, p.workNo);
    keepCurrent(s.isInWh, p.isInWh);
    keepCurrent(s.whCategory, p.whCategory);
    keepCurrent(s.isOldCase, p.isOldCase);
    keepCurrent(s.docNoList, p.cDocNoList);
    keepCurrent(s.docNameList, p.cDocNameList);
    keepCurrent(s.loanDocValue, p.loanDocValue);
}

}  // namespace

CaseStoreSettings caseStoreSettingsOf(const ControlState& state) {
    CaseStoreSettings s;
    keepCurrent(s, state);
    return s;
}

CaseStore::CaseStore(CaseStoreSettings settings) : settings_(std::move(settings)) {}

// Only a pointer to the state is held, so the state must outlive the store.
CaseStore::CaseStore(const ControlState& state) : state_(&state), settings_(caseStoreSettingsOf(state)) {}

const CaseStoreSettings& CaseStore::settings() const {
    // Even the const accessor refreshes from the state, so a changed property takes effect at the
    // next path made.
    if (state_) keepCurrent(settings_, *state_);
    return settings_;
}

CaseStoreSettings& CaseStore::settings() {
    if (state_) keepCurrent(settings_, *state_);
    return settings_;
}

fs::path CaseStore::caseListFile() const { return settings().caseRoot / kCaseListFile; }

fs::path CaseStore::caseFolder(const std::string& caseNo) const {
    requirePlainComponent(caseNo, "案件編號");
    return settings().caseRoot / caseNo;
}

fs::path CaseStore::docFolder(const std::string& caseNo, const std::string& docDir) const {
    // An empty docDir means the attach folder. For example, ("C1", "") gives <root>/C1/Attach when
    // isInWh is "Y" and no attachDir is set.
    const std::string& folder = docDir.empty() ? settings().attachDir : docDir;
    requirePlainComponent(folder, "文件資料夾");
    return caseFolder(caseNo) / folder;
}

fs::path CaseStore::contextFile(const std::string& caseNo, const std::string& docDir) const {
    return docFolder(caseNo, docDir) / kContextFile;
}

fs::path CaseStore::caseDocNoFile(const std::string& caseNo) const { return caseFolder(caseNo) / kCaseDocNoFile; }

fs::path CaseStore::copiesFile(const std::string& caseNo) const { return caseFolder(caseNo) / kCopiesFile; }

std::vector<std::string> CaseStore::readList(const fs::path& file) const {
    if (!memo_) return readListFile(file, settings().codepage);
    // The memo is keyed by the native path text, so two spellings of one file are kept apart. Each
    // hit returns a copy.
    if (auto it = memo_->lists.find(file.native()); it != memo_->lists.end()) return it->second;
    std::vector<std::string> lines = readListFile(file, settings().codepage);
    memo_->lists.emplace(file.native(), lines);
    return lines;
}

void CaseStore::writeList(const fs::path& file, const std::vector<std::string>& lines) const {
    forgetReads();
    writeListFile(file, lines, settings().codepage);
}

bool CaseStore::fileExists(const fs::path& file) const {
    if (memo_)
        if (auto it = memo_->exists.find(file.native()); it != memo_->exists.end()) return it->second;
    std::error_code ec;
    const bool there = fs::exists(file, ec);
    // Absence is remembered too. A file made while the memo is alive stays absent unless a write
    // through this store clears the memo.
    if (memo_) memo_->exists.emplace(file.native(), there);
    return there;
}

void CaseStore::forgetReads() const {
    if (memo_) *memo_ = ReadMemo{};
}

// Only the outermost ReadOnce makes the memo and drops it. A nested one shares the outer memo.
CaseStore::ReadOnce::ReadOnce(const CaseStore& store) : store_(store), outermost_(!store.memo_) {
    if (outermost_) store_.memo_.emplace();
}

CaseStore::ReadOnce::~ReadOnce() {
    if (outermost_) store_.memo_.reset();
}

void CaseStore::storeEdited(const fs::path& file, const std::vector<std::string>& list, char op) const {
    forgetReads();
    // When a delete leaves the list empty, the file is removed. Any other op that leaves it empty
    // leaves the file as it was.
    if (list.empty()) {
        if (op == 'D') removeFile(file);
        return;
    }
    writeList(file, list);
}

void CaseStore::editCaseList(char op, int index, const std::string& caseNo) {
    forgetReads();  // an edit reads the file as it is now
    if (changesContent(op)) requireEntryName(caseNo, "案件編號");
    fs::path file = caseListFile();
    // caseList_ holds the list as last edited.
    caseList_ = readList(file);
    applyListEdit(caseList_, op, index, caseNo);
    storeEdited(file, caseList_, op);
}

void CaseStore::loadDocLists(const std::string& caseNo, std::vector<std::string>& docs,
                             std::vector<std::string>& copies) const {
    docs = readList(caseDocNoFile(caseNo));
    copies = readList(copiesFile(caseNo));
    // The copies list is resized to the document count, padded with "1" or cut. For example, 3
    // documents and the copies line "2" give "2", "1", "1".
    copies.resize(docs.size(), "1");
}

void CaseStore::editCaseDocList(char op, int index, const std::string& copies, const std::string& docDir,
                                const std::string& caseNo) {
    forgetReads();  // an edit reads the file as it is now
    if (changesContent(op)) {
        requireEntryName(docDir, "文件資料夾");
        requireSingleLine(copies, "份數");
    }
    std::vector<std::string> docs, copyLines;
    loadDocLists(caseNo, docs, copyLines);
    // A bad index throws before anything is changed or written.
    checkListEditIndex(docs, op, index);

    std::string removed;
    if (op == 'D') {
        int at = index;
        // A delete with index -1 finds the document by name. When there is no match, at stays -1
        // and nothing is removed.
        if (at == -1 && !docDir.empty()) {
            auto it = std::find(docs.begin(), docs.end(), docDir);
            if (it != docs.end()) at = static_cast<int>(it - docs.begin());
        }
        if (at >= 0) {
            removed = docs[static_cast<size_t>(at)];
            docs.erase(docs.begin() + at);
            copyLines.erase(copyLines.begin() + at);
        }
    } else {
        int at = applyListEdit(docs, op, index, docDir);
        // The copies list is kept parallel: it is appended, replaced or inserted at the position
        // applyListEdit used.
        if (op == 'A') copyLines.push_back(copies);
        if (op == 'E') copyLines[static_cast<size_t>(at)] = copies;
        if (op == 'I') copyLines.insert(copyLines.begin() + at, copies);
    }

    if (op == 'A') editEditedDocDir('A', caseNo, docDir);
    // A removed document is recorded in "EditedDocDir.dat" just as an added one is.
    if (!removed.empty()) editEditedDocDir('A', caseNo, removed);

    if (docs.empty()) {
        if (op == 'D') {
            // removeFile does not go through writeList, so the memo is cleared here by hand.
            forgetReads();
            removeFile(caseDocNoFile(caseNo));
            removeFile(copiesFile(caseNo));
        }
        return;
    }
    // The copies list goes first: a reader that finds the document list finds
    // copies for every line of it.
    writeList(copiesFile(caseNo), copyLines);
    writeList(caseDocNoFile(caseNo), docs);
}

void CaseStore::editDocContext(char op, int index, const std::string& pageFile, const std::string& docDir,
                               const std::string& caseNo) {
    forgetReads();  // an edit reads the file as it is now
    if (changesContent(op)) requireEntryName(pageFile, "頁面檔名");
    // The folder is resolved first, so the edited-document record names the attach folder, not an
    // empty name.
    const std::string folder = docDir.empty() ? settings().attachDir : docDir;
    fs::path file = contextFile(caseNo, folder);
    contextList_ = readList(file);
    checkListEditIndex(contextList_, op, index);
    editEditedDocDir('A', caseNo, folder);
    applyListEdit(contextList_, op, index, pageFile);
    storeEdited(file, contextList_, op);
}

void CaseStore::editAttContext(char op, int index, const std::string& encodedName, const std::string& caseNo) {
    forgetReads();  // an edit reads the file as it is now
    if (changesContent(op)) requireEntryName(encodedName, "附件名稱");
    fs::path file = caseFolder(caseNo) / kAttContextFile;
    attContextList_ = readList(file);
    applyListEdit(attContextList_, op, index, encodedName);
    storeEdited(file, attContextList_, op);
}

void CaseStore::editEditedDocDir(char op, const std::string& caseNo, const std::string& docDir) {
    forgetReads();  // an edit reads the file as it is now
    // Ops other than 'A' and 'D' change nothing.
    if (op != 'A' && op != 'D') return;
    requireEntryName(docDir, "文件資料夾");
    fs::path file = caseFolder(caseNo) / kEditedDocDirFile;
    std::vector<std::string> list = readList(file);
    auto it = std::find(list.begin(), list.end(), docDir);
    if (op == 'A') {
        // Adding a name already listed changes nothing, so the list holds no duplicates.
        if (it != list.end()) return;
        list.push_back(docDir);
        writeList(file, list);
        return;
    }
    if (it == list.end()) return;
    list.erase(it);
    // When the last name leaves, the file is removed rather than left empty.
    storeEdited(file, list, 'D');
}

void CaseStore::initCaseFiles(const std::string& caseNo) {
    requireEntryName(caseNo, "案件編號");
    // This writes an empty context list in the case folder and replaces any case list with one
    // naming only this case.
    writeList(caseFolder(caseNo) / kContextFile, {});
    writeList(caseListFile(), {caseNo});
}

// Returns false for an empty folder and for any exception the write throws.
bool CaseStore::saveCaseIndex(const fs::path& folder) {
    if (folder.empty()) return false;
    try {
        writeList(folder / kCaseIndexFile, {loanDocAnswer_});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int CaseStore::loadCaseIndex(const fs::path& folder, const std::function<void(int)>& selectItem) {
    // The selection is cleared first, so it stays clear when no answer is found.
    if (selectItem) selectItem(-1);
    // Each case starts without an answer, so one case's answer never passes to another.
    loanDocAnswer_.clear();
    if (!folder.empty()) {
        std::vector<std::string> lines = readList(folder / kCaseIndexFile);
        if (!lines.empty()) loanDocAnswer_ = lines.front();
    }
    // The settings' value is the fallback, and it is saved so the next load reads it from the
    // file.
    if (loanDocAnswer_.empty() && !settings().loanDocValue.empty()) {
        loanDocAnswer_ = settings().loanDocValue;
        saveCaseIndex(folder);
    }
    // "Y" gives 0 and "N" gives 1. Anything else gives -1, and then selectItem is not called
    // again.
    int item = loanDocAnswer_ == "Y" ? 0 : loanDocAnswer_ == "N" ? 1 : -1;
    if (selectItem && item >= 0) selectItem(item);
    return item;
}

bool CaseStore::newUnassignedCaseNo(std::string& name) const {
    const std::string prefix = support::GetMsg("未配號");
    // The message-lookup prefix is checked once with a sample number, so every candidate is a
    // plain component.
    requirePlainComponent(prefix + "0001", "未編號案件的編號");
    // This returns the first number from 1 to 9999 with no folder. For example, with folders 0001
    // and 0002 present it gives 0003. When all 9999 are taken it returns false.
    for (int n = 1; n <= 9999; ++n) {
        std::string candidate = prefix + support::ZeroPad(n, 4);
        std::error_code ec;
        if (!fs::exists(settings().caseRoot / candidate, ec)) {
            name = candidate;
            return true;
        }
    }
    return false;
}

int CaseStore::sumDocCopies(const std::string& caseNo, const std::string& docNo) const {
    fs::path docsFile = caseDocNoFile(caseNo);
    std::error_code ec;
    // A case without a document list sums to 0, but one with a document list and no copies file
    // throws.
    if (!fs::exists(docsFile, ec)) return 0;
    std::vector<std::string> docs = readList(docsFile);
    if (!fs::exists(copiesFile(caseNo), ec)) throw missingFileError(copiesFile(caseNo));
    std::vector<std::string> copies = readList(copiesFile(caseNo));
    int sum = 0;
    for (size_t i = 0; i < docs.size(); ++i)
        if (baseDocDir(docs[i]) == docNo) sum += i < copies.size() ? parseCopies(copies[i], copiesFile(caseNo)) : 1;
    return sum;
}

int CaseStore::getDocCopies(const std::string& caseNo, const std::string& docDir) const {
    std::error_code ec;
    // Returns 1 when either file is missing or the folder is not listed.
    if (!fs::exists(caseDocNoFile(caseNo), ec) || !fs::exists(copiesFile(caseNo), ec)) return 1;
    std::vector<std::string> docs = readList(caseDocNoFile(caseNo));
    auto it = std::find(docs.begin(), docs.end(), docDir);
    if (it == docs.end()) return 1;
    std::vector<std::string> copies = readList(copiesFile(caseNo));
    size_t i = static_cast<size_t>(it - docs.begin());
    return i < copies.size() ? parseCopies(copies[i], copiesFile(caseNo)) : 1;
}

void CaseStore::setDocCopies(const std::string& caseNo, const std::string& docDir, int copies) {
    forgetReads();  // an edit reads the file as it is now
    std::error_code ec;
    // An unlisted document or a missing document list is ignored, but a missing copies file
    // throws.
    if (!fs::exists(caseDocNoFile(caseNo), ec)) return;
    std::vector<std::string> docs = readList(caseDocNoFile(caseNo));
    auto it = std::find(docs.begin(), docs.end(), docDir);
    if (it == docs.end()) return;
    if (!fs::exists(copiesFile(caseNo), ec)) throw missingFileError(copiesFile(caseNo));
    std::vector<std::string> lines = readList(copiesFile(caseNo));
    // The list is padded to the document count so the index below exists.
    lines.resize(docs.size(), "1");
    lines[static_cast<size_t>(it - docs.begin())] = std::to_string(copies);
    writeList(copiesFile(caseNo), lines);
}

}  // namespace dokarscan::control
