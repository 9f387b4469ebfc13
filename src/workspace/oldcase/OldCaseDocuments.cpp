/*
 * Builds the list of documents a downloaded old case offers and reads the dialog's list items
 * back. list reads three lists of the old case folder: the document folder of each page, the
 * number and name of each document, and the document folders. It counts each folder's pages and
 * names it by its base document number. A folder is kept only when it has pages, passes
 * mayBeTakenOver and carries no 'T' mark. item writes the "folder{name}-pages" form, and readItem
 * splits it again so that sameDocument can group items by base folder.
 */
#include "workspace/oldcase/OldCaseDocuments.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/ListFile.h"
#include "control/store/ServerFileNames.h"
#include "control/store/UseCaseMarks.h"
#include "support/FormatMsg.h"
#include "support/StringHelpers.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;

// For example folder "10000001(2)", name "X" and 3 pages give "10000001(2){X}-3".
std::string OldCaseDocument::item() const { return support::FormatMsg("%s{%s}-%d", {folder, name, pages}); }

bool OldCaseDocuments::mayBeTakenOver(const std::string& baseDoc, const Scope& scope) {
    // Attach folders are refused before the side is looked at, whatever isInWh holds.
    if (control::isAttachFolder(baseDoc)) return false;
    // A document is in-warehouse when it is a warehouse custom document or its base number is in
    // the scope's list.
    const bool inWarehouse = control::isWarehouseCustomDoc(baseDoc) ||
                             std::find(scope.inWarehouseDocNos.begin(), scope.inWarehouseDocNos.end(), baseDoc) !=
                                 scope.inWarehouseDocNos.end();
    if (scope.isInWh == "Y") return inWarehouse;
    if (scope.isInWh == "N") return !inWarehouse;
    // Any other isInWh value, the empty one included, lets every non-attach document through.
    return true;
}

std::vector<OldCaseDocument> OldCaseDocuments::list(const fs::path& oldDir, const Scope& scope,
                                                    const control::CaseStore& store,
                                                    const control::UseCaseMarks& marks) {
    // One entry per page, naming that page's document folder, so a folder's page count is the
    // number of its entries.
    const std::vector<std::string> docDirs = store.readList(oldDir / control::kDocDirFile);
    std::vector<std::pair<std::string, std::string>> names;  // document number, name
    for (std::string line : control::readListFile(oldDir / control::kDocNoNameFile, "UTF-8")) {
        // Asterisks are dropped and the line is split at the first "_", so a name may itself hold
        // underscores; lines without "_" are skipped.
        line.erase(std::remove(line.begin(), line.end(), '*'), line.end());
        const size_t sep = line.find('_');
        if (sep == std::string::npos) continue;
        names.emplace_back(line.substr(0, sep), line.substr(sep + 1));
    }
    std::vector<OldCaseDocument> docs;
    for (const std::string& folder : store.readList(oldDir / control::kCaseDocNoFile)) {
        if (folder.empty()) continue;  // a blank line names no document
        const std::string base = control::baseDocDir(folder);
        // Pages are counted by exact folder, so each copy of a divided document has its own count.
        OldCaseDocument doc{folder, {}, static_cast<int>(std::count(docDirs.begin(), docDirs.end(), folder))};
        // Matched on the base number, so a copy such as "10000001(2)" takes the name of
        // "10000001"; when several lines match, the last one wins.
        for (const auto& [docNo, name] : names)
            if (docNo == base) doc.name = name;
        if (doc.pages > 0 && mayBeTakenOver(base, scope) && marks.read('T', oldDir, folder).empty())
            docs.push_back(std::move(doc));
    }
    return docs;
}

fs::path OldCaseDocuments::pageFile(const fs::path& oldDir, const std::string& page) {
    return control::findServerFile(oldDir, page);
}

std::vector<size_t> OldCaseDocuments::sameDocument(const std::vector<std::string>& items, size_t clicked) {
    std::vector<size_t> same;
    // An out-of-range index gives an empty result rather than reading past the items.
    if (clicked >= items.size()) return same;
    std::string folder, name;
    readItem(items[clicked], folder, name);
    const std::string base = control::baseDocDir(folder);
    for (size_t i = 0; i < items.size(); ++i) {
        readItem(items[i], folder, name);
        // The clicked item itself matches, so it is always in a non-empty result.
        if (control::baseDocDir(folder) == base) same.push_back(i);
    }
    return same;
}

void OldCaseDocuments::readItem(const std::string& item, std::string& folder, std::string& name) {
    const size_t open = item.find('{');
    folder = item.substr(0, open);
    name.clear();
    // Without "{" the whole item is the folder, because substr(0, npos) takes the rest of the
    // string, and the name stays empty.
    if (open == std::string::npos) return;
    const size_t close = item.rfind('}');
    // Taking the last "}" keeps braces inside a name and drops the "-pages" tail; with no "}"
    // after the "{" the name stays empty.
    if (close != std::string::npos && close > open) name = item.substr(open + 1, close - open - 1);
}

}  // namespace dokarscan::workspace
