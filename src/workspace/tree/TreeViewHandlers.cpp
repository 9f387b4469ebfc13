#include "workspace/tree/TreeViewHandlers.h"

#include <algorithm>
#include <stdexcept>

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
#include "workspace/tree/TreeViewHandlersPort.h"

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

TreeViewHandlers::TreeViewHandlers(TreeViewHandlersPort& port) : port_(port) {}

void TreeViewHandlers::TreeView1Click() {
    TreeClickView view = clickView();
    port_.applyClick(view);
    port_.treeChanged();
    port_.processEvents();
}

TreeClickView TreeViewHandlers::clickView() {
    TreeClickView view;
    TreeSelection& sel = port_.selection();
    DocTreeNode* node = port_.tree().selected();
    if (!node) return view;
    view.hasNode = true;
    view.level = node->level;
    // 2.
    sel.clearFields();
    sel.FContextList.clear();
    // 3.
    switch (node->level) {
        case NodeLevel::Root:
            view.clearViewers = true;
            sel.FCaseNode = sel.FDocNode = sel.FFormNode = 0;
            break;
        case NodeLevel::Case:
            fillFromCaseNode(*node, view);
            break;
        case NodeLevel::Document:
            fillFromDocNode(*node, view);
            break;
        case NodeLevel::Form:
            fillFromFormNode(*node, view);
            break;
    }
    // 4.
    if (node->level != NodeLevel::Root) {
        if (DocTreeNode* c = port_.tree().find(sel.FCaseNode)) {
            DocTree::expandAll(c);
            view.expandedCase = c->id;
        }
        view.enableAddAttFile = true;
        if (isFile(port_.store().caseFolder(sel.FCurCaseNo) / control::kAttContextFile)) {
            view.showAttachmentList = true;
            view.attachmentCase = sel.FCurCaseNo;
        }
    }
    // 5.
    sel.FCaseList = port_.store().readList(port_.store().caseListFile());
    return view;
}

void TreeViewHandlers::fillFromCaseNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = port_.selection();
    const auto& props = port_.props();
    sel.FCaseNode = node.id;
    sel.FDocNode = sel.FFormNode = 0;
    sel.FCurCaseNo = node.caseNo;
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    sel.FCurCaseDir = port_.caseDirText(sel.FCurCaseNo);
    const fs::path caseFolder = port_.store().caseFolder(sel.FCurCaseNo);
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = port_.store().loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
    if (isFile(port_.store().caseDocNoFile(sel.FCurCaseNo))) {
        sel.FDocNoList = port_.store().readList(port_.store().caseDocNoFile(sel.FCurCaseNo));
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, "ShowAll", 1, ""};
    }
    if (isFile(caseFolder / control::kCustomDocListFile))
        sel.FCustomDocNoList = port_.store().readList(caseFolder / control::kCustomDocListFile);
    if (!sel.FContextList.empty()) view.scrollMax = static_cast<int>(sel.FContextList.size());
}

void TreeViewHandlers::fillDocViews(TreeClickView& view) {
    TreeSelection& sel = port_.selection();
    const auto& props = port_.props();
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    sel.FCurCaseDir = port_.caseDirText(sel.FCurCaseNo);
    const fs::path caseFolder = port_.store().caseFolder(sel.FCurCaseNo);
    // The later text stands when a document was both taken and handed on.
    const std::string from = port_.useCase().read('F', caseFolder, sel.FCurDocDir);
    if (!from.empty()) view.statusText = FormatMsg(GetMsg("從%s引用"), {from});
    const std::string to = port_.useCase().read('T', caseFolder, sel.FCurDocDir);
    if (!to.empty()) view.statusText = FormatMsg(GetMsg("被%s引用"), {to});
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = port_.store().loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
}

void TreeViewHandlers::fillFromDocNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = port_.selection();
    sel.FCaseNode = node.parent ? node.parent->id : 0;
    sel.FDocNode = node.id;
    sel.FFormNode = 0;
    sel.FCurCaseNo = node.caseNo;
    sel.FCurDocDir = node.docDir;
    sel.FCurDocNo = control::baseDocDir(sel.FCurDocDir);
    loadDocPages(view, node.count, "");
}

void TreeViewHandlers::fillFromFormNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = port_.selection();
    const DocTreeNode* doc = node.parent;
    sel.FFormNode = node.id;
    sel.FDocNode = doc ? doc->id : 0;
    sel.FCaseNode = doc && doc->parent ? doc->parent->id : 0;
    sel.FCurCaseNo = node.caseNo;
    sel.FCurDocDir = node.docDir;
    sel.FCurDocNo = control::baseDocDir(sel.FCurDocDir);
    sel.FCurFormCode = node.formCode;
    sel.FCurFormID = control::isAttachFolder(node.formCode) ? std::string() : node.formCode;
    loadDocPages(view, node.count, sel.FCurFormID);
}

void TreeViewHandlers::loadDocPages(TreeClickView& view, int count, const std::string& formId) {
    TreeSelection& sel = port_.selection();
    fillDocViews(view);
    if (count > 0) view.scrollMax = count;
    const fs::path context = port_.store().contextFile(sel.FCurCaseNo, sel.FCurDocDir);
    if (isFile(context)) {
        sel.FContextList = port_.store().readList(context);
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, sel.FCurDocDir, count, formId};
    }
    const fs::path custom = port_.store().caseFolder(sel.FCurCaseNo) / control::kCustomDocListFile;
    if (isFile(custom)) sel.FCustomDocNoList = port_.store().readList(custom);
}

void TreeViewHandlers::TreeView1KeyUp() {
    DocTreeNode* node = port_.tree().selected();
    if (!node) return;
    if (node->parent)
        TreeView1Click();
    else
        port_.clearViewers();
}

void TreeViewHandlers::TreeView1RightDown(NodeId node) {
    port_.selection().FTreeRightDown = true;
    if (port_.tree().find(node)) {
        port_.tree().select(node);
        port_.treeChanged();
    }
}

bool TreeViewHandlers::TreeView1RightUp(NodeId node) {
    if (!port_.tree().find(node)) return false;
    const bool open = port_.selection().FTreeRightDown;
    if (open) TreeView1Click();
    port_.selection().FTreeRightDown = false;
    return open;
}

bool TreeViewHandlers::TreeView1DragOver(bool fromPageViewer, NodeId id) const {
    if (!fromPageViewer) return false;
    const DocTreeNode* n = port_.tree().find(id);
    if (!n || n->level != NodeLevel::Form) return false;
    // Not onto the current page's own form node.
    const std::string page = port_.currentPageFile();
    if (!page.empty()) {
        std::string pageDoc;
        if (support::isPlainComponent(port_.selection().FCurCaseNo))
            pageDoc = port_.ops().getDocDirByPath(fs::path(page).parent_path(), port_.selection().FCurCaseNo);
        if (n->formCode == control::formCodeOfFile(page) && n->docDir == pageDoc) return false;
    }
    if (n->docDir.empty()) return false;
    return n->caption.find(GetMsg("Attach")) == std::string::npos;
}

int TreeViewHandlers::countAllCasePages(const std::string& caseNo) const {
    int n = 0;
    std::vector<std::string> folders = port_.store().readList(port_.store().caseDocNoFile(caseNo));
    folders.push_back("Attach");
    folders.push_back("S_Attach");
    for (const auto& d : folders)
        if (support::isPlainComponent(d))
            n += static_cast<int>(port_.store().readList(port_.store().contextFile(caseNo, d)).size());
    return n;
}

void TreeViewHandlers::TreeView1DragDrop(NodeId id) {
    TreeSelection& sel = port_.selection();
    DocTreeNode* n = port_.tree().find(id);
    DocTreeNode* caseNode = port_.tree().find(sel.FCaseNode);
    if (!n || n->level != NodeLevel::Form || !n->parent || !n->parent->parent || !caseNode) return;
    const std::string curCase = sel.FCurCaseNo;
    const NodeId caseNodeId = caseNode->id;
    // 1.
    const size_t childCount = caseNode->children.size();
    int attachLevel = 0;
    if (const DocTreeNode* doc = port_.tree().find(sel.FDocNode); doc && control::isAttachFolder(doc->docDir))
        if (const DocTreeNode* s = port_.tree().selected()) attachLevel = s->levelNo();
    // 2. The target comes from the node's own data.
    const std::string targetCase = n->caseNo;
    const std::string d = n->docDir;
    const std::string k = n->formCode;
    const NodeId targetCaseNode = n->parent->parent->id;
    const std::vector<std::string> marked = port_.markedPageFiles();
    const fs::path sourceCaseFolder = port_.store().caseFolder(curCase);
    // 3. Every marked page moves in one step: a crash leaves each page in one
    // place, and no page is renamed before all have moved.
    try {
        const control::PageMove move(port_.store());
        control::PageMove::Plan plan;
        plan.targetCase = targetCase;
        plan.targetDoc = d;
        long long count = port_.ops().getDocPageCount(targetCase, d);
        std::vector<fs::path> sourceFolders;
        for (const std::string& p : marked) {
            control::PageMove::Page page = move.pageAt(p, curCase);
            page.newName = control::makePageFileName(++count, k, fs::path(p).extension().string());
            plan.pages.push_back(page);
            const fs::path folder = fs::path(p).parent_path();
            if (std::find(sourceFolders.begin(), sourceFolders.end(), folder) == sourceFolders.end())
                sourceFolders.push_back(folder);
        }
        // The marked pages are all the source case has: it goes with them.
        const bool emptiesSource = targetCase != curCase && !marked.empty() &&
                                   modeDeletesEmptyCase(port_.props().mode) &&
                                   countAllCasePages(curCase) <= static_cast<int>(marked.size());
        if (emptiesSource) {
            if (!port_.confirm(FormatMsg(GetMsg("移動後(%s)案件無影像,將刪除此案件,是否確定移動?"), {curCase}))) return;
            plan.removeCase = curCase;
        }
        move.run(plan);
        if (targetCase == curCase) {
            port_.tree().select(caseNodeId);
        } else {
            if (port_.tree().find(targetCaseNode)) {
                port_.updateCaseCaption(targetCaseNode);
                port_.rebuildCase(targetCaseNode, targetCase);
            }
            port_.clearCheckResults(targetCase, targetCaseNode);
            if (emptiesSource) {
                port_.rebuildAllCases();
                return;
            }
            for (const fs::path& folder : sourceFolders) port_.ops().renumberPages(folder);
            port_.clearCheckResults(curCase, caseNodeId);
            port_.rebuildCase(sel.FCaseNode, curCase);
            // The source case shows the pages it has left.
            port_.updateCaseCaption(caseNodeId);
            if (DocTreeNode* c = port_.tree().find(caseNodeId)) {
                if (c->children.size() == childCount && !c->children.empty())
                    port_.tree().select(c->children.front().get());
                else
                    port_.tree().select(c);
            }
            TreeView1Click();
        }
    } catch (const std::exception& e) {
        port_.reportError(GetMsg("搬移影像時發生錯誤"), e);
    }
    // 4.
    for (const std::string& p : marked) {
        try {
            if (support::isInsideRoot(p, sourceCaseFolder)) port_.ops().renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            port_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    port_.rebuildCase(caseNodeId, curCase);
    port_.clearCheckResults(curCase, caseNodeId);
    if (attachLevel) port_.selectAttachNode(attachLevel);
    port_.treeChanged();
}

}  // namespace dokarscan::workspace
