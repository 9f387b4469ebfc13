/*
 * Paints each strip row as a white panel inset by kGap, with the model's picture centred across
 * its top, or a grey outline when there is no picture. A blue frame is added when MarkedRole is
 * true. sizeHint gives the row the picture's height plus the gaps.
 */
#include "workspace/widgets/PageStripDelegate.h"

#include <QImage>
#include <QPainter>

#include "workspace/widgets/PageStripModel.h"

namespace dokarscan::workspace {

void PageStripDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    const QRect panel(option.rect.x() + kGap, option.rect.y() + kGap, kPanelWidth, option.rect.height() - 2 * kGap);
    painter->save();
    painter->fillRect(panel, Qt::white);
    if (!picture.isNull()) {
        // A picture 100 pixels wide is drawn (150 - 100) / 2 = 25 pixels in from the panel's left.
        painter->drawImage(panel.topLeft() + QPoint((kPanelWidth - picture.width()) / 2, 0), picture);
    } else {
        painter->setPen(Qt::gray);
        painter->drawRect(panel.adjusted(0, 0, -1, -1));
    }
    if (index.data(PageStripModel::MarkedRole).toBool()) {
        QPen pen(Qt::blue, 3);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // The frame extends 2 pixels beyond the panel, so it does not cover the picture.
        painter->drawRect(panel.adjusted(-2, -2, 1, 1));
    }
    painter->restore();
}

QSize PageStripDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
    // A 200-pixel-high picture gives a 158 x 208 row; no picture gives 158 x 32.
    const int h = picture.isNull() ? kPlaceholderHeight : picture.height();
    return {kPanelWidth + 2 * kGap, h + 2 * kGap};
}

}  // namespace dokarscan::workspace
