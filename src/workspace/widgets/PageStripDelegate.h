#pragma once

#include <QStyledItemDelegate>

namespace dokarscan::workspace {

// Draws a thumbnail: its picture in a 150-pixel panel, 4 pixels apart, and a
// blue 3-pixel frame around a marked one. A page that could not be read is a
// small empty panel.
class PageStripDelegate : public QStyledItemDelegate {
public:
    static constexpr int kPanelWidth = 150;
    static constexpr int kGap = 4;
    static constexpr int kPlaceholderHeight = 24;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace dokarscan::workspace
