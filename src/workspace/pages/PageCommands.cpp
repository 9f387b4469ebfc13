/*
 * Carries out two thumbnail commands on the selected case's store. deleteMarkedPages removes pages
 * after confirmation, renumbers the folders that lost pages and then reports the case as changed.
 * dropPage reorders a page within the selected document: it accepts only what canDrop allows with
 * both pages directly in the document's folder, and turns both into list positions through
 * dropPositions before the store moves the page.
 */
#include "workspace/pages/PageCommands.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/DocOperations.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/tree/TreePorts.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::GetMsg;

PageCommands::PageCommands(const TreePorts& ports) : data_(ports.data), model_(ports.model), prompts_(ports.prompts) {}

bool PageCommands::deleteMarkedPages(const std::vector<std::string>& marked) {
    // Answering No changes nothing and returns false.
    if (!prompts_.confirm(GetMsg("是否確定刪除??"))) return false;
    const std::string caseNo = model_.selection().FCurCaseNo;
    const fs::path caseFolder = data_.store().caseFolder(caseNo);
    // Every folder that lost a page is renumbered, so no gap is left for the
    // next filing to name a page after a file that is still there.
    std::vector<fs::path> folders;
    bool deleted = false;
    try {
        for (const std::string& p : marked) {
            const fs::path page(p);
            // A page outside the case folder aborts the rest with an error; pages deleted before
            // it stay deleted.
            if (!support::isInsideRoot(page, caseFolder))
                throw std::runtime_error("the page \"" + p + "\" is not a page of the case \"" + caseNo + "\"");
            prompts_.log("縮圖刪除 iISB.FileName=" + p);
            data_.ops().deletePageFile(page.parent_path(), page.filename().string(), caseNo);
            deleted = true;
            // Each folder is recorded once, in the order of its first deletion.
            if (std::find(folders.begin(), folders.end(), page.parent_path()) == folders.end())
                folders.push_back(page.parent_path());
        }
        for (const fs::path& f : folders)
            if (fs::is_directory(f)) data_.ops().renumberPages(f);
    } catch (const std::exception& e) {
        // After an error, pages already deleted still lead to the case change below.
        prompts_.reportError(GetMsg("刪除已中止"), e);
    }
    // The case change is reported only when at least one page was deleted; otherwise the result is
    // false, even after an error.
    if (!deleted) return false;
    model_.caseChanged(model_.selection().FCaseNode, caseNo, CaseChange::DocumentsChanged);
    return true;
}

bool PageCommands::canDrop(const std::string& source, const std::string& target) const {
    const DocTreeNode* n = model_.tree().selected();
    // The source must be non-empty and differ from the target, and the selected node must be a
    // Document; a selected Form node refuses the drop.
    return !source.empty() && source != target && n && n->level == NodeLevel::Document;
}

std::optional<std::pair<int, int>> PageCommands::dropPositions(const std::vector<std::string>& context,
                                                               const std::string& source, const std::string& target) {
    // The place in the list, not the number in the name: after a gap the two differ.
    auto at = [&](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        const auto it = std::find(context.begin(), context.end(), name);
        // Positions count from 1 and 0 means not listed: with the list {a, b, c}, source b and
        // target c give (2, 3).
        return it == context.end() ? 0 : static_cast<int>(it - context.begin()) + 1;
    };
    const int from = at(source), to = at(target);
    if (from == 0 || to == 0) return std::nullopt;
    return std::make_pair(from, to);
}

bool PageCommands::dropPage(const std::string& source, const std::string& target) {
    if (!canDrop(source, target)) return false;
    const TreeSelection& sel = model_.selection();
    // Case or folder names that are not plain components refuse the drop before any path is built.
    if (!support::isPlainComponent(sel.FCurCaseNo) || !support::isPlainComponent(sel.FCurDocDir)) return false;
    const fs::path folder = data_.store().docFolder(sel.FCurCaseNo, sel.FCurDocDir);
    // Both pages must lie directly in the selected document's folder, not merely somewhere in the
    // case.
    if (fs::path(source).parent_path() != folder || fs::path(target).parent_path() != folder) return false;
    const auto pos = dropPositions(data_.store().readList(folder / control::kContextFile), source, target);
    if (!pos) return false;
    // The store moves the page from its position to the target's, using the list positions found
    // above.
    data_.ops().movePage(folder, pos->first, pos->second);
    return true;
}

}  // namespace dokarscan::workspace
