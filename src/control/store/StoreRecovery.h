#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace dokarscan::control {

class CaseStore;

// What the start-up does for a store a crash may have left half changed:
// removes the leftovers of interrupted writes inside the data folder, finishes
// the case removals (a case folder moved aside leaves "CaseList.dat" before it
// is deleted), the case renumberings, page moves and page renamings the case
// root's journals name and the page filings, and moves page files that no
// list names aside (UnlistedPages).
class StoreRecovery {
public:
    struct Report {
        int leftoversRemoved = 0;
        int renamingsFinished = 0;             // case renumberings, page moves and renamings
        std::vector<std::string> unlisted;     // cases and documents listed without a folder, taken off
        std::vector<std::string> pagesMended;  // what UnlistedPages moved or named, one line each
        int movedAside = 0;                    // files and folders among them that went aside
    };

    // A part file of an interrupted write ("<name>.part<digits>", or the older
    // "<name>.tmp-XXXXXX"), an unpacking folder (".<name>.unpack-XXXXXX") or a
    // case folder moved aside for removal.
    static bool isLeftoverName(std::string_view name, bool isFolder);

    // Removes leftovers anywhere inside dataRoot (links are removed as links,
    // never followed; a case folder moved aside takes its "CaseList.dat" line
    // with it), then finishes the renumberings, moves, renamings and filings
    // under the store's case root and moves unlisted pages aside.
    // Throws std::runtime_error when something cannot be removed or finished.
    static Report run(const std::filesystem::path& dataRoot, CaseStore& store);
};

}  // namespace dokarscan::control
