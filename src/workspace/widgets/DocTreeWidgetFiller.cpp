/*
 * Mirrors a DocTree into a QTreeWidget. sync rebuilds every item only when the widget changed, the
 * tree's revision moved, or the widget's top level no longer matches the root and its child count.
 * Otherwise it updates each node's caption, icon and expansion in place and makes the tree's
 * selected node current. items_ maps node ids to items: rebuild fills it and itemOf reads it. Work
 * is done with the widget's signals blocked and syncing_ set.
 */
#include "workspace/widgets/DocTreeWidgetFiller.h"

#include <QSignalBlocker>

#include "workspace/widgets/TreeImageList.h"

namespace dokarscan::workspace {

NodeId DocTreeWidgetFiller::nodeIdOf(const QTreeWidgetItem* item) {
    // A null item, or one without the role, yields 0.
    return item ? item->data(0, kNodeIdRole).toULongLong() : 0;
}

QTreeWidgetItem* DocTreeWidgetFiller::itemOf(NodeId id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void DocTreeWidgetFiller::rebuild(QTreeWidget* widget, const DocTree& tree) {
    widget->clear();
    items_.clear();
    tree.forEach([&](const DocTreeNode& n) {
        // forEach must reach a parent before its children, since the parent's item is looked up
        // here; a node without a parent becomes a top-level item.
        QTreeWidgetItem* item = n.parent ? new QTreeWidgetItem(itemOf(n.parent->id)) : new QTreeWidgetItem(widget);
        item->setData(0, kNodeIdRole, QVariant::fromValue<qulonglong>(n.id));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled);
        items_[n.id] = item;
    });
}

const QIcon& DocTreeWidgetFiller::icon(int image) {
    auto it = icons_.find(image);
    if (it == icons_.end()) it = icons_.emplace(image, treeImage(image)).first;
    return it->second;
}

void DocTreeWidgetFiller::update(const DocTreeNode& n) {
    QTreeWidgetItem* item = itemOf(n.id);
    if (!item) return;
    const QString caption = QString::fromStdString(n.caption);
    if (item->text(0) != caption) {
        item->setText(0, caption);
        // The tree's column ends at its edge, which cuts long captions (form
        // codes, counts): the whole caption shows as a tip.
        item->setToolTip(0, caption);
    }
    // The stored value is image + 1, so a new item's empty data (0) never matches; image 0 is
    // stored as 1.
    if (item->data(0, Qt::UserRole + 2).toInt() != n.image + 1) {
        // A painted image of its own for each item would cost every case
        // of a large store its pixels.
        item->setIcon(0, icon(n.image));
        item->setData(0, Qt::UserRole + 2, n.image + 1);
    }
    if (item->isExpanded() != n.expanded) item->setExpanded(n.expanded);
}

void DocTreeWidgetFiller::sync(QTreeWidget* widget, const DocTree& tree) {
    if (!widget) return;
    syncing_ = true;
    {
        // Scoped so signals are unblocked before syncing_ is cleared.
        const QSignalBlocker block(widget);
        // Items someone else put in the widget are replaced by the model's.
        const DocTreeNode* root = tree.root();
        // For a root with 3 children, the widget must hold exactly one top-level item carrying the
        // root's id with exactly 3 children; with no root, it must be empty.
        const bool ours = root ? widget->topLevelItemCount() == 1 && nodeIdOf(widget->topLevelItem(0)) == root->id &&
                                     widget->topLevelItem(0)->childCount() == static_cast<int>(root->children.size())
                               : widget->topLevelItemCount() == 0;
        // widget_ starts null, so the first sync with any widget rebuilds.
        if (widget != widget_ || tree.revision() != revision_ || !ours) {
            rebuild(widget, tree);
            widget_ = widget;
            revision_ = tree.revision();
        }
        tree.forEach([&](const DocTreeNode& n) { update(n); });
        QTreeWidgetItem* current = tree.selected() ? itemOf(tree.selected()->id) : nullptr;
        // With no selected node this clears the widget's current item.
        if (widget->currentItem() != current) widget->setCurrentItem(current);
        if (current) {
            if (!current->isSelected()) current->setSelected(true);
            widget->scrollToItem(current);
        }
    }
    syncing_ = false;
}

}  // namespace dokarscan::workspace
