#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "workspace/tree/DocTree.h"

namespace dokarscan::workspace {

// Shows a DocTree in a QTreeWidget. Items carry their node's handle; they are
// rebuilt only when nodes were added, deleted or reordered, otherwise captions,
// images, expansion and the current item are updated in place (so a sync from
// inside an item's own signal leaves the item alive).
class DocTreeWidgetFiller {
public:
    static constexpr int kNodeIdRole = Qt::UserRole + 1;

    void sync(QTreeWidget* widget, const DocTree& tree);

    static NodeId nodeIdOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* itemOf(NodeId id) const;
    // True while sync changes the widget (its signals are the filler's own).
    bool syncing() const { return syncing_; }

private:
    void rebuild(QTreeWidget* widget, const DocTree& tree);
    void update(const DocTreeNode& node);
    // One icon per image, which every item showing it shares.
    const QIcon& icon(int image);

    QTreeWidget* widget_ = nullptr;
    std::uint64_t revision_ = UINT64_MAX;
    std::unordered_map<NodeId, QTreeWidgetItem*> items_;
    std::map<int, QIcon> icons_;
    bool syncing_ = false;
};

}  // namespace dokarscan::workspace
