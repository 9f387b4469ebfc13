/*
 * Copies chosen documents of a downloaded old case into the current case. run checks the old case
 * number, the chosen folders and the old case's lists before anything is copied. Each chosen
 * folder gets a target: a new custom document, a unique folder for a divided document, or else its
 * base number. A new target is first entered in the case's document and copies lists. The folder's
 * pages are copied under free pending names, both cases' use marks are written when a page was
 * added, and PageCommit then lists the new pages. A page that fails is recorded in the Result and
 * the rest go on; the checks before copying throw instead.
 */
#include "workspace/oldcase/OldCaseTakeOver.h"

#include <algorithm>
#include <stdexcept>

#include "control/oldcase/OldCaseDocCopies.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseParts.h"
#include "control/store/PageCommit.h"
#include "control/store/PendingPageNames.h"
#include "control/store/StoreFiles.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/oldcase/OldCaseDocuments.h"
#include "workspace/oldcase/OldCaseLoader.h"
#include "workspace/scan/FreePageName.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

namespace {

// The work and unclassified folders of a case, which no taken document may become.
bool isWorkFolder(const std::string& name) {
    // Compared ignoring ASCII case, so "attach" is refused as well.
    return control::isCaseWorkFolder(name) || support::EqualsIgnoreAsciiCase(name, "Attach") ||
           support::EqualsIgnoreAsciiCase(name, "S_Attach");
}

}  // namespace

OldCaseTakeOver::OldCaseTakeOver(control::CaseParts& parts, std::string oldCaseInfo)
    : parts_(parts), oldCaseInfo_(std::move(oldCaseInfo)) {}

int OldCaseTakeOver::oldCopies(const fs::path& oldDir, const std::string& oldCaseNo, const std::string& folder) const {
    const control::CaseStore& store = parts_.store;
    // Without the old case's copies file the count comes from OldCaseDocCopies, using the old-case
    // info and the custom documents.
    if (!control::isFile(oldDir / control::kCopiesFile))
        return control::OldCaseDocCopies::get(oldCaseInfo_, parts_.customDocs, oldDir, oldCaseNo, folder);
    const std::vector<std::string> docs = store.readList(oldDir / control::kCaseDocNoFile);
    const std::vector<std::string> copies = store.readList(oldDir / control::kCopiesFile);
    const auto it = std::find(docs.begin(), docs.end(), folder);
    // A copies line belongs to the document at the same position; the first listing of the folder
    // is used.
    const size_t i = static_cast<size_t>(it - docs.begin());
    // A folder not in the list, or beyond the end of the copies list, counts as one copy.
    if (it == docs.end() || i >= copies.size()) return 1;
    try {
        return control::parseCopies(copies[i]);
    } catch (const std::invalid_argument&) {
        return 1;
    }
}

OldCaseTakeOver::Result OldCaseTakeOver::run(const std::string& caseNo, const std::string& oldCaseNo,
                                             const std::vector<std::string>& folders,
                                             const std::vector<std::string>& names) {
    control::CaseStore& store = parts_.store;
    support::requirePlainComponent(oldCaseNo, "舊案編號");
    // names[k] names folders[k] and is only read for custom documents.
    if (names.size() != folders.size()) throw std::invalid_argument("every chosen document needs its name");
    const fs::path caseDir = store.caseFolder(caseNo);
    const fs::path oldDir = OldCaseLoader::folderOf(caseDir, oldCaseNo);

    // Every name that comes from the old case is checked before anything is copied.
    OldCaseLoader::requirePlainLists(oldDir, store);
    for (const std::string& f : folders) {
        support::requirePlainComponent(f, "舊案的文件資料夾");
        // Checked on the base folder, so no copy of a work or unclassified folder gets through
        // either.
        if (isWorkFolder(control::baseDocDir(f)))
            throw std::runtime_error("\"" + f + "\" cannot be taken over as a document");
    }
    const std::vector<std::string> oldPages = store.readList(oldDir / control::kContextFile);
    const std::vector<std::string> oldDocDirs = store.readList(oldDir / control::kDocDirFile);

    std::vector<std::string> docs = store.readList(caseDir / control::kCaseDocNoFile);
    std::vector<std::string> copies = store.readList(caseDir / control::kCopiesFile);
    // Padded with "1" so that copies keep the same positions as docs; a longer copies list is cut
    // to the document count.
    copies.resize(docs.size(), "1");

    Result result;
    for (size_t k = 0; k < folders.size(); ++k) {
        const std::string& f = folders[k];
        const std::string base = control::baseDocDir(f);
        const bool custom = control::isCustomDoc(base);
        std::string folder;
        // A custom document gets a new folder each time and a divided one a unique folder made
        // from its base; any other document goes into its base folder, which may already exist in
        // the case.
        if (custom)
            folder = parts_.customDocs.add(caseDir, names[k]);
        else if (parts_.lookup.isDocDivided(base))
            folder = parts_.ops.makeUniqueDirName(caseDir, base);
        else
            folder = base;
        const fs::path target = caseDir / folder;
        const std::string customFormId = custom ? parts_.customDocs.formId(caseDir, folder) : std::string();

        // Starts from the target's own page list, so new names never meet pages the document
        // already lists.
        std::vector<std::string> listed = store.readList(target / control::kContextFile);
        // An existing folder is reused as it is: neither list gains an entry and its copies count
        // stays unchanged.
        if (!control::existsAtAll(target)) {
            control::createFolder(target);
            docs.push_back(folder);
            copies.push_back(std::to_string(oldCopies(oldDir, oldCaseNo, f)));
            // Listed before any page goes in: a folder no list names is moved aside whole.
            store.writeList(caseDir / control::kCopiesFile, copies);
            store.writeList(caseDir / control::kCaseDocNoFile, docs);
        }
        // Each page is copied under its pending name and listed with the others
        // once all are there (PageCommit): a crash leaves no half-listed document.
        std::vector<std::string> added;
        // The two old lists run side by side; the shorter one bounds the loop.
        for (size_t i = 0; i < oldPages.size() && i < oldDocDirs.size(); ++i) {
            if (oldDocDirs[i] != f || oldPages[i].empty()) continue;  // a blank line names no page
            const std::string& page = oldPages[i];
            // The tail after the position: "_" + form identifier + extension, or the extension.
            const std::string tail = control::fileSuffixOf(page);
            const size_t dot = tail.find('.');
            // A custom page keeps its file's own extension; another takes the tail from its first
            // dot, for example ".jpg" from "_ABC.jpg", or nothing when there is no dot.
            const std::string ext = custom ? fs::path(page).extension().string()
                                           : (dot == std::string::npos ? std::string() : tail.substr(dot));
            // Pages of a custom document take the new document's form id; others keep the form
            // code in their own name.
            const std::string formId = custom ? customFormId : control::formCodeOfFile(page);
            // listed grows with each page copied, so two pages of this run never get the same
            // name.
            const FreePageName::Result name = FreePageName::choose(listed, formId, ext);
            try {
                if (!name.ok()) throw std::runtime_error(name.refusal);
                const fs::path source = OldCaseDocuments::pageFile(oldDir, page);
                if (source.empty()) throw std::runtime_error("the old case does not hold it");
                // The copy goes under the pending name and replaces no file that is already there.
                control::copyFileNoReplace(source, control::pendingPagePath(target, name.name));
            } catch (const std::exception& e) {
                // A failed page is recorded as its name and reason and is not listed; the next
                // page still goes ahead.
                result.failures.push_back(page + ": " + e.what());
                continue;
            }
            listed.push_back(name.name);
            added.push_back(name.name);
        }
        // The folder is marked edited and reported even when none of its pages could be copied.
        store.editEditedDocDir('A', caseNo, folder);
        result.newFolders.push_back(folder);
        if (!added.empty()) {
            // Written both ways: the case's folder records the old case, and the old case's folder
            // records the current case.
            parts_.useCase.write('A', caseDir, folder, oldCaseNo, "");
            parts_.useCase.write('A', oldDir, f, "", caseNo);
            parts_.useCase.markOldCaseUsed(oldDir);
        }
        // Called even when nothing was added, with the full list, so the target always ends with
        // its list written.
        control::PageCommit(store).commitAll(target, listed, added);
    }
    return result;
}

}  // namespace dokarscan::workspace
