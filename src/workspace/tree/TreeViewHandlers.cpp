/*
 * Handles the document tree's mouse and key events. A click or key-up turns the selected node into
 * a TreeClickView and has the window apply it. The right button selects a node on press and
 * refreshes the selection on release. A drag of marked pages from the page viewer onto a form node
 * moves them there with PageMove. The selection is written only through TreeSelectionOwner and
 * read back through the model's const view, so reads made after pick see its new values.
 */
#include "workspace/tree/TreeViewHandlers.h"

#include <algorithm>
#include <stdexcept>

#include "control/properties/ControlProperties.h"
#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseStore.h"
#include "control/store/DocOperations.h"
#include "control/store/PageMove.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "control/transfer/UploadFolder.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/TreePorts.h"
#include "workspace/tree/TreeSelectionOwner.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::isFile;
using support::FormatMsg;
using support::GetMsg;

namespace {

// Modes in which a case left without pages by a drop is deleted.
bool modeDeletesEmptyCase(const control::ScanModeText& mode) {
    using enum control::ScanMode;
    return mode.isOneOf({Nscan, Ascan, Dscan, Sscan, Mscan, RiScan, Iscan});
}

}  // namespace

TreeViewHandlers::TreeViewHandlers(const TreePorts& ports)
    : data_(ports.data), model_(ports.model), window_(ports.window), prompts_(ports.prompts) {}

void TreeViewHandlers::TreeView1Click() {
    // The view is built first because building it picks the node and expands its case; the window
    // then shows it, redraws the tree and lets pending messages run.
    TreeClickView view = clickView();
    window_.applyClick(view);
    window_.treeChanged();
    window_.processEvents();
}

TreeClickView TreeViewHandlers::clickView() {
    TreeClickView view;
    TreeSelectionOwner& owner = model_.selectionOwner();
    const TreeSelection& sel = model_.selection();
    DocTreeNode* node = model_.tree().selected();
    // With no selected node, the view stays empty (hasNode false) and the selection is not
    // touched.
    if (!node) return view;
    view.hasNode = true;
    view.level = node->level;
    // What the node stands for, then the views and lists of its level.
    owner.pick(*node);
    switch (node->level) {
        case NodeLevel::Root:
            view.clearViewers = true;
            break;
        case NodeLevel::Case:
            fillFromCaseNode(view);
            break;
        case NodeLevel::Document:
            // An empty form id loads every page of the document.
            loadDocPages(view, node->count, "");
            break;
        case NodeLevel::Form:
            // FCurFormID is empty for unclassified folders (pick), so those also load the whole
            // document.
            loadDocPages(view, node->count, sel.FCurFormID);
            break;
    }
    // Below the root, the node's case opens out and offers its attachments.
    if (node->level != NodeLevel::Root) {
        // FCaseNode was just set by pick; a case node that is no longer in the tree is neither
        // expanded nor reported.
        if (DocTreeNode* c = model_.tree().find(sel.FCaseNode)) {
            DocTree::expandAll(c);
            view.expandedCase = c->id;
        }
        view.enableAddAttFile = true;
        // The attachment list is shown only when the case folder holds the attachment context
        // file.
        if (isFile(data_.store().caseFolder(sel.FCurCaseNo) / control::kAttContextFile)) {
            view.showAttachmentList = true;
            view.attachmentCase = sel.FCurCaseNo;
        }
    }
    // The case list is read again on every click, root included.
    owner.setCaseList(data_.store().readList(data_.store().caseListFile()));
    return view;
}

void TreeViewHandlers::fillFromCaseNode(TreeClickView& view) {
    TreeSelectionOwner& owner = model_.selectionOwner();
    const TreeSelection& sel = model_.selection();
    const auto& props = data_.props();
    // The old-case label needs both Escan mode and some old-case information.
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    const fs::path caseFolder = data_.store().caseFolder(sel.FCurCaseNo);
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = data_.store().loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
    // The whole case's pages ("ShowAll", count 1) are loaded only when the case's document list
    // file exists.
    if (isFile(data_.store().caseDocNoFile(sel.FCurCaseNo))) {
        owner.setDocNoList(data_.store().readList(data_.store().caseDocNoFile(sel.FCurCaseNo)));
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, "ShowAll", 1, ""};
    }
    if (isFile(caseFolder / control::kCustomDocListFile))
        owner.setCustomDocNoList(data_.store().readList(caseFolder / control::kCustomDocListFile));
    if (!sel.FContextList.empty()) view.scrollMax = static_cast<int>(sel.FContextList.size());
}

void TreeViewHandlers::fillDocViews(TreeClickView& view) {
    const TreeSelection& sel = model_.selection();
    const auto& props = data_.props();
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    const fs::path caseFolder = data_.store().caseFolder(sel.FCurCaseNo);
    // The later text stands when a document was both taken and handed on.
    const std::string from = data_.useCase().read('F', caseFolder, sel.FCurDocDir);
    if (!from.empty()) view.statusText = FormatMsg(GetMsg("從%s引用"), {from});
    const std::string to = data_.useCase().read('T', caseFolder, sel.FCurDocDir);
    if (!to.empty()) view.statusText = FormatMsg(GetMsg("被%s引用"), {to});
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = data_.store().loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
}

void TreeViewHandlers::loadDocPages(TreeClickView& view, int count, const std::string& formId) {
    TreeSelectionOwner& owner = model_.selectionOwner();
    const TreeSelection& sel = model_.selection();
    fillDocViews(view);
    // A count of 0 or less leaves scrollMax at 1.
    if (count > 0) view.scrollMax = count;
    const fs::path context = data_.store().contextFile(sel.FCurCaseNo, sel.FCurDocDir);
    // Pages load only when the document has its context file; the node's count and the form id go
    // with them.
    if (isFile(context)) {
        owner.setContextList(data_.store().readList(context));
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, sel.FCurDocDir, count, formId};
    }
    const fs::path custom = data_.store().caseFolder(sel.FCurCaseNo) / control::kCustomDocListFile;
    if (isFile(custom)) owner.setCustomDocNoList(data_.store().readList(custom));
}

void TreeViewHandlers::TreeView1KeyUp() {
    DocTreeNode* node = model_.tree().selected();
    if (!node) return;
    // Case, document and form nodes have a parent and are handled as a click; the root only clears
    // the viewers, without pick, so the selection keeps the previous node's values.
    if (node->parent)
        TreeView1Click();
    else
        window_.clearViewers();
}

void TreeViewHandlers::TreeView1RightDown(NodeId node) {
    // The flag is set even when the node is not found, so the release decides what happens.
    model_.selectionOwner().setRightDown(true);
    if (model_.tree().find(node)) {
        model_.tree().select(node);
        window_.treeChanged();
    }
}

bool TreeViewHandlers::TreeView1RightUp(NodeId node) {
    // A release over a node not in the tree returns false and leaves the flag as it is.
    if (!model_.tree().find(node)) return false;
    const bool open = model_.selection().FTreeRightDown;
    // A recorded press leads to a full click, which refreshes the selection; the result tells
    // whether a press was pending.
    if (open) TreeView1Click();
    model_.selectionOwner().setRightDown(false);
    return open;
}

bool TreeViewHandlers::TreeView1DragOver(bool fromPageViewer, NodeId id) const {
    // Only pages dragged from the page viewer onto form nodes are accepted.
    if (!fromPageViewer) return false;
    const DocTreeNode* n = model_.tree().find(id);
    if (!n || n->level != NodeLevel::Form) return false;
    // Not onto the current page's own form node; the same form of the same
    // document in another case is another node and takes the page.
    const std::string page = window_.currentPageFile();
    if (!page.empty() && n->caseNo == model_.selection().FCurCaseNo) {
        std::string pageDoc;
        // The page's document is looked up only when the case number is a plain path component;
        // otherwise pageDoc stays empty.
        if (support::isPlainComponent(model_.selection().FCurCaseNo))
            pageDoc = data_.ops().getDocDirByPath(fs::path(page).parent_path(), model_.selection().FCurCaseNo);
        // Example: a page of form K in document D of the selected case is refused over the node
        // with form code K and folder D.
        if (n->formCode == control::formCodeOfFile(page) && n->docDir == pageDoc) return false;
    }
    if (n->docDir.empty()) return false;
    // Nodes without a document folder, and nodes whose caption contains the "Attach" message text,
    // refuse the drop.
    return n->caption.find(GetMsg("Attach")) == std::string::npos;
}

int TreeViewHandlers::countAllCasePages(const std::string& caseNo) const {
    int n = 0;
    // The count is the number of lines in each document's context file, plus those of Attach and
    // S_Attach; documents 3 and 2 pages long and one attachment give 6. Names that are not plain
    // components are skipped.
    std::vector<std::string> folders = data_.store().readList(data_.store().caseDocNoFile(caseNo));
    folders.push_back("Attach");
    folders.push_back("S_Attach");
    for (const auto& d : folders)
        if (support::isPlainComponent(d))
            n += static_cast<int>(data_.store().readList(data_.store().contextFile(caseNo, d)).size());
    return n;
}

void TreeViewHandlers::TreeView1DragDrop(NodeId id) {
    const TreeSelection& sel = model_.selection();
    DocTreeNode* n = model_.tree().find(id);
    DocTreeNode* caseNode = model_.tree().find(sel.FCaseNode);
    // A drop needs a form node with document and case ancestors and a selected case node that
    // still exists.
    if (!n || n->level != NodeLevel::Form || !n->parent || !n->parent->parent || !caseNode) return;
    const std::string curCase = sel.FCurCaseNo;
    const NodeId caseNodeId = caseNode->id;
    // Taken before the move, to tell afterwards whether a document left the case.
    const size_t childCount = caseNode->children.size();
    // When the selected document is an unclassified folder, the selected node's level is kept so
    // that the same kind of node can be selected again at the end.
    int attachLevel = 0;
    if (const DocTreeNode* doc = model_.tree().find(sel.FDocNode); doc && control::isAttachFolder(doc->docDir))
        if (const DocTreeNode* s = model_.tree().selected()) attachLevel = s->levelNo();
    // The target comes from the node's own data.
    const std::string targetCase = n->caseNo;
    const std::string d = n->docDir;
    const std::string k = n->formCode;
    const NodeId targetCaseNode = n->parent->parent->id;
    const std::vector<std::string> marked = window_.markedPageFiles();
    const fs::path sourceCaseFolder = data_.store().caseFolder(curCase);
    // Every marked page moves in one step: a crash leaves each page in one
    // place, and no page is renamed before all have moved.
    try {
        const control::PageMove move(data_.store());
        control::PageMove::Plan plan;
        plan.targetCase = targetCase;
        plan.targetDoc = d;
        // Numbering continues after the target's current count: with 4 pages there, two marked
        // pages are named 5 and 6 with form code k and their own extensions.
        long long count = data_.ops().getDocPageCount(targetCase, d);
        std::vector<fs::path> sourceFolders;
        for (const std::string& p : marked) {
            control::PageMove::Page page = move.pageAt(p, curCase);
            page.newName = control::makePageFileName(++count, k, fs::path(p).extension().string());
            plan.pages.push_back(page);
            const fs::path folder = fs::path(p).parent_path();
            // Each source folder is kept once, for renumbering.
            if (std::find(sourceFolders.begin(), sourceFolders.end(), folder) == sourceFolders.end())
                sourceFolders.push_back(folder);
        }
        // The marked pages are all the source case has: it goes with them.
        const bool emptiesSource = targetCase != curCase && !marked.empty() &&
                                   modeDeletesEmptyCase(data_.props().mode) &&
                                   countAllCasePages(curCase) <= static_cast<int>(marked.size());
        if (emptiesSource) {
            if (!prompts_.confirm(FormatMsg(GetMsg("移動後(%s)案件無影像,將刪除此案件,是否確定移動?"), {curCase})))
                return;
            plan.removeCase = curCase;
        }
        move.run(plan);
        if (targetCase == curCase) {
            // Within one case only the case node is selected here; the steps after the try rebuild
            // it.
            model_.tree().select(caseNodeId);
        } else {
            // The target case node is refreshed only while it is still in the tree, but its check
            // results are cleared in every case.
            if (model_.tree().find(targetCaseNode)) {
                model_.updateCaseCaption(targetCaseNode);
                model_.rebuildCase(targetCaseNode, targetCase);
            }
            model_.clearCheckResults(targetCase, targetCaseNode);
            if (emptiesSource) {
                // An emptied source is removed with the move, so the whole tree is rebuilt and the
                // renumbering and rebuild below are skipped.
                model_.rebuildAllCases();
                return;
            }
            for (const fs::path& folder : sourceFolders) data_.ops().renumberPages(folder);
            model_.clearCheckResults(curCase, caseNodeId);
            model_.rebuildCase(sel.FCaseNode, curCase);
            // The source case shows the pages it has left.
            model_.updateCaseCaption(caseNodeId);
            if (DocTreeNode* c = model_.tree().find(caseNodeId)) {
                // Example: a case with 3 children that still has 3 selects its first child; with 2
                // left, the case itself is selected.
                if (c->children.size() == childCount && !c->children.empty())
                    model_.tree().select(c->children.front().get());
                else
                    model_.tree().select(c);
            }
            // The click refreshes the selection and the views for the node just selected.
            TreeView1Click();
        }
    } catch (const std::exception& e) {
        // The error is reported, and the renumbering and rebuild below still run.
        prompts_.reportError(GetMsg("搬移影像時發生錯誤"), e);
    }
    // Moved or not, the source case folders the pages came from are numbered
    // without gaps.
    for (const std::string& p : marked) {
        try {
            // Only pages inside the source case folder are counted; each page's folder is
            // renumbered once for every marked page in it. A failure is logged and the loop goes
            // on.
            if (support::isInsideRoot(p, sourceCaseFolder)) data_.ops().renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            prompts_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    // The node a move into another case selected stays selected, so the end of
    // the drag shows it as it shows the case after a move within the case.
    model_.rebuildCaseKeepingSelection(caseNodeId, curCase);
    model_.clearCheckResults(curCase, caseNodeId);
    // A nonzero level reselects the case's unclassified document (2) or its first form (3), as
    // before the drop.
    if (attachLevel) model_.selectAttachNode(attachLevel);
    window_.treeChanged();
}

}  // namespace dokarscan::workspace
