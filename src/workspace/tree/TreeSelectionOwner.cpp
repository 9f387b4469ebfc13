/*
 * Keeps the only writable TreeSelection and the control state's selected case number in step with
 * the tree. pick fills both from a node, the setters store lists the selection handler loads, and
 * addCaseNode finds or creates a case node under the root. The case number is written through a
 * reference into the state, and the selection's FCurCaseNo refers to that same string, so readers
 * see each change at once.
 */
#include "workspace/tree/TreeSelectionOwner.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/AttachFolder.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::workspace {

TreeSelectionOwner::TreeSelectionOwner(std::string& curCaseNo, const std::filesystem::path& caseRoot, DocTree& tree,
                                       TreeUi& ui)
    : caseNo_(curCaseNo), caseRoot_(caseRoot), tree_(tree), ui_(ui), sel_(curCaseNo) {}

// A slash is added only when the root lacks one, so "/cases" and "/cases/" both give "/cases/A1/"
// for case "A1"; an empty root gives "A1/".
std::string TreeSelectionOwner::caseDirOf(const std::string& caseNo) const {
    std::string root = caseRoot_.string();
    if (!root.empty() && root.back() != '/') root += '/';
    return root + caseNo + "/";
}

void TreeSelectionOwner::pick(const DocTreeNode& node) {
    // Everything a node sets is cleared first, so a root pick leaves no case, folder, form or node
    // from the last selection; FDocNoList, FCustomDocNoList and FCaseList are kept.
    caseNo_.clear();
    sel_.FCurCaseDir.clear();
    sel_.FCurDocDir.clear();
    sel_.FCurDocNo.clear();
    sel_.FCurFormID.clear();
    sel_.FCurFormCode.clear();
    sel_.FContextList.clear();
    sel_.FCaseNode = sel_.FDocNode = sel_.FFormNode = 0;
    if (node.level == NodeLevel::Root) return;
    // A form's document is its parent; for a document node it is the node itself.
    const DocTreeNode* doc = node.level == NodeLevel::Form ? node.parent : &node;
    if (node.level == NodeLevel::Case) {
        sel_.FCaseNode = node.id;
    } else {
        sel_.FFormNode = node.level == NodeLevel::Form ? node.id : 0;
        sel_.FDocNode = doc ? doc->id : 0;
        // The case is the document's parent; a missing document or parent leaves 0.
        sel_.FCaseNode = doc && doc->parent ? doc->parent->id : 0;
        sel_.FCurDocDir = node.docDir;
        sel_.FCurDocNo = control::baseDocDir(node.docDir);
    }
    if (node.level == NodeLevel::Form) {
        sel_.FCurFormCode = node.formCode;
        // An unclassified folder's code stays in FCurFormCode but leaves FCurFormID empty, so
        // later steps treat the node as the whole document.
        sel_.FCurFormID = control::isAttachFolder(node.formCode) ? std::string() : node.formCode;
    }
    caseNo_ = node.caseNo;
    sel_.FCurCaseDir = caseDirOf(node.caseNo);
}

void TreeSelectionOwner::setContextList(std::vector<std::string> pages) { sel_.FContextList = std::move(pages); }
void TreeSelectionOwner::setDocNoList(std::vector<std::string> docs) { sel_.FDocNoList = std::move(docs); }
void TreeSelectionOwner::setCustomDocNoList(std::vector<std::string> docs) { sel_.FCustomDocNoList = std::move(docs); }
void TreeSelectionOwner::setCaseList(std::vector<std::string> cases) { sel_.FCaseList = std::move(cases); }
void TreeSelectionOwner::setRightDown(bool down) { sel_.FTreeRightDown = down; }

void TreeSelectionOwner::forgetNodes() { sel_.FCaseNode = sel_.FDocNode = sel_.FFormNode = 0; }

void TreeSelectionOwner::forgetCaseDir() { sel_.FCurCaseDir.clear(); }

// Only the case number and folder change; the node ids stay as they were.
void TreeSelectionOwner::followRenumberedCase(const std::string& caseNo) {
    caseNo_ = caseNo;
    sel_.FCurCaseDir = caseDirOf(caseNo);
}

DocTreeNode* TreeSelectionOwner::addCaseNode(const std::string& caseNo) {
    DocTreeNode* root = tree_.root();
    if (!root) return nullptr;
    DocTreeNode* node = nullptr;
    // Only direct children of the root that are case-level nodes with the same number match.
    for (const auto& c : root->children) {
        if (c->level == NodeLevel::Case && c->caseNo == caseNo) {
            node = c.get();
            break;
        }
    }
    if (node) {
        // The case's local copy was just replaced: its node starts over
        // rather than a second one appearing.
        tree_.deleteChildren(node);
        node->caption = caseNo;
        node->count = 0;
        // An existing node is emptied and reset to the caption, count and image a new case node
        // gets.
        node->image = 2;
    } else {
        node = tree_.addChild(root, NodeLevel::Case, caseNo, 2);
    }
    node->caseNo = caseNo;
    node->name = caseNo;
    // Only FCaseNode changes here; the case number and folders keep their last values.
    sel_.FCaseNode = node->id;
    ui_.treeChanged();
    return node;
}

}  // namespace dokarscan::workspace
