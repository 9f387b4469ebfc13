#include "workspace/DocTree.h"

#include <algorithm>
#include <cctype>

namespace dokarscan::workspace {

void DocTree::clear() {
    root_.reset();
    index_.clear();
    selected_ = 0;
    ++revision_;
}

DocTreeNode* DocTree::addRoot(std::string caption, int image) {
    clear();
    root_ = std::make_unique<DocTreeNode>();
    root_->id = nextId_++;
    root_->level = NodeLevel::Root;
    root_->caption = std::move(caption);
    root_->image = image;
    index_[root_->id] = root_.get();
    return root_.get();
}

DocTreeNode* DocTree::addChild(DocTreeNode* parent, NodeLevel level, std::string caption, int image) {
    auto node = std::make_unique<DocTreeNode>();
    node->id = nextId_++;
    node->level = level;
    node->caption = std::move(caption);
    node->image = image;
    node->parent = parent;
    DocTreeNode* raw = node.get();
    index_[raw->id] = raw;
    parent->children.push_back(std::move(node));
    ++revision_;
    return raw;
}

void DocTree::forget(DocTreeNode* node) {
    for (auto& c : node->children) forget(c.get());
    index_.erase(node->id);
    if (selected_ == node->id) selected_ = 0;
}

void DocTree::deleteChildren(DocTreeNode* node) {
    if (!node || node->children.empty()) return;
    for (auto& c : node->children) forget(c.get());
    node->children.clear();
    ++revision_;
}

bool DocTree::captionLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void DocTree::sortChildren(DocTreeNode* node) {
    if (!node) return;
    std::stable_sort(node->children.begin(), node->children.end(),
                     [](const auto& x, const auto& y) { return captionLess(x->caption, y->caption); });
    ++revision_;
}

DocTreeNode* DocTree::find(NodeId id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second;
}

int DocTree::indexOf(const DocTreeNode* node) {
    if (!node || !node->parent) return -1;
    const auto& siblings = node->parent->children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return static_cast<int>(i);
    return -1;
}

void DocTree::expandAll(DocTreeNode* node) {
    if (!node) return;
    node->expanded = true;
    for (auto& c : node->children) expandAll(c.get());
}

}  // namespace dokarscan::workspace
