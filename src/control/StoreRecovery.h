#pragma once

#include <filesystem>
#include <string_view>

namespace dokarscan::control {

class CaseStore;

// What the start-up does for a store a crash may have left half changed:
// removes the leftovers of interrupted writes inside the data folder and
// finishes the page renamings the case root's journals name.
class StoreRecovery {
public:
    struct Report {
        int leftoversRemoved = 0;
        int renamingsFinished = 0;
    };

    // A part file of an interrupted write ("<name>.part<digits>", or the older
    // "<name>.tmp-XXXXXX"), an unpacking folder (".<name>.unpack-XXXXXX") or a
    // case folder moved aside for removal.
    static bool isLeftoverName(std::string_view name, bool isFolder);

    // Removes leftovers anywhere inside dataRoot (links are removed as links,
    // never followed), then finishes the renamings under the store's case root.
    // Throws std::runtime_error when something cannot be removed or finished.
    static Report run(const std::filesystem::path& dataRoot, const CaseStore& store);
};

}  // namespace dokarscan::control
