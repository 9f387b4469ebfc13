#include "workspace/pages/PageCommands.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "control/store/CaseFileNames.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeViewHandlers.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using platform::ui::PromptService;
using support::GetMsg;

PageCommands::PageCommands(TreeWorkspace& w) : w_(w) {}

bool PageCommands::deleteMarkedPages(const std::vector<std::string>& marked) {
    if (w_.prompts.confirm(GetMsg("是否確定刪除??")) != PromptService::Answer::Yes) return false;
    const std::string caseNo = w_.sel.FCurCaseNo;
    const fs::path caseFolder = w_.store.caseFolder(caseNo);
    // Every folder that lost a page is renumbered, so no gap is left for the
    // next filing to name a page after a file that is still there.
    std::vector<fs::path> folders;
    bool deleted = false;
    try {
        for (const std::string& p : marked) {
            const fs::path page(p);
            if (!support::isInsideRoot(page, caseFolder))
                throw std::runtime_error("the page \"" + p + "\" is not a page of the case \"" + caseNo + "\"");
            w_.log("縮圖刪除 iISB.FileName=" + p);
            w_.ops.deletePageFile(page.parent_path(), page.filename().string(), caseNo);
            deleted = true;
            if (std::find(folders.begin(), folders.end(), page.parent_path()) == folders.end())
                folders.push_back(page.parent_path());
        }
        for (const fs::path& f : folders)
            if (fs::is_directory(f)) w_.ops.renumberPages(f);
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("刪除已中止"), e);
    }
    if (!deleted) return false;
    w_.builder().BuildDocTreeKeepingSelection(w_.tree.find(w_.sel.FCaseNode), caseNo);
    w_.builder().UpdateCaseCaption(w_.tree.find(w_.sel.FCaseNode));
    w_.builder().UpdateCaseListCaption();
    w_.ClearCaseCheckResults(caseNo, w_.sel.FCaseNode);
    w_.handlers().TreeView1Click();
    return true;
}

bool PageCommands::canDrop(const std::string& source, const std::string& target) const {
    const DocTreeNode* n = w_.tree.selected();
    return !source.empty() && source != target && n && n->level == NodeLevel::Document;
}

std::optional<std::pair<int, int>> PageCommands::dropPositions(const std::vector<std::string>& context,
                                                               const std::string& source, const std::string& target) {
    // The place in the list, not the number in the name: after a gap the two differ.
    auto at = [&](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        const auto it = std::find(context.begin(), context.end(), name);
        return it == context.end() ? 0 : static_cast<int>(it - context.begin()) + 1;
    };
    const int from = at(source), to = at(target);
    if (from == 0 || to == 0) return std::nullopt;
    return std::make_pair(from, to);
}

bool PageCommands::dropPage(const std::string& source, const std::string& target) {
    if (!canDrop(source, target)) return false;
    const TreeSelection& sel = w_.sel;
    if (!support::isPlainComponent(sel.FCurCaseNo) || !support::isPlainComponent(sel.FCurDocDir)) return false;
    const fs::path folder = w_.store.docFolder(sel.FCurCaseNo, sel.FCurDocDir);
    if (fs::path(source).parent_path() != folder || fs::path(target).parent_path() != folder) return false;
    const auto pos = dropPositions(w_.store.readList(folder / control::kContextFile), source, target);
    if (!pos) return false;
    w_.ops.movePage(folder, pos->first, pos->second);
    return true;
}

}  // namespace dokarscan::workspace
