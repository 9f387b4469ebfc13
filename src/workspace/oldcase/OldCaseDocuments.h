#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace dokarscan::control {
class CaseStore;
class UseCaseMarks;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

// A document of a downloaded old case that may be taken over.
struct OldCaseDocument {
    std::string folder;  // the old case's document folder, e.g. "10000001(2)"
    std::string name;    // the document's name from "DocNo_Name.dat"
    int pages = 0;
    // The list item: folder + "{" + name + "}-" + pages.
    std::string item() const;
};

// Which documents of a downloaded old case the old-case dialog offers, and
// how its list items are read back.
class OldCaseDocuments {
public:
    // The side of the current case: `is_in_wh` and the in-warehouse document numbers.
    struct Scope {
        std::string isInWh;
        std::vector<std::string> inWarehouseDocNos;
    };

    // The documents of the old case folder's "CaseDocNo.dat" that have pages,
    // belong to the side and were not taken over by another case already.
    static std::vector<OldCaseDocument> list(const std::filesystem::path& oldDir, const Scope& scope,
                                             const control::CaseStore& store, const control::UseCaseMarks& marks);

    // Never the unclassified folders; with `is_in_wh` "Y" only in-warehouse
    // documents ("ZZZZZ" or listed), with "N" only the others.
    static bool mayBeTakenOver(const std::string& baseDoc, const Scope& scope);

    // The file of page `page` listed in the old case folder, found as the
    // server named it (ignoring case); the dialog's preview and the take-over
    // both read the page through this. Empty when the folder holds no such
    // file; throws control::DownloadRefused when several names differ only
    // in case.
    static std::filesystem::path pageFile(const std::filesystem::path& oldDir, const std::string& page);

    // The indexes of the items of the same document as item `clicked`
    // (copies of a divided document go together), `clicked` included.
    static std::vector<size_t> sameDocument(const std::vector<std::string>& items, size_t clicked);

    // The folder (before the first "{") and the name (between the first "{"
    // and the last "}") of a list item.
    static void readItem(const std::string& item, std::string& folder, std::string& name);
};

}  // namespace dokarscan::workspace
