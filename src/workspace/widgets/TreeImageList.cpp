/*
 * Builds the tree's icons on demand. treeImage paints a 16 x 16 transparent pixmap with one of
 * three shape helpers, chosen and coloured by the index: a folder, a page, or a page with a
 * two-pixel arrow in its lower right. Indexes the switch does not name, such as 3, 6 or any
 * negative one, give a fully transparent icon.
 */
#include "workspace/widgets/TreeImageList.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace dokarscan::workspace {

namespace {

// A page outline with its top right corner cut off from (10,1) to (13,4), and two short horizontal
// lines across it.
void drawPage(QPainter& p, const QColor& fill) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(fill);
    p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
    p.drawLine(5, 6, 11, 6);
    p.drawLine(5, 9, 11, 9);
}

void drawFolder(QPainter& p, const QColor& fill) {
    p.setPen(QColor(60, 60, 60));
    p.setBrush(fill);
    p.drawRect(1, 4, 13, 9);
    p.drawRect(1, 2, 5, 2);
}

// inward puts the head at the left end (x 9), outward at the right end (x 15); both arrows lie on
// row 12, over the page's lower right.
void drawArrow(QPainter& p, const QColor& colour, bool inward) {
    p.setPen(QPen(colour, 2));
    if (inward) {
        p.drawLine(15, 12, 9, 12);
        p.drawLine(9, 12, 11, 10);
    } else {
        p.drawLine(9, 12, 15, 12);
        p.drawLine(15, 12, 13, 10);
    }
}

}  // namespace

QIcon treeImage(int index) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    switch (index) {
        case 0:
            drawFolder(p, QColor(200, 200, 200));
            break;
        case 1:
            drawFolder(p, QColor(240, 200, 80));
            break;
        case 2:
            drawPage(p, Qt::white);
            break;
        case 4:
            drawPage(p, QColor(210, 230, 250));
            break;
        case 5:
            drawFolder(p, QColor(230, 80, 70));
            break;
        case 7:
            drawFolder(p, QColor(90, 190, 90));
            break;
        case 8:
            drawPage(p, Qt::white);
            drawArrow(p, QColor(40, 120, 220), true);
            break;
        case 9:
            drawPage(p, Qt::white);
            drawArrow(p, QColor(220, 120, 40), false);
            break;
        default:
            break;
    }
    // Ends the painter before the pixmap is wrapped, so every stroke is in it.
    p.end();
    return QIcon(pm);
}

}  // namespace dokarscan::workspace
