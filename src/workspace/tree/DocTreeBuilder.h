#pragma once

#include <string>
#include <vector>

#include "workspace/tree/DocTree.h"

namespace dokarscan::workspace {

struct TreePorts;
class TreeStorePort;
class TreeModelPort;
class TreeUi;
class TreePrompts;

// Builds the document tree from the list files of the case store: the root
// for the whole store, a node per case, per document and per form, with their
// captions and images, and answers the questions other parts ask of the tree.
class DocTreeBuilder {
public:
    explicit DocTreeBuilder(const TreePorts& ports);

    // Image indexes of the tree's image list.
    enum Image {
        kRootImage = 0,
        kCaseImage = 1,
        kDocImage = 2,
        kFormImage = 4,
        kCaseFailedImage = 5,
        kCaseAcceptedImage = 7,
        kDocFromImage = 8,
        kDocToImage = 9
    };

    // Rebuilds the whole tree and resets the workspace around it.
    void RefreshCaseList();
    // Deletes the case node's children and builds its document and form nodes.
    void BuildDocTree(DocTreeNode* caseNode, const std::string& caseNo);
    void RebuildCurrentCaseTree(const std::string& caseNo);
    // BuildDocTree, then selects again what a selected node of the case stood
    // for (its document, or its form by code), or the case when that is gone.
    // The selection handler is left to the caller.
    void BuildDocTreeKeepingSelection(DocTreeNode* caseNode, const std::string& caseNo);
    // The root caption with the current counts of cases and pages.
    void UpdateCaseListCaption();
    // The case node's caption with the case's current page count.
    void UpdateCaseCaption(DocTreeNode* caseNode);
    // Groups the pages of one document by form code and numbers them from 001.
    // Nothing changes when the pages already stand so; a failed rename undoes
    // the renames done and throws with the list file untouched.
    void RenumberDocPagesByForm(const std::string& caseNo, const std::string& docDir);

    // Some child of the node stands for this form code.
    static bool HasChildDocNo(const DocTreeNode* node, const std::string& code);
    bool HasNoUnassignedCase() const;
    bool HasNoUnclassifiedDoc() const;
    // Selects (without the selection handler) the unclassified document of the
    // selected case (level 2) or its first form (level 3).
    void SelectAttachNode(int level);
    // Selects the last child of the case node that stands for the folder.
    void SelectDocNode(DocTreeNode* caseNode, const std::string& docDir);

    // Captions as the operator sees them.
    static std::string rootCaption(const std::string& modeName, int cases, int pages);
    static std::string caseCaption(const std::string& caseNo, int pages);
    static std::string docCaption(const std::string& name, const std::string& docDir, int copies);
    static std::string formCaption(const std::string& name, const std::string& formCode, int pages);

    // The list as one comma text line for the log (items with a blank, a
    // control character, a comma or a quote are quoted, quotes doubled).
    static std::string commaText(const std::vector<std::string>& items);

private:
    DocTreeNode* addDocNode(DocTreeNode* caseNode, const std::string& caseNo, const std::string& docDir,
                            const std::string& name, int copies, int image);
    DocTreeNode* addFormNode(DocTreeNode* docNode, const std::string& caseNo, const std::string& formCode,
                             const std::vector<std::string>& pages);
    // The unclassified node of a folder; false when the build of the case ends
    // here (the folder has no page list).
    bool addAttachNode(DocTreeNode* caseNode, const std::string& caseNo, const std::string& folder);
    // The root caption and count for these totals.
    void setRootCounts(int cases, int pages);
    void buildDocument(DocTreeNode* caseNode, const std::string& caseNo, const std::string& docDir,
                       const std::string& copiesLine);

    TreeStorePort& data_;
    TreeModelPort& model_;
    TreeUi& window_;
    TreePrompts& prompts_;
};

}  // namespace dokarscan::workspace
