#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace dokarscan::workspace {

// Stable handle of a tree node; 0 is no node. A handle of a deleted node finds
// nothing, so a selection kept across a rebuild can never reach a stale node.
using NodeId = std::uint64_t;

enum class NodeLevel { Root = 0, Case = 1, Document = 2, Form = 3 };

// One node of the document tree. Besides the caption the operator sees, a node
// keeps the case, folder and form it stands for, so that no operation ever has
// to read them back out of a caption.
struct DocTreeNode {
    NodeId id = 0;
    NodeLevel level = NodeLevel::Root;
    std::string caption;
    int image = 0;         // index into the tree's 16 x 16 image list
    std::string name;      // shown name: mode name (root), case number, document or form name
    std::string caseNo;    // every level below the root
    std::string docDir;    // documents and forms: the document folder
    std::string formCode;  // forms: the form code ("" for pages without a form)
    int count = 0;         // pages (root, case, form) or copies (document)
    bool expanded = false;
    DocTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<DocTreeNode>> children;

    int levelNo() const { return static_cast<int>(level); }
};

// The document tree as plain data: a root, case nodes, document nodes and form
// nodes, rebuilt from the list files and never edited page by page. Views fill
// themselves from it; `revision()` changes whenever nodes are added, deleted or
// reordered, so a view knows when it has to rebuild its items.
class DocTree {
public:
    DocTree() = default;
    DocTree(const DocTree&) = delete;
    DocTree& operator=(const DocTree&) = delete;

    DocTreeNode* root() const { return root_.get(); }
    // Deletes every node (the selection goes with them).
    void clear();
    DocTreeNode* addRoot(std::string caption, int image);
    DocTreeNode* addChild(DocTreeNode* parent, NodeLevel level, std::string caption, int image);
    void deleteChildren(DocTreeNode* node);
    // Orders the node's children by caption as the platform's tree does.
    void sortChildren(DocTreeNode* node);

    DocTreeNode* find(NodeId id) const;
    // Position of the node among its parent's children; -1 for the root or none.
    static int indexOf(const DocTreeNode* node);

    // The selected node; selecting from code does not run the selection handler.
    DocTreeNode* selected() const { return find(selected_); }
    void select(const DocTreeNode* node) { selected_ = node ? node->id : 0; }
    void select(NodeId id) { selected_ = find(id) ? id : 0; }

    static void expandAll(DocTreeNode* node);

    std::uint64_t revision() const { return revision_; }
    // Visits every node, parents before children, in order.
    template <class F>
    void forEach(F&& f) const {
        if (root_) visit(root_.get(), f);
    }

    // Caption order of the platform's tree, the locale's order of text in the
    // code page: letters compare without regard to ASCII case, ties are broken
    // by the exact bytes.
    static bool captionLess(const std::string& a, const std::string& b);
    // What captionLess compares first.
    static std::vector<int> captionKey(const std::string& caption);

private:
    template <class F>
    static void visit(DocTreeNode* n, F& f) {
        f(*n);
        for (auto& c : n->children) visit(c.get(), f);
    }
    void forget(DocTreeNode* node);

    std::unique_ptr<DocTreeNode> root_;
    std::unordered_map<NodeId, DocTreeNode*> index_;
    NodeId nextId_ = 1;
    NodeId selected_ = 0;
    std::uint64_t revision_ = 0;
};

}  // namespace dokarscan::workspace
