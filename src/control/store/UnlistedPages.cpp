/*
 * Finds page files and folders in the case root that no list names and moves them aside into the
 * case root's kFolderName folder, under the same case and document folder names. mendCaseRoot
 * checks the case folders against the case list, and each case's document folders against its
 * document list. A listed document folder goes to mendDocFolder, which gives a pending file its
 * final name when the page list names it and that name is free, and moves other unlisted pages
 * aside. An unlisted case or document folder moves only when holdsPages finds a page in it.
 */
#include "control/store/UnlistedPages.h"

#include <system_error>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CaseWorkFolders.h"
#include "control/store/PendingPageNames.h"
#include "control/store/StoreFiles.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::ListContains;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An empty name counts as hidden too.
bool isHidden(const std::string& name) { return name.empty() || name.front() == '.'; }

bool isPageFileName(std::string_view name) {
    // Three digits, then '_' or '.', then more: "001_a.jpg" and "012.tif" are pages, "01_a.jpg"
    // and "001_" are not.
    return name.size() > 4 && isDigit(name[0]) && isDigit(name[1]) && isDigit(name[2]) &&
           (name[3] == '_' || name[3] == '.');
}

// Entries of a folder, read before anything in it moves.
std::vector<fs::path> entriesOf(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    // All entries are read first because the caller moves them; a folder that cannot be read
    // yields none.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    return entries;
}

// A folder holds a page when a page or pending file lies anywhere in it, or
// a page list names something.
bool holdsPages(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Links and folders are passed over; only regular files count.
        if (!isRegularNotLink(it->path())) continue;
        if (isPageFileName(name) || isPendingPageName(name)) return true;
        // An empty page list names nothing and does not count.
        if (name == kContextFile && fs::file_size(it->path(), ec) > 0) return true;
    }
    return false;
}

}  // namespace

UnlistedPages::UnlistedPages(const CaseStore& store) : store_(store) {}

bool UnlistedPages::isPageName(std::string_view name) { return isPageFileName(name); }

fs::path UnlistedPages::moveAside(const fs::path& item, const std::string& caseNo, const std::string& docDir) const {
    fs::path dest = store_.settings().caseRoot / kFolderName;
    if (!caseNo.empty()) dest /= caseNo;
    if (!docDir.empty()) dest /= docDir;
    // create_directories throws std::filesystem::filesystem_error when the destination cannot be
    // made.
    fs::create_directories(dest);
    std::string name = item.filename().string();
    // A pending file goes aside under its final name, so ".new-001_a.jpg" becomes "001_a.jpg".
    if (isPendingPageName(name)) name = finalPageNameOf(name);
    const fs::path plain(name);
    fs::path target = dest / name;
    // A taken name gets a counter before the extension: with "001_a.jpg" taken, "001_a~2.jpg",
    // then "001_a~3.jpg".
    for (int n = 2; existsAtAll(target); ++n)
        target = dest / (plain.stem().string() + "~" + std::to_string(n) + plain.extension().string());
    // renameNoReplace throws rather than replace a file that took the name after the check.
    renameNoReplace(item, target);
    return target;
}

void UnlistedPages::mendDocFolder(const fs::path& folder, const std::string& caseNo, const std::string& docDir,
                                  std::vector<std::string>& moved, int& movedAside) const {
    const std::vector<std::string> listed = store_.readList(folder / kContextFile);
    for (const fs::path& file : entriesOf(folder)) {
        if (!isRegularNotLink(file)) continue;
        const std::string name = file.filename().string();
        if (isPendingPageName(name)) {
            const std::string target = finalPageNameOf(name);
            // A pending file whose final name is listed and free takes that name in place; one
            // whose name is unlisted, or whose final file already exists, falls through and goes
            // aside.
            if (ListContains(listed, target) && !existsAtAll(folder / target)) {
                renameNoReplace(file, folder / target);
                moved.push_back("page \"" + (folder / target).string() + "\" given its name");
                continue;
            }
        } else if (!isPageName(name) || ListContains(listed, name)) {
            continue;
        }
        const std::string aside = moveAside(file, caseNo, docDir).string();
        ++movedAside;
        moved.push_back(
            std::string("\"").append(file.string()).append("\" is on no list; moved to \"").append(aside).append("\""));
    }
}

std::vector<std::string> UnlistedPages::mendCaseRoot(int* movedAside) const {
    std::vector<std::string> moved;
    int aside = 0;
    const fs::path root = store_.settings().caseRoot;
    // With no usable case root nothing is moved and *movedAside is left untouched.
    if (root.empty() || !isDirectoryNotLink(root)) return moved;
    const std::vector<std::string> cases = store_.readList(root / kCaseListFile);
    for (const fs::path& caseDir : entriesOf(root)) {
        const std::string caseNo = caseDir.filename().string();
        // Hidden entries, the aside folder itself and anything that is not a real folder are
        // skipped.
        if (isHidden(caseNo) || caseNo == kFolderName || !isDirectoryNotLink(caseDir)) continue;
        if (!ListContains(cases, caseNo)) {
            // An unlisted case folder that holds no pages stays where it is.
            if (holdsPages(caseDir)) {
                moved.push_back("case folder \"" + caseDir.string() + "\" is on no list; moved to \"" +
                                moveAside(caseDir, "", "").string() + "\"");
                ++aside;
            }
            continue;
        }
        std::vector<std::string> known = store_.readList(caseDir / kCaseDocNoFile);
        // "Attach" and "S_Attach" count as known document folders of every listed case.
        known.insert(known.end(), {"Attach", "S_Attach"});
        for (const fs::path& docFolder : entriesOf(caseDir)) {
            const std::string docDir = docFolder.filename().string();
            // Work folders and folders holding kUseCaseDatFile are never mended.
            if (isHidden(docDir) || !isDirectoryNotLink(docFolder) || isCaseWorkFolder(docDir) ||
                existsAtAll(docFolder / kUseCaseDatFile))
                continue;
            if (ListContains(known, docDir)) {
                mendDocFolder(docFolder, caseNo, docDir, moved, aside);
            } else if (holdsPages(docFolder)) {
                moved.push_back("document folder \"" + docFolder.string() + "\" is on no list; moved to \"" +
                                moveAside(docFolder, caseNo, "").string() + "\"");
                ++aside;
            }
        }
    }
    // The count is written only when a pointer is given.
    if (movedAside) *movedAside = aside;
    return moved;
}

}  // namespace dokarscan::control
