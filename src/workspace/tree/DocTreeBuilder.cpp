/*
 * Fills the document tree from the case store's list files. RefreshCaseList clears the tree and
 * the selection, adds a root, and for each case of the case list adds a case node whose documents
 * and forms BuildDocTree builds. buildDocument turns one document folder's page list into a
 * document node with its form nodes, renumbering the folder's pages by form code on the way, and
 * addAttachNode adds the unclassified folders at the end of a case. Captions carry page and copy
 * counts, which setRootCounts, UpdateCaseListCaption and UpdateCaseCaption refresh later. The
 * remaining methods answer questions about the built tree or select nodes in it, and tell the
 * window through treeChanged.
 */
#include "workspace/tree/DocTreeBuilder.h"

#include <algorithm>
#include <stdexcept>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerTables.h"
#include "control/store/AttachFolder.h"
#include "control/store/CaseCounts.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/FormLookup.h"
#include "control/store/PageRenaming.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "control/store/WarehouseScope.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/TreePorts.h"
#include "workspace/tree/TreeSelectionOwner.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::existsAtAll;
using control::isFile;
using support::FormatMsg;
using support::GetMsg;

namespace {

// An empty part counts as found in any text, because std::string::find returns 0 for it.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Case-insensitive order of form codes (ASCII letters folded), exact bytes on ties.
bool codeLess(const std::string& a, const std::string& b) {
    // Example: "ab" and "AB" are equal once folded, so the byte order decides and "AB" comes first
    // ('A' is 65, 'a' is 97). "ab" still precedes "Ac" because the folded comparison already
    // differs. Falling back to bytes keeps the order strict, so two distinct codes never count as
    // equal in std::stable_sort.
    if (const int order = support::CompareIgnoreAsciiCase(a, b); order != 0) return order < 0;
    return a < b;
}

}  // namespace

// Only references are kept, so the objects that TreePorts names must outlive the builder.
DocTreeBuilder::DocTreeBuilder(const TreePorts& ports)
    : data_(ports.data), model_(ports.model), window_(ports.window), prompts_(ports.prompts) {}

std::string DocTreeBuilder::rootCaption(const std::string& modeName, int cases, int pages) {
    // Each caption gets its format through GetMsg and fills the placeholders in argument order.
    // rootCaption is first built with zero counts and is rewritten by setRootCounts.
    return FormatMsg(GetMsg("%s-共%d筆共%d頁"), {modeName, cases, pages});
}
std::string DocTreeBuilder::caseCaption(const std::string& caseNo, int pages) {
    return FormatMsg(GetMsg("%s-%d頁"), {caseNo, pages});
}
std::string DocTreeBuilder::docCaption(const std::string& name, const std::string& docDir, int copies) {
    return FormatMsg(GetMsg("%s{%s}-%d份"), {name, docDir, copies});
}
std::string DocTreeBuilder::formCaption(const std::string& name, const std::string& formCode, int pages) {
    return FormatMsg(GetMsg("%s{%s}-%d頁"), {name, formCode, pages});
}

// Example: the items `a b`, `x` and `say "hi"` give `"a b",x,"say ""hi"""`. An empty list gives an
// empty string, and an empty item adds nothing between its commas.
std::string DocTreeBuilder::commaText(const std::vector<std::string>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        const std::string& item = items[i];
        bool quote = false;
        // Bytes are compared unsigned, so the UTF-8 bytes of non-ASCII text (0x80 and up) never
        // force quoting. Only blanks, control bytes, commas and quotes do.
        for (unsigned char ch : item)
            if (ch <= ' ' || ch == ',' || ch == '"') quote = true;
        if (!quote) {
            out += item;
            continue;
        }
        out += '"';
        for (char ch : item) {
            if (ch == '"') out += '"';
            out += ch;
        }
        out += '"';
    }
    return out;
}

// The window, the selection's case folder and its node references are reset before the tree is
// cleared. The root starts with zero counts, which the end of the method replaces when any case
// node was added.
void DocTreeBuilder::RefreshCaseList() {
    TreeSelectionOwner& sel = model_.selectionOwner();
    window_.resetForRefresh();
    sel.forgetCaseDir();
    // The tree starts again from a bare root.
    model_.tree().clear();
    sel.forgetNodes();
    const std::string& modeName = data_.store().settings().modeName;
    DocTreeNode* root = model_.tree().addRoot(rootCaption(modeName, 0, 0), kRootImage);
    root->name = modeName;
    // Case folders that hold nothing go.
    if (!data_.caseRoot().empty()) {
        try {
            // Removing empty case folders is best effort: a failure is logged and the refresh goes
            // on.
            support::RemoveEmptySubDirs(data_.caseRoot().string());
        } catch (const std::exception& e) {
            prompts_.log(std::string("empty case folders not removed: ") + e.what());
        }
    }
    // The case list is stored in the selection first, and the loop below walks that stored copy
    // (FCaseList).
    sel.setCaseList(data_.store().readList(data_.store().caseListFile()));
    // The root's totals are summed case by case; a case they cannot be
    // counted for leaves them to the caption's own count.
    bool totalsKnown = true;
    int totalPages = 0;
    // One node per listed case, its documents below it.
    for (const std::string& c : model_.selection().FCaseList) {
        // A line that is not one plain folder name gets no node and makes the totals unknown, so
        // the root caption falls back to a full count.
        if (!support::isPlainComponent(c)) {
            prompts_.log("case list line \"" + c + "\" is not a plain folder name; not shown");
            totalsKnown = false;
            continue;
        }
        // Each list and mark file of the case is read once; what was read goes
        // with the case, so the refresh holds one case's lists at a time.
        const control::CaseStore::ReadOnce readOnce(data_.store());
        try {
            const fs::path caseFolder = data_.store().caseFolder(c);
            sel.setDocNoList(data_.store().readList(data_.store().caseDocNoFile(c)));
            std::error_code ec;
            // A case folder with no copies file gets one written with a "1" for each document
            // number just read; for example, three document numbers give three lines of "1". This
            // relies on FDocNoList having been set on the line above.
            if (!existsAtAll(data_.store().copiesFile(c)) && fs::is_directory(caseFolder, ec))
                data_.store().writeList(data_.store().copiesFile(c),
                                        std::vector<std::string>(model_.selection().FDocNoList.size(), "1"));
            // If this count throws, the catch below logs the case and no node is added for it.
            const int pages = data_.counts().countCasePages(c);
            DocTreeNode* node = model_.tree().addChild(root, NodeLevel::Case, caseCaption(c, pages), kCaseImage);
            node->caseNo = c;
            node->name = c;
            node->count = pages;
            BuildDocTree(node, c);
            // Images are set after BuildDocTree because it resets the case image to kCaseImage. A
            // case number containing the GetMsg("未配號") mark shows the failed image, and a check
            // result then overrides it: Accepted gives the accepted image and Failed the failed
            // one.
            if (contains(c, GetMsg("未配號"))) node->image = kCaseFailedImage;
            const CheckResultFiles::State checked = CheckResultFiles::stateOf(caseFolder);
            if (checked == CheckResultFiles::State::Accepted) {
                node->image = kCaseAcceptedImage;
                // An accepted case hides the check-help button in the window.
                window_.setCaseHelpVisible(false);
            } else if (checked == CheckResultFiles::State::Failed) {
                node->image = kCaseFailedImage;
            }
        } catch (const std::exception& e) {
            prompts_.log("case \"" + c + "\" not fully shown: " + e.what());
        }
        try {
            // Totals are counted apart from the node, so a case whose node failed above still adds
            // its pages. Only a failing count here makes the totals unknown.
            totalPages += data_.counts().countCaseTotalPages(c);
        } catch (const std::exception&) {
            totalsKnown = false;
        }
    }
    // The refresh ends on the open root.
    sel.forgetNodes();
    model_.tree().select(root);
    root->expanded = true;
    // With no case nodes, the root keeps the zero counts it was created with.
    if (root->children.empty()) {
        window_.treeChanged();
    } else if (totalsKnown) {
        setRootCounts(static_cast<int>(model_.selection().FCaseList.size()), totalPages);
    } else {
        // Some case was skipped or not counted, so UpdateCaseListCaption counts all cases afresh.
        // If that count also fails, it only logs, and the root keeps its zero counts.
        UpdateCaseListCaption();
    }
}

void DocTreeBuilder::setRootCounts(int cases, int pages) {
    DocTreeNode* root = model_.tree().root();
    // The root's name holds the mode name set in RefreshCaseList, so the caption is rebuilt from
    // that name rather than from the old caption.
    root->caption = rootCaption(root->name, cases, pages);
    root->count = pages;
    window_.treeChanged();
}

void DocTreeBuilder::UpdateCaseListCaption() {
    DocTreeNode* root = model_.tree().root();
    if (!root) return;
    int cases = 0, pages = 0;
    try {
        // countAllCases fills both totals. When it throws, the failure is logged and the old
        // caption and count stay.
        data_.counts().countAllCases(cases, pages);
    } catch (const std::exception& e) {
        prompts_.log(std::string("cases not counted: ") + e.what());
        return;
    }
    setRootCounts(cases, pages);
}

void DocTreeBuilder::UpdateCaseCaption(DocTreeNode* caseNode) {
    // Only case nodes are updated; null or any other level is ignored. A throwing page count
    // propagates to the caller with the caption unchanged.
    if (!caseNode || caseNode->level != NodeLevel::Case) return;
    caseNode->count = data_.counts().countCasePages(caseNode->caseNo);
    caseNode->caption = caseCaption(caseNode->caseNo, caseNode->count);
    window_.treeChanged();
}

void DocTreeBuilder::RebuildCurrentCaseTree(const std::string& caseNo) {
    // The case node is looked up by the selection's FCaseNode id. When that node is no longer in
    // the tree, BuildDocTree receives null and does nothing. caseNo is used as given, not read
    // from the node.
    BuildDocTree(model_.tree().find(model_.selection().FCaseNode), caseNo);
}

DocTreeNode* DocTreeBuilder::addDocNode(DocTreeNode* caseNode, const std::string& caseNo, const std::string& docDir,
                                        const std::string& name, int copies, int image) {
    DocTreeNode* n = model_.tree().addChild(caseNode, NodeLevel::Document, docCaption(name, docDir, copies), image);
    n->name = name;
    n->caseNo = caseNo;
    n->docDir = docDir;
    n->count = copies;
    return n;
}

DocTreeNode* DocTreeBuilder::addFormNode(DocTreeNode* docNode, const std::string& caseNo, const std::string& formCode,
                                         const std::vector<std::string>& pages) {
    const std::string name = data_.lookup().getFormName(caseNo, formCode);
    // The count comes from the document's full page list, matched by this form code inside
    // countFormPages. docDir is copied from the document node, so a form node alone tells its
    // folder.
    const int count = control::CaseCounts::countFormPages(pages, formCode);
    DocTreeNode* n = model_.tree().addChild(docNode, NodeLevel::Form, formCaption(name, formCode, count), kFormImage);
    n->name = name;
    n->caseNo = caseNo;
    n->docDir = docNode->docDir;
    n->formCode = formCode;
    n->count = count;
    return n;
}

bool DocTreeBuilder::HasChildDocNo(const DocTreeNode* node, const std::string& code) {
    // Only direct children are searched; a null node gives false.
    if (!node) return false;
    for (const auto& c : node->children)
        if (c->formCode == code) return true;
    return false;
}

void DocTreeBuilder::BuildDocTree(DocTreeNode* caseNode, const std::string& c) {
    if (!caseNode) return;
    prompts_.log("產文件樹開始");
    // The image is reset and every child dropped before anything is read. So if reading a list
    // throws, the case is left without document nodes and the exception goes to the caller.
    caseNode->image = kCaseImage;
    model_.tree().deleteChildren(caseNode);
    const control::CaseStore::ReadOnce readOnce(data_.store());
    const std::vector<std::string> docs = data_.store().readList(data_.store().caseDocNoFile(c));
    const std::vector<std::string> copies = data_.store().readList(data_.store().copiesFile(c));
    // A document that cannot be shown is logged; the others still are.
    for (size_t i = 0; i < docs.size(); ++i) {
        try {
            // Copies lines pair with document lines by position. A document past the end of the
            // copies list uses "1"; for example, three documents and two copies lines give the
            // third document "1".
            buildDocument(caseNode, c, docs[i], i < copies.size() ? copies[i] : "1");
        } catch (const std::exception& e) {
            prompts_.log("document \"" + docs[i] + "\" not shown: " + e.what());
        }
    }
    // The attachment folder, and in 件 mode the plain Attach folder too. One
    // without a page list ends the build there, and the end goes unlogged.
    bool goOn = addAttachNode(caseNode, c, data_.attachDir());
    // The plain Attach folder is added only in 件 mode, and only when the attach folder is not
    // already named Attach, so the same folder never gets two nodes.
    if (goOn && data_.store().settings().modeName == "件" && data_.attachDir() != "Attach")
        goOn = addAttachNode(caseNode, c, "Attach");
    if (goOn) prompts_.log("產文件樹結束");
    // treeChanged runs however the attach step ended.
    window_.treeChanged();
}

void DocTreeBuilder::BuildDocTreeKeepingSelection(DocTreeNode* caseNode, const std::string& c) {
    if (!caseNode) return;
    // The rebuild replaces the case's nodes: a selection among them is found
    // again by what it stood for.
    const DocTreeNode* was = model_.tree().selected();
    // The walk starts at the selected node's parent. So a selection of the case node itself, or of
    // a node outside this case, counts as not in the case, and nothing is reselected for it.
    bool inCase = false;
    for (const DocTreeNode* n = was ? was->parent : nullptr; n; n = n->parent) inCase = inCase || n == caseNode;
    const NodeLevel level = inCase ? was->level : NodeLevel::Case;
    const std::string docDir = inCase ? was->docDir : std::string();
    const std::string formCode = inCase ? was->formCode : std::string();
    BuildDocTree(caseNode, c);
    // When the rebuild left a selection in place, it is kept as it is.
    if (!inCase || model_.tree().selected()) return;
    const DocTreeNode* again = caseNode;
    // Among documents with the saved folder the last one wins. At form level, the last form with
    // the saved code in such a document wins. When nothing matches, the case node is selected.
    for (const auto& d : caseNode->children) {
        if (d->docDir != docDir) continue;
        if (level == NodeLevel::Document) again = d.get();
        for (const auto& f : d->children)
            if (level == NodeLevel::Form && f->formCode == formCode) again = f.get();
    }
    model_.tree().select(again);
    window_.treeChanged();
}

void DocTreeBuilder::buildDocument(DocTreeNode* caseNode, const std::string& c, const std::string& d,
                                   const std::string& copiesLine) {
    const auto& settings = data_.store().settings();
    const fs::path caseFolder = data_.store().caseFolder(c);
    const fs::path docFolder = data_.store().docFolder(c, d);
    // 3.1-3.2
    std::vector<std::string> pages = data_.store().readList(data_.store().contextFile(c, d));
    const std::string base = control::baseDocDir(d);
    // Whether the list was empty is noted before filtering. This tells a document listed without
    // pages apart from one whose pages were all filtered out.
    const bool listedEmpty = pages.empty();
    prompts_.log("FileList.Text=" + commaText(pages));
    // 3.3 Warehouse filter.
    if (data_.scope().warehouseFilter()) {
        // With the warehouse filter on, a document outside the allowed set keeps only pages that
        // are not existing server images. A page name that is not plain is never removed here.
        if (!data_.scope().isDocAllowed(base))
            std::erase_if(pages, [&](const std::string& p) {
                return support::isPlainComponent(p) && data_.lookup().isExistingServerImage(docFolder / p);
            });
    } else if (!data_.scope().isDocDirInWarehouseScope(base)) {
        return;
    }
    // 3.4-3.5
    prompts_.log("WH_category=" + settings.whCategory + ",Is_In_Wh=" + settings.isInWh +
                 ",FileList.Text=" + commaText(pages));
    // A listed document without pages (or folder) keeps its node, so the
    // operator can delete it; one whose pages are all filtered out has none.
    if (pages.empty() && !listedEmpty) return;
    // 3.6
    int copies = 0;
    try {
        // A copies line that cannot be parsed is logged and leaves copies at 0, which the caption
        // then shows.
        copies = control::parseCopies(copiesLine);
    } catch (const std::exception&) {
        prompts_.log("copies \"" + copiesLine + "\" of \"" + d + "\" is no number");
    }
    int image = kDocImage;
    // A document with both marks shows the F image, because the F mark is checked first.
    if (!data_.useCase().read('F', caseFolder, d).empty())
        image = kDocFromImage;
    else if (!data_.useCase().read('T', caseFolder, d).empty())
        image = kDocToImage;
    DocTreeNode* docNode = addDocNode(caseNode, c, d, data_.lookup().getDocName(c, base), copies, image);
    // 3.7 A custom document shows its one form.
    if (contains(d, "ZZZZZ") || contains(d, "YYYYY")) {
        // The custom document's form id comes from CustomDocs, and its form node is added even
        // when the page list is empty.
        addFormNode(docNode, c, data_.customDocs().formId(caseFolder, d), pages);
        model_.tree().sortChildren(docNode);
    }
    // 3.8
    if (pages.empty()) return;
    try {
        // Renaming failures are logged and the build continues. The page list read above still
        // holds the names from before renumbering, and renaming keeps each page's form code, so
        // the form lookups below are unaffected.
        RenumberDocPagesByForm(c, d);
    } catch (const std::exception& e) {
        prompts_.log("pages of \"" + d + "\" not renumbered: " + e.what());
    }
    // 3.9 Every form of the document's number and version that the form table knows.
    const auto& formIds = data_.tables().formIdList;
    const auto& formDocNos = data_.tables().formDocNoList;
    // Each page's code brings in every form id of the table that shares its document number and
    // version, not only forms that have pages; for example, two forms with the same number and
    // version both appear when only one has pages. After the first page of a code, that code is a
    // child, so later pages of it are skipped. A code the table lacks adds nothing. The two table
    // lists are walked side by side up to the shorter one.
    for (const std::string& p : pages) {
        const std::string code = control::formCodeOfFile(p);
        if (HasChildDocNo(docNode, code)) continue;
        const std::string docNo = data_.lookup().docNoOfForm(code);
        const std::string version = control::docVersionOfForm(code);
        for (size_t k = 0; k < formIds.size() && k < formDocNos.size(); ++k) {
            if (formDocNos[k] != docNo || control::docVersionOfForm(formIds[k]) != version) continue;
            if (HasChildDocNo(docNode, formIds[k])) continue;
            addFormNode(docNode, c, formIds[k], pages);
            model_.tree().sortChildren(docNode);
        }
    }
}

bool DocTreeBuilder::addAttachNode(DocTreeNode* caseNode, const std::string& c, const std::string& folder) {
    const fs::path dir = data_.store().caseFolder(c) / folder;
    std::error_code ec;
    // A missing folder adds nothing and lets the build go on.
    if (!fs::is_directory(dir, ec)) return true;
    const fs::path context = dir / control::kContextFile;
    if (!existsAtAll(context)) {
        // Only an empty folder goes: files without a page list are kept.
        if (!fs::remove(dir, ec) && ec)
            prompts_.log("unclassified folder \"" + dir.string() + "\" has no page list and is not empty; kept");
        return false;
    }
    const std::vector<std::string> pages = data_.store().readList(context);
    // The node's name comes from the attach folder setting even for the plain Attach folder, and
    // its copies are always 1.
    DocTreeNode* node = addDocNode(caseNode, c, folder, data_.lookup().getDocName(c, data_.attachDir()), 1, kDocImage);
    for (const std::string& p : pages) {
        const std::string code = control::formCodeOfFile(p);
        // Each distinct page code gets one form node, and each is counted over all of the folder's
        // pages.
        if (!HasChildDocNo(node, code)) addFormNode(node, c, code, pages);
    }
    return true;
}

void DocTreeBuilder::RenumberDocPagesByForm(const std::string& c, const std::string& d) {
    const fs::path g = data_.store().docFolder(c, d);
    const fs::path context = g / control::kContextFile;
    // A renaming left pending is finished before the list is read, so the names below match the
    // folder.
    control::PageRenaming(data_.store()).finishPending(g);
    if (!existsAtAll(context)) return;
    const std::vector<std::string> names = data_.store().readList(context);
    // Every name is checked before any rename. A name that is not a plain file name throws, and
    // nothing is renamed.
    for (const auto& n : names) support::requirePlainComponent(n, "頁面檔名");

    std::vector<std::string> codes;
    for (const auto& n : names) {
        const std::string code = control::formCodeOfFile(n);
        // Pages coded as an unclassified folder take no group; the second loop below appends them
        // at the end.
        if (control::isAttachFolder(code)) continue;
        if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    // Example: pages p0 coded B, p1 coded a and p2 coded B give the codes B, a, which sort to a,
    // B. The order is then p1, p0, p2, numbered 1, 2, 3.
    std::stable_sort(codes.begin(), codes.end(), codeLess);

    // New order: grouped by code; pages coded as an unclassified folder keep
    // their order after the others.
    std::vector<size_t> order;
    for (const auto& code : codes)
        for (size_t i = 0; i < names.size(); ++i)
            if (control::formCodeOfFile(names[i]) == code) order.push_back(i);
    // Indices not yet placed, which are the unclassified-folder pages, keep their relative order.
    for (size_t i = 0; i < names.size(); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);

    std::vector<std::string> oldNames, newNames;
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string& old = names[order[k]];
        oldNames.push_back(old);
        // Each page keeps its form code and extension and gets the number of its new position,
        // starting at 1.
        newNames.push_back(control::makePageFileName(static_cast<long long>(k) + 1, control::formCodeOfFile(old),
                                                     fs::path(old).extension().string()));
    }
    // When every new name equals the current name at the same place, no rename is run.
    if (newNames == names) return;

    // The journaled renaming survives a crash between the renames and the list.
    control::PageRenaming(data_.store()).run(g, oldNames, newNames, newNames);
}

bool DocTreeBuilder::HasNoUnassignedCase() const {
    const DocTreeNode* root = model_.tree().root();
    if (!root) return true;
    // A case counts as unassigned when its caption, built from the case number, contains this
    // mark. An empty tree gives true.
    const std::string mark = GetMsg("未配號");
    for (const auto& c : root->children)
        if (contains(c->caption, mark)) return false;
    return true;
}

bool DocTreeBuilder::HasNoUnclassifiedDoc() const {
    const DocTreeNode* root = model_.tree().root();
    if (!root) return true;
    // Only document captions are searched; they are built from the document name and folder.
    const std::string mark = GetMsg("未歸類");
    for (const auto& c : root->children)
        for (const auto& d : c->children)
            if (contains(d->caption, mark)) return false;
    return true;
}

void DocTreeBuilder::SelectAttachNode(int level) {
    DocTreeNode* caseNode = model_.tree().find(model_.selection().FCaseNode);
    // Levels other than 2 and 3, or a case node that is gone, do nothing.
    if (!caseNode || (level != 2 && level != 3)) return;
    for (const auto& d : caseNode->children) {
        // Only the first document whose folder is an unclassified folder is used. At level 3 with
        // no forms under it nothing is selected, but the window is still told and the search ends.
        if (!control::isAttachFolder(d->docDir)) continue;
        if (level == 2)
            model_.tree().select(d.get());
        else if (!d->children.empty())
            model_.tree().select(d->children.front().get());
        window_.treeChanged();
        return;
    }
}

void DocTreeBuilder::SelectDocNode(DocTreeNode* caseNode, const std::string& docDir) {
    if (!caseNode) return;
    DocTreeNode* found = nullptr;
    for (const auto& d : caseNode->children)
        if (d->docDir == docDir) found = d.get();
    if (found) {
        model_.tree().select(found);
        window_.treeChanged();
    }
}

}  // namespace dokarscan::workspace
