#include "workspace/tree/TreeViewHandlers.h"

#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseRemoval.h"
#include "control/store/PageCommit.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFolder.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::isFile;
using platform::ui::PromptService;
using support::FormatMsg;
using support::GetMsg;

namespace {

// Modes in which a case left without pages by a drop is deleted.
bool modeDeletesEmptyCase(const control::ScanModeText& mode) {
    using enum control::ScanMode;
    return mode.isOneOf({Nscan, Ascan, Dscan, Sscan, Mscan, RiScan, Iscan});
}

}  // namespace

TreeViewHandlers::TreeViewHandlers(TreeWorkspace& w) : w_(w) {}

void TreeViewHandlers::TreeView1Click() {
    TreeClickView view = clickView();
    w_.ui.applyClick(view);
    w_.ui.treeChanged();
    w_.ui.processEvents();
}

TreeClickView TreeViewHandlers::clickView() {
    TreeClickView view;
    TreeSelection& sel = w_.sel;
    DocTreeNode* node = w_.tree.selected();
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
        if (DocTreeNode* c = w_.tree.find(sel.FCaseNode)) {
            DocTree::expandAll(c);
            view.expandedCase = c->id;
        }
        view.enableAddAttFile = true;
        if (isFile(w_.store.caseFolder(sel.FCurCaseNo) / control::kAttContextFile)) {
            view.showAttachmentList = true;
            view.attachmentCase = sel.FCurCaseNo;
        }
    }
    // 5.
    sel.FCaseList = w_.store.readList(w_.store.caseListFile());
    return view;
}

void TreeViewHandlers::fillFromCaseNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = w_.sel;
    const auto& props = w_.state.props;
    sel.FCaseNode = node.id;
    sel.FDocNode = sel.FFormNode = 0;
    sel.FCurCaseNo = node.caseNo;
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    sel.FCurCaseDir = w_.caseDirText(sel.FCurCaseNo);
    const fs::path caseFolder = w_.store.caseFolder(sel.FCurCaseNo);
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = w_.store.loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
    if (isFile(w_.store.caseDocNoFile(sel.FCurCaseNo))) {
        sel.FDocNoList = w_.store.readList(w_.store.caseDocNoFile(sel.FCurCaseNo));
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, "ShowAll", 1, ""};
    }
    if (isFile(caseFolder / control::kCustomDocListFile))
        sel.FCustomDocNoList = w_.store.readList(caseFolder / control::kCustomDocListFile);
    if (!sel.FContextList.empty()) view.scrollMax = static_cast<int>(sel.FContextList.size());
}

void TreeViewHandlers::fillDocViews(TreeClickView& view) {
    TreeSelection& sel = w_.sel;
    const auto& props = w_.state.props;
    view.showOldCaseLabel = props.mode == control::ScanMode::Escan && !props.oldCaseInfo.empty();
    view.clearViewers = true;
    sel.FCurCaseDir = w_.caseDirText(sel.FCurCaseNo);
    const fs::path caseFolder = w_.store.caseFolder(sel.FCurCaseNo);
    // The later text stands when a document was both taken and handed on.
    const std::string from = w_.useCase.read('F', caseFolder, sel.FCurDocDir);
    if (!from.empty()) view.statusText = FormatMsg(GetMsg("從%s引用"), {from});
    const std::string to = w_.useCase.read('T', caseFolder, sel.FCurDocDir);
    if (!to.empty()) view.statusText = FormatMsg(GetMsg("被%s引用"), {to});
    view.enableAddCredit = props.loanDocEnable == "Y";
    view.addCreditItem = w_.store.loadCaseIndex(caseFolder);
    view.showCaseHelp = CheckResultFiles::showsCaseHelp(caseFolder);
}

void TreeViewHandlers::fillFromDocNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = w_.sel;
    sel.FCaseNode = node.parent ? node.parent->id : 0;
    sel.FDocNode = node.id;
    sel.FFormNode = 0;
    sel.FCurCaseNo = node.caseNo;
    sel.FCurDocDir = node.docDir;
    sel.FCurDocNo = control::baseDocDir(sel.FCurDocDir);
    loadDocPages(view, node.count, "");
}

void TreeViewHandlers::fillFromFormNode(const DocTreeNode& node, TreeClickView& view) {
    TreeSelection& sel = w_.sel;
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
    TreeSelection& sel = w_.sel;
    fillDocViews(view);
    if (count > 0) view.scrollMax = count;
    const fs::path context = w_.store.contextFile(sel.FCurCaseNo, sel.FCurDocDir);
    if (isFile(context)) {
        sel.FContextList = w_.store.readList(context);
        view.loadPages = TreeClickView::Pages{sel.FCurCaseDir, sel.FCurDocDir, count, formId};
    }
    const fs::path custom = w_.store.caseFolder(sel.FCurCaseNo) / control::kCustomDocListFile;
    if (isFile(custom)) sel.FCustomDocNoList = w_.store.readList(custom);
}

void TreeViewHandlers::TreeView1KeyUp() {
    DocTreeNode* node = w_.tree.selected();
    if (!node) return;
    if (node->parent)
        TreeView1Click();
    else
        w_.ui.clearViewers();
}

void TreeViewHandlers::TreeView1RightDown(NodeId node) {
    w_.sel.FTreeRightDown = true;
    if (w_.tree.find(node)) {
        w_.tree.select(node);
        w_.ui.treeChanged();
    }
}

bool TreeViewHandlers::TreeView1RightUp(NodeId node) {
    if (!w_.tree.find(node)) return false;
    const bool open = w_.sel.FTreeRightDown;
    if (open) TreeView1Click();
    w_.sel.FTreeRightDown = false;
    return open;
}

bool TreeViewHandlers::TreeView1DragOver(bool fromPageViewer, NodeId id) const {
    if (!fromPageViewer) return false;
    const DocTreeNode* n = w_.tree.find(id);
    if (!n || n->level != NodeLevel::Form) return false;
    // Not onto the current page's own form node.
    const std::string page = w_.ui.currentPageFile();
    if (!page.empty()) {
        std::string pageDoc;
        if (support::isPlainComponent(w_.sel.FCurCaseNo))
            pageDoc = w_.ops.getDocDirByPath(fs::path(page).parent_path(), w_.sel.FCurCaseNo);
        if (n->formCode == control::formCodeOfFile(page) && n->docDir == pageDoc) return false;
    }
    if (n->docDir.empty()) return false;
    return n->caption.find(GetMsg("Attach")) == std::string::npos;
}

int TreeViewHandlers::countAllCasePages(const std::string& caseNo) const {
    int n = 0;
    std::vector<std::string> folders = w_.store.readList(w_.store.caseDocNoFile(caseNo));
    folders.push_back("Attach");
    folders.push_back("S_Attach");
    for (const auto& d : folders)
        if (support::isPlainComponent(d))
            n += static_cast<int>(w_.store.readList(w_.store.contextFile(caseNo, d)).size());
    return n;
}

void TreeViewHandlers::copyPageInto(const std::string& p, const std::string& caseNo, const std::string& docDir,
                                    const std::string& name) {
    // Under the pending name; the copy takes its name with its list line.
    const fs::path pending = control::PageCommit::pendingPath(w_.store.docFolder(caseNo, docDir), name);
    control::copyFileReplacing(p, pending);
    try {
        control::PageCommit(w_.store).commit(caseNo, docDir, name);
    } catch (...) {
        std::error_code ec;
        fs::remove(pending, ec);
        throw;
    }
}

void TreeViewHandlers::TreeView1DragDrop(NodeId id) {
    TreeSelection& sel = w_.sel;
    DocTreeNode* n = w_.tree.find(id);
    DocTreeNode* caseNode = w_.tree.find(sel.FCaseNode);
    if (!n || n->level != NodeLevel::Form || !n->parent || !n->parent->parent || !caseNode) return;
    const std::string curCase = sel.FCurCaseNo;
    const NodeId caseNodeId = caseNode->id;
    // 1.
    const size_t childCount = caseNode->children.size();
    int attachLevel = 0;
    if (const DocTreeNode* doc = w_.tree.find(sel.FDocNode); doc && control::isAttachFolder(doc->docDir))
        if (const DocTreeNode* s = w_.tree.selected()) attachLevel = s->levelNo();
    // 2. The target comes from the node's own data.
    const std::string targetCase = n->caseNo;
    const std::string d = n->docDir;
    const std::string k = n->formCode;
    const NodeId targetCaseNode = n->parent->parent->id;
    const std::vector<std::string> marked = w_.ui.markedPageFiles();
    const fs::path sourceCaseFolder = w_.store.caseFolder(curCase);
    // 3.
    try {
        for (const std::string& p : marked) {
            const fs::path page(p);
            if (!support::isInsideRoot(page, sourceCaseFolder))
                throw std::runtime_error("the page \"" + p + "\" is not a page of the case \"" + curCase + "\"");
            const std::string name =
                control::makePageFileName(w_.ops.getDocPageCount(targetCase, d) + 1, k, page.extension().string());
            if (targetCase == curCase) {
                copyPageInto(p, targetCase, d, name);
                w_.ops.deletePageFile(page.parent_path(), page.filename().string(), curCase);
                w_.tree.select(caseNodeId);
                continue;
            }
            const bool lastPage = modeDeletesEmptyCase(w_.state.props.mode) && countAllCasePages(curCase) == 1;
            if (lastPage && w_.prompts.confirm(FormatMsg(GetMsg("移動後(%s)案件無影像,將刪除此案件,是否確定移動?"),
                                                         {curCase})) != PromptService::Answer::Yes)
                return;
            copyPageInto(p, targetCase, d, name);
            if (DocTreeNode* t = w_.tree.find(targetCaseNode)) {
                w_.builder().UpdateCaseCaption(t);
                w_.builder().BuildDocTree(t, targetCase);
            }
            w_.ClearCaseCheckResults(targetCase, targetCaseNode);
            if (lastPage) {
                control::CaseRemoval(w_.store).remove(curCase);
                w_.builder().RefreshCaseList();
                return;
            }
            w_.ops.deletePageFile(page.parent_path(), page.filename().string(), curCase);
            w_.ops.renumberPages(page.parent_path());
            w_.ClearCaseCheckResults(curCase, caseNodeId);
            w_.builder().RebuildCurrentCaseTree(curCase);
            // The source case shows the pages it has left.
            w_.builder().UpdateCaseCaption(w_.tree.find(caseNodeId));
            if (DocTreeNode* c = w_.tree.find(caseNodeId)) {
                if (c->children.size() == childCount && !c->children.empty())
                    w_.tree.select(c->children.front().get());
                else
                    w_.tree.select(c);
            }
            TreeView1Click();
        }
    } catch (const std::exception& e) {
        w_.reportError(GetMsg("搬移影像時發生錯誤"), e);
    }
    // 4.
    for (const std::string& p : marked) {
        try {
            if (support::isInsideRoot(p, sourceCaseFolder)) w_.ops.renumberPages(fs::path(p).parent_path());
        } catch (const std::exception& e) {
            w_.log(std::string("pages not renumbered: ") + e.what());
        }
    }
    w_.builder().BuildDocTree(w_.tree.find(caseNodeId), curCase);
    w_.ClearCaseCheckResults(curCase, caseNodeId);
    if (attachLevel) w_.builder().SelectAttachNode(attachLevel);
    w_.ui.treeChanged();
}

}  // namespace dokarscan::workspace
