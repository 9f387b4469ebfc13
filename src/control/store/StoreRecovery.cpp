/*
 * Cleans the data folder at start-up, then settles the case root. One walk collects leftover files
 * and folders by name without entering the folders found. The files are removed first. Each folder
 * follows, and a case folder that was set aside has its removal finished before it goes. With a
 * usable case root, the journals are finished in a fixed order. Cases and documents listed without
 * folders are then unlisted and unlisted pages mended, each step adding to the report.
 */
#include "control/store/StoreRecovery.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "control/store/CaseRemoval.h"
#include "control/store/CaseRenumbering.h"
#include "control/store/CaseStore.h"
#include "control/store/DocFolderRenaming.h"
#include "control/store/PageMove.h"
#include "control/store/PageRenaming.h"
#include "control/store/StoreFiles.h"
#include "control/store/UnlistedPages.h"
#include "support/FolderHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view s) {
    // The empty string is not all digits, so a name ending in a bare ".part" is no leftover.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<stem><mark><six characters>" with a non-empty stem.
bool endsWithMarkAndSix(std::string_view name, std::string_view mark) {
    // A stem of at least one byte, the mark and six characters: with ".tmp-" the shortest match is
    // 12 bytes, "a.tmp-" and any six.
    if (name.size() < mark.size() + 7) return false;
    return name.substr(name.size() - 6 - mark.size(), mark.size()) == mark;
}

// Takes off the lists every case and document whose folder is gone (damage a
// crash of an earlier version left): nothing of them is left to lose, and
// listed they would stop every transfer. One line for each.
std::vector<std::string> unlistFolderless(CaseStore& store) {
    std::vector<std::string> lines;
    // A case whose folder is missing is unlisted and its documents are not looked at; a case path
    // that exists but is not a real folder stays listed and is skipped.
    for (const std::string& c : store.readList(store.caseListFile())) {
        if (!existsAtAll(store.caseFolder(c))) {
            store.editCaseList('D', -1, c);
            lines.push_back("case \"" + c + "\" was listed without its folder; taken off the case list");
            continue;
        }
        if (!isDirectoryNotLink(store.caseFolder(c))) continue;
        for (const std::string& d : store.readList(store.caseDocNoFile(c))) {
            // existsAtAll counts a link or a file at the document's path as present, so only a
            // path with nothing at all is unlisted.
            if (existsAtAll(store.docFolder(c, d))) continue;
            store.editCaseDocList('D', -1, "", d, c);
            lines.push_back("document \"" + d + "\" of case \"" + c +
                            "\" was listed without its folder; taken off the document list");
        }
    }
    return lines;
}

}  // namespace

bool StoreRecovery::isLeftoverName(std::string_view name, bool isFolder) {
    if (isFolder) {
        if (CaseRemoval::isAsideName(name)) return true;
        return name.size() > 1 && name.front() == '.' && endsWithMarkAndSix(name, ".unpack-");
    }
    if (endsWithMarkAndSix(name, ".tmp-")) return true;
    // rfind takes the last ".part": "Context.dat.part12" matches, while ".part5" (no name before
    // it) and "x.part" (no digits) do not.
    const std::size_t at = name.rfind(".part");
    return at != std::string_view::npos && at > 0 && allDigits(name.substr(at + 5));
}

StoreRecovery::Report StoreRecovery::run(const fs::path& dataRoot, CaseStore& store) {
    Report report;
    std::vector<fs::path> files, folders;
    std::error_code ec;
    // The default walk never follows a link to a folder.
    fs::recursive_directory_iterator it(dataRoot, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A link to a folder fails this test and is judged as a file, so a leftover-named link is
        // unlinked, not followed.
        if (isDirectoryNotLink(it->path())) {
            if (!isLeftoverName(name, true)) continue;
            folders.push_back(it->path());
            // The folder goes whole, so its contents are not walked.
            it.disable_recursion_pending();
        } else if (isLeftoverName(name, false)) {
            files.push_back(it->path());
        }
    }
    // A failed walk throws before anything is removed.
    if (ec) throw std::runtime_error("cannot read the data folder \"" + dataRoot.string() + "\": " + ec.message());
    for (const fs::path& file : files)
        if (removeFile(file)) ++report.leftoversRemoved;
    for (const fs::path& folder : folders) {
        // The set-aside case folder's removal is finished before its tree goes.
        if (CaseRemoval::isAsideName(folder.filename().string())) CaseRemoval(store).finishAside(folder);
        if (support::RemoveTreeInsideRoot(folder, dataRoot)) ++report.leftoversRemoved;
    }
    const fs::path caseRoot = store.settings().caseRoot;
    if (!caseRoot.empty() && isDirectoryNotLink(caseRoot)) {
        // A case's number first: the journals after it name cases by their numbers.
        report.renamingsFinished = CaseRenumbering(store).finishPending() ? 1 : 0;
        report.renamingsFinished += PageMove(store).finishPending() ? 1 : 0;
        report.renamingsFinished += DocFolderRenaming(store).finishAllUnder(caseRoot);
        report.renamingsFinished += PageRenaming(store).finishAllUnder(caseRoot);
        // Runs after the journals are finished, so it sees the folders they left.
        report.unlisted = unlistFolderless(store);
        report.pagesMended = UnlistedPages(store).mendCaseRoot(&report.movedAside);
    }
    return report;
}

}  // namespace dokarscan::control
