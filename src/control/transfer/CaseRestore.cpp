#include "control/transfer/CaseRestore.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/DocFolderRenaming.h"
#include "control/store/DocOperations.h"
#include "control/store/FileDigest.h"
#include "control/store/FormLookup.h"
#include "control/store/PageCommit.h"
#include "control/store/PageRenaming.h"
#include "control/store/PendingPageNames.h"
#include "control/store/RenameJournal.h"
#include "control/store/ServerFileNames.h"
#include "control/store/StoreFiles.h"
#include "support/IniFile.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

bool isUnclassified(const std::string& folder) { return folder == "Attach" || folder == "S_Attach"; }

// A document folder of the case: it must lie in the case folder itself.
void makeDocFolder(const fs::path& folder, const fs::path& caseFolder) {
    fs::create_directory(folder);  // throws when it cannot be made
    support::requireInsideRoot(folder, caseFolder);
}

}  // namespace

void NormalizeDownloadListNames(const fs::path& downloadDir) {
    for (const char* name : {kContextFile, kDocDirFile, kCaseDocNoFile, kCopiesFile, kCustomDocIniFile, kUseCaseIniFile,
                             kAttContextFile, kFormCodeNameFile}) {
        const fs::path found = findServerFile(downloadDir, name);
        if (!found.empty() && found.filename() != name) renameNoReplace(found, downloadDir / name);
    }
}

namespace {

// A name that would land on a file of the case folder, ignoring case as the
// server's file system does.
bool isCaseFolderFileName(const std::string& name) {
    for (const char* file : kCaseFolderFiles)
        if (support::EqualsIgnoreAsciiCase(name, file)) return true;
    for (const char* journal : {DocFolderRenaming::kJournalFile, PageRenaming::kJournalFile})
        if (support::EqualsIgnoreAsciiCase(name, journal) ||
            support::EqualsIgnoreAsciiCase(name, RenameJournal::undoFileOf(journal).string()))
            return true;
    return false;
}

}  // namespace

void CheckDownloadLists(const fs::path& downloadDir, const CaseStore& store) {
    auto lines = [&](const char* name) { return store.readList(downloadDir / name); };
    // Blank lines of the page and attachment lists are skipped by the restore.
    const std::vector<std::string> pages = lines(kContextFile);
    requirePlainLines(pages, kContextFile, true);
    // A page named twice would be copied twice; a hostile list names one page thousands of times.
    std::unordered_map<std::string, size_t> firstLine;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].empty()) continue;
        auto [at, fresh] = firstLine.emplace(support::AsciiLower(pages[i]), i);
        if (!fresh)
            throw DownloadRefused("The downloaded \"" + std::string(kContextFile) + "\" is refused: line " +
                                  std::to_string(i + 1) + " names the page of line " + std::to_string(at->second + 1) +
                                  " again.");
    }
    for (const std::string& line : lines(kCopiesFile)) {
        try {
            parseCopies(line, downloadDir / kCopiesFile);
        } catch (const std::invalid_argument& e) {
            throw DownloadRefused(std::string("The downloaded \"") + kCopiesFile + "\" is refused: " + e.what());
        }
    }
    // An empty document folder stands for a page without a form. A work
    // folder of the case is no document (the unclassified folders are).
    for (const char* list : {kDocDirFile, kCaseDocNoFile}) {
        const std::vector<std::string> folders = lines(list);
        requirePlainLines(folders, list, true);
        for (size_t i = 0; i < folders.size(); ++i) {
            if (isCaseWorkFolder(baseDocDir(folders[i])))
                throw DownloadRefused("The downloaded \"" + std::string(list) + "\" is refused: line " +
                                      std::to_string(i + 1) + " (\"" + folders[i] +
                                      "\") names a work folder of the case, not a document.");
            if (isCaseFolderFileName(folders[i]))
                throw DownloadRefused("The downloaded \"" + std::string(list) + "\" is refused: line " +
                                      std::to_string(i + 1) + " (\"" + folders[i] +
                                      "\") names a file of the case folder, not a document.");
        }
    }
    const std::vector<std::string> attachments = lines(kAttContextFile);
    requirePlainLines(attachments, kAttContextFile, true);
    for (size_t i = 0; i < attachments.size(); ++i)
        if (isCaseFolderFileName(attachments[i]))
            throw DownloadRefused("The downloaded \"" + std::string(kAttContextFile) + "\" is refused: line " +
                                  std::to_string(i + 1) + " (\"" + attachments[i] +
                                  "\") names a file of the case folder, not an attachment.");

    const fs::path useCase = downloadDir / kUseCaseIniFile;
    if (!existsAtAll(useCase)) return;
    support::IniFile ini(useCase, store.settings().codepage);
    const std::vector<std::string> sections = ini.readSections();
    requirePlainLines(sections, std::string(kUseCaseIniFile) + " (sections)");
    for (const auto& section : sections) {
        std::vector<std::string> cases = {ini.readString(section, "FROM_CASEID", ""),
                                          ini.readString(section, "TO_CASEID", "")};
        requirePlainLines(cases, kUseCaseIniFile, true);
    }
}

void RequireDocumentsListedOnce(const fs::path& downloadDir, const CaseStore& store) {
    // One document listed twice would get the pages of both lines.
    std::unordered_map<std::string, size_t> firstDoc;
    const std::vector<std::string> docs = store.readList(downloadDir / kCaseDocNoFile);
    for (size_t i = 0; i < docs.size(); ++i) {
        if (docs[i].empty()) continue;
        auto [at, fresh] = firstDoc.emplace(support::AsciiLower(docs[i]), i);
        if (!fresh)
            throw DownloadRefused("The downloaded \"" + std::string(kCaseDocNoFile) + "\" is refused: line " +
                                  std::to_string(i + 1) + " names the document of line " +
                                  std::to_string(at->second + 1) + " again.");
    }
}

CaseRestore::CaseRestore(CaseStore& store, const FormLookup& lookup, DocOperations& docs,
                         std::vector<std::string>& existImgList, LogFn log)
    : store_(store), lookup_(lookup), docs_(docs), existImgList_(existImgList), log_(std::move(log)) {}

void CaseRestore::log(const std::string& text) const {
    if (log_) log_(text);
}

void CaseRestore::RestoreCaseFromDownload(const fs::path& downloadDir, const fs::path& caseFolder) {
    const fs::path& D = downloadDir;
    const fs::path& C = caseFolder;
    NormalizeDownloadListNames(D);
    CheckDownloadLists(D, store_);

    // Document lists rebuilt from the pages when the download lacks them.
    if (!existsAtAll(D / kCaseDocNoFile) || !existsAtAll(D / kDocDirFile)) {
        docs_.rebuildCaseDocFiles(D);
        CheckDownloadLists(D, store_);
    }
    // Pages without a folder line go to the document of their form.
    const std::vector<std::string> pages = store_.readList(D / kContextFile);
    std::vector<std::string> folders = store_.readList(D / kDocDirFile);
    for (size_t i = folders.size(); i < pages.size(); ++i)
        folders.push_back(lookup_.docNoOfForm(formCodeOfFile(pages[i])));

    std::vector<std::string> docs = store_.readList(D / kCaseDocNoFile);
    const fs::path docList = C / kCaseDocNoFile;
    const fs::path copiesList = C / kCopiesFile;
    std::vector<std::string> copies = store_.readList(existsAtAll(D / kCopiesFile) ? D / kCopiesFile : copiesList);

    // Folders that exist already are not listed again; the others are made
    // before any list names them. Of a document the server lists twice the
    // last line stays: the case comes up with it once, all its pages in it.
    std::set<std::string> made;
    for (size_t n = docs.size(); n-- > 0;) {
        const fs::path folder = C / docs[n];
        if (docs[n].empty() || isDirectoryNotLink(folder)) {
            if (made.count(docs[n]))
                log("Download: document " + docs[n] + " is listed again at line " + std::to_string(n + 1) + " of \"" +
                    kCaseDocNoFile + "\"; that line is dropped");
            docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(n));
            if (n < copies.size()) copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(n));
            continue;
        }
        makeDocFolder(folder, C);
        made.insert(docs[n]);
        if (!existsAtAll(folder / kContextFile)) store_.writeList(folder / kContextFile, {});
    }
    // The unclassified folders are no documents of the list.
    for (size_t n = docs.size(); n-- > 0;) {
        if (!isUnclassified(docs[n])) continue;
        docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(n));
        if (n < copies.size()) copies.erase(copies.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // The folders of the pages, listed before any page goes in: a folder the
    // document list does not name would hide its pages.
    std::vector<std::string> folderOf(pages.size());
    std::map<std::string, std::vector<std::string>> contexts;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].empty()) continue;  // a blank line names no page
        // A page without a form is an unclassified page.
        folderOf[i] = folders[i].empty() ? store_.settings().attachDir : folders[i];
        if (contexts.count(folderOf[i])) continue;
        const fs::path folder = C / folderOf[i];
        if (!isDirectoryNotLink(folder) && !isUnclassified(folderOf[i]) &&
            std::find(docs.begin(), docs.end(), folderOf[i]) == docs.end())
            docs.push_back(folderOf[i]);
        if (!isDirectoryNotLink(folder)) makeDocFolder(folder, C);
        contexts[folderOf[i]] = store_.readList(folder / kContextFile);
    }

    // The lists that travel with the case, once every folder they name is there;
    // each is written once, so the restore takes time linear in the pages.
    for (const char* name : {kCustomDocIniFile, kUseCaseIniFile, kDocDirFile})
        if (existsAtAll(D / name)) copyFileReplacing(D / name, C / name);
    while (copies.size() < docs.size()) copies.push_back("1");
    store_.writeList(copiesList, copies);
    if (docs != store_.readList(docList)) store_.writeList(docList, docs);

    // Each page is appended to its document, after the pages it has: written
    // under its pending name, listed, then named (PageCommit).
    std::map<std::string, std::vector<std::string>> added;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].empty()) continue;
        const fs::path source = findServerFile(D, pages[i]);
        if (source.empty()) {
            log("Download: page " + pages[i] + " is listed but missing; left out");
            continue;
        }
        std::vector<std::string>& context = contexts[folderOf[i]];
        const std::string newName =
            support::ZeroPad(static_cast<long long>(context.size()) + 1, 3) + fileSuffixOf(pages[i]);
        copyFileReplacing(source, pendingPagePath(C / folderOf[i], newName));
        context.push_back(newName);
        added[folderOf[i]].push_back(newName);
    }
    for (const auto& [folderName, context] : contexts)
        PageCommit(store_).commitAll(C / folderName, context, added[folderName]);

    // Attachments keep their names.
    if (existsAtAll(D / kAttContextFile)) {
        std::vector<std::string> attachments = store_.readList(D / kAttContextFile);
        std::erase(attachments, std::string());
        for (const auto& name : attachments) {
            const fs::path source = findServerFile(D, name);
            if (!source.empty()) copyFileReplacing(source, C / name);
        }
        store_.writeList(C / kAttContextFile, attachments);
    }
    if (store_.settings().mode == ScanMode::Escan) BuildExistImgList(C);
}

void CaseRestore::BuildExistImgList(const fs::path& caseFolder) {
    existImgList_.clear();
    const fs::path downloadDir = caseFolder / kDownloadFolder;
    const fs::path list = findServerFile(downloadDir, kContextFile);
    if (list.empty()) {
        log("ExistImgList.text");
        return;
    }
    const std::vector<std::string> pages = store_.readList(list);
    requirePlainLines(pages, kContextFile, true);
    for (const auto& page : pages) {
        if (page.empty()) continue;
        const fs::path file = findServerFile(downloadDir, page);
        if (file.empty()) continue;
        const std::string digest = GetFileMD5(file);
        log((downloadDir / page).string() + ",MD5=" + digest);
        existImgList_.push_back(digest);
    }
    std::string joined;
    for (size_t i = 0; i < existImgList_.size(); ++i) joined += (i ? "," : "") + existImgList_[i];
    log("ExistImgList.text" + joined);
}

}  // namespace dokarscan::control
