/*
 * Keeps a tree of nodes owned from root_ down through each node's children, with index_ mapping
 * ids to raw pointers for find. Ids come from nextId_, which clear does not reset, so an id is
 * never used for two nodes. revision_ rises on each added, removed or sorted node. Removing nodes
 * first drops their whole subtree from index_ and from selected_ through forget. Sorting orders
 * captions by captionKey, which ranks the code page bytes.
 */
#include "workspace/tree/DocTree.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "support/StringHelpers.h"
#include "support/TextCodec.h"

namespace dokarscan::workspace {

void DocTree::clear() {
    root_.reset();
    index_.clear();
    selected_ = 0;
    // nextId_ is kept, so an id held from the old tree cannot find a node of a new one.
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
    // `parent` must be a node of this tree; it takes ownership of the new child.
    parent->children.push_back(std::move(node));
    ++revision_;
    return raw;
}

void DocTree::forget(DocTreeNode* node) {
    // The whole subtree leaves the index before deleteChildren frees it, so find never returns a
    // freed node.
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

std::vector<int> DocTree::captionKey(const std::string& caption) {
    // The locale orders the code page's text, not UTF-8: Chinese names follow
    // the code page's order (stroke count for Big5), blanks and symbols come
    // before digits, digits before letters, letters before double-byte text.
    std::string bytes;
    try {
        bytes = support::TextCodec().encode(caption);
    } catch (const std::exception&) {
        bytes = caption;  // not text the code page can take: its own bytes
    }
    std::vector<int> key;
    key.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // A byte of 0x80 or more starts a double-byte character and takes the next byte with it; a
        // lead byte at the very end pairs with 0. Bytes 0xA4 0x40 give 0x30000 + 0xA400 + 0x40 =
        // 0x3A440.
        if (c >= 0x80) {
            const int trail = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[++i]) : 0;
            key.push_back(0x30000 + (c << 8) + trail);
        } else if (std::isalpha(c)) {
            // Letters compare without case: "B" and "b" both give 0x20062, above the digit "5" at
            // 0x10035 and a blank at 32.
            key.push_back(0x20000 + support::AsciiLower(static_cast<char>(c)));
        } else if (std::isdigit(c)) {
            key.push_back(0x10000 + c);
        } else {
            key.push_back(c);
        }
    }
    return key;
}

bool DocTree::captionLess(const std::string& a, const std::string& b) {
    const std::vector<int> x = captionKey(a), y = captionKey(b);
    // Keys compare element by element, so "a" comes before "ab"; equal keys, as for "B" and "b",
    // fall back to the raw bytes, putting "B" first.
    if (x != y) return x < y;
    return a < b;
}

void DocTree::sortChildren(DocTreeNode* node) {
    if (!node) return;
    // Each key is computed once per child rather than at each comparison.
    std::vector<std::pair<std::vector<int>, std::unique_ptr<DocTreeNode>>> keyed;
    keyed.reserve(node->children.size());
    for (auto& c : node->children) {
        std::vector<int> key = captionKey(c->caption);
        keyed.emplace_back(std::move(key), std::move(c));
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        return x.second->caption < y.second->caption;
    });
    // The sorted nodes go back into the same slots, so the count of children does not change.
    for (size_t i = 0; i < keyed.size(); ++i) node->children[i] = std::move(keyed[i].second);
    ++revision_;
}

DocTreeNode* DocTree::find(NodeId id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : it->second;
}

int DocTree::indexOf(const DocTreeNode* node) {
    // The root and a null node have no position and give -1; otherwise the siblings are searched
    // one by one.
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
