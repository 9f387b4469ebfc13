#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dokarscan::workspace {

struct TreePorts;
class TreeStorePort;
class TreeModelPort;
class TreePrompts;

// The thumbnail commands that change the store: deleting the marked pages and
// moving a page within its document by dropping it on another.
class PageCommands {
public:
    explicit PageCommands(const TreePorts& ports);

    // Asks "是否確定刪除??"; on Yes deletes every marked page (each logged),
    // renumbers every folder that lost a page, rebuilds the case, clears its
    // check results and shows the selection again. True when pages were deleted.
    bool deleteMarkedPages(const std::vector<std::string>& marked);

    // Whether a thumbnail dropped on another reorders: another page, and a
    // document node selected.
    bool canDrop(const std::string& source, const std::string& target) const;
    // Positions (from 1) of both pages in their document's Context.dat;
    // nothing when either is not listed there.
    static std::optional<std::pair<int, int>> dropPositions(const std::vector<std::string>& context,
                                                            const std::string& source, const std::string& target);
    // The dragged page takes the target's place in the selected document.
    // False when the drop does not reorder.
    bool dropPage(const std::string& source, const std::string& target);

private:
    TreeStorePort& data_;
    TreeModelPort& model_;
    TreePrompts& prompts_;
};

}  // namespace dokarscan::workspace
