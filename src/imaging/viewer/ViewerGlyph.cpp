/*
 * Draws the viewer's tool and zoom pictures with QPainter on a 32-unit grid scaled to the
 * requested pixel size, and builds icons that prefer the desktop theme's named icon.
 * DrawViewerGlyph sets the scale and a dark blue, round-capped pen, then each glyph draws in fixed
 * grid coordinates using the helpers for white sheets, filled arrow heads, turn arcs and percent
 * labels. ViewerIcon draws each glyph at four sizes as the fallback for the theme lookup.
 */
#include "imaging/viewer/ViewerGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace dokarscan::imaging {

namespace {

// Theme icon names per glyph; Zoom50 and Zoom25 share the zoom-out icon.
const char* themeName(ViewerGlyph g) {
    switch (g) {
        case ViewerGlyph::Magnifier:
            return "zoom-in";
        case ViewerGlyph::ZoomRect:
            return "zoom-select";
        case ViewerGlyph::Hand:
            return "transform-browse";
        case ViewerGlyph::TurnLeft:
            return "object-rotate-left";
        case ViewerGlyph::Turn180:
            return "object-flip-vertical";
        case ViewerGlyph::TurnRight:
            return "object-rotate-right";
        case ViewerGlyph::AllFullPage:
            return "zoom-fit-best";
        case ViewerGlyph::FitHeight:
            return "zoom-fit-height";
        case ViewerGlyph::FitWidth:
            return "zoom-fit-width";
        case ViewerGlyph::OriginalSize:
            return "zoom-original";
        case ViewerGlyph::Overview:
            return "zoom-fit-page";
        case ViewerGlyph::Zoom50:
        case ViewerGlyph::Zoom25:
            return "zoom-out";
        case ViewerGlyph::LayoutOne:
            return "view-fullscreen";
        case ViewerGlyph::LayoutWithStrip:
            return "view-split-left-right";
    }
    // Reached only for a value outside the enum.
    return "";
}

// A sheet of paper in the unit square's middle.
void sheet(QPainter& p, const QRectF& r) {
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// Fills a triangle with its tip at `tip`, pointing along angleDeg in screen terms (0 right, 90
// down); its base lies len behind the tip and is 1.2 len wide. At -90 and len 4, a tip at (5, 3)
// gets its base at y = 7, so the head points up.
void arrowHead(QPainter& p, QPointF tip, double angleDeg, double len) {
    QPainterPath path;
    const double a = angleDeg * 3.14159265358979 / 180.0;
    const QPointF back(-std::cos(a) * len, -std::sin(a) * len);
    const QPointF side(-std::sin(a) * len * 0.6, std::cos(a) * len * 0.6);
    path.moveTo(tip);
    path.lineTo(tip + back + side);
    path.lineTo(tip + back - side);
    path.closeSubpath();
    // The head is filled in the pen's colour, and that brush stays set after the call.
    p.setBrush(p.pen().color());
    p.drawPath(path);
}

// A turn arrow around the middle from `start` degrees over `span` degrees
// (Qt's angles: counter-clockwise, 0 at three o'clock).
void turnArrow(QPainter& p, double start, double span) {
    // A circle of radius 8 round the grid's middle (16, 16); drawArc takes sixteenths of a degree.
    const QRectF arc(8, 8, 16, 16);
    p.setBrush(Qt::NoBrush);
    p.drawArc(arc, static_cast<int>(start * 16), static_cast<int>(span * 16));
    const double end = (start + span) * 3.14159265358979 / 180.0;
    // Qt's angles run with y up, hence the minus before the sine.
    const QPointF tip(16 + 8 * std::cos(end), 16 - 8 * std::sin(end));
    // The head points along the arc's direction at its end.
    const double dir = (span > 0 ? -90.0 : 90.0) - (start + span);
    arrowHead(p, tip, dir, 5);
}

void percentText(QPainter& p, const QString& text) {
    sheet(p, QRectF(7, 4, 18, 24));
    QFont f = p.font();
    // The pixel size is in grid units, so the label scales with the glyph.
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 10, 24, 12), Qt::AlignCenter, text);
}

}  // namespace

QPixmap DrawViewerGlyph(ViewerGlyph glyph, int size) {
    QPixmap pm(size, size);
    // Filled first because a new QPixmap's contents are undefined.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Everything below is in a 32 x 32 grid; at size 16 each unit is half a pixel.
    p.scale(size / 32.0, size / 32.0);
    const QColor ink(30, 60, 120);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    switch (glyph) {
        case ViewerGlyph::Magnifier:
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QRectF(5, 5, 15, 15));
            p.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(18, 18), QPointF(27, 27));
            break;
        case ViewerGlyph::ZoomRect:
            // A dashed selection rectangle with a small magnifier at its lower right corner.
            p.setPen(QPen(ink, 2, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(4, 4, 18, 14));
            p.setPen(QPen(ink, 2));
            p.setBrush(QColor(220, 235, 255));
            p.drawEllipse(QRectF(14, 14, 10, 10));
            p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(23, 23), QPointF(28, 28));
            break;
        case ViewerGlyph::Hand: {
            p.setBrush(QColor(255, 228, 196));
            QPainterPath hand;
            hand.addRoundedRect(QRectF(8, 14, 16, 14), 4, 4);
            // Four fingers 4 units wide side by side over the palm; the outer two start 3 units
            // lower.
            for (int i = 0; i < 4; ++i)
                hand.addRoundedRect(QRectF(8 + i * 4, 5 + (i == 0 || i == 3 ? 3 : 0), 4, 12), 2, 2);
            // simplified() merges the overlapping palm and fingers into one outline, so no inner
            // edges are stroked.
            p.drawPath(hand.simplified());
            break;
        }
        case ViewerGlyph::TurnLeft:
            // A positive span runs counter-clockwise, here from -30 to 210; TurnRight mirrors it
            // from 210 back to -30.
            turnArrow(p, -30, 240);
            break;
        case ViewerGlyph::Turn180:
            turnArrow(p, 0, 180);
            p.drawLine(QPointF(6, 26), QPointF(26, 26));
            break;
        case ViewerGlyph::TurnRight:
            turnArrow(p, 210, -240);
            break;
        case ViewerGlyph::AllFullPage:
            sheet(p, QRectF(9, 8, 14, 18));
            p.setBrush(Qt::NoBrush);
            // A frame round the sheet marks the whole page fitting the view.
            p.drawRect(QRectF(3, 3, 26, 26));
            break;
        case ViewerGlyph::FitHeight:
            sheet(p, QRectF(10, 6, 12, 20));
            p.drawLine(QPointF(5, 3), QPointF(5, 29));
            arrowHead(p, QPointF(5, 3), -90, 4);
            arrowHead(p, QPointF(5, 29), 90, 4);
            break;
        case ViewerGlyph::FitWidth:
            sheet(p, QRectF(6, 10, 20, 14));
            p.drawLine(QPointF(3, 5), QPointF(29, 5));
            arrowHead(p, QPointF(3, 5), 180, 4);
            arrowHead(p, QPointF(29, 5), 0, 4);
            break;
        case ViewerGlyph::OriginalSize:
            percentText(p, "1:1");
            break;
        case ViewerGlyph::Overview:
            sheet(p, QRectF(6, 4, 20, 24));
            p.setBrush(QColor(220, 235, 255));
            p.drawRect(QRectF(10, 9, 9, 7));
            break;
        case ViewerGlyph::Zoom50:
            percentText(p, "50%");
            break;
        case ViewerGlyph::Zoom25:
            percentText(p, "25%");
            break;
        case ViewerGlyph::LayoutOne:
            // One large page, its lines showing, so the button never looks empty.
            sheet(p, QRectF(5, 5, 22, 22));
            p.setBrush(QColor(90, 90, 90));
            for (int i = 0; i < 4; ++i) p.drawRect(QRectF(9, 10 + i * 4, 14, 1));
            break;
        case ViewerGlyph::LayoutWithStrip:
            sheet(p, QRectF(12, 5, 16, 22));
            // Three small sheets 8 units apart to the left of the large one.
            for (int i = 0; i < 3; ++i) sheet(p, QRectF(4, 5 + i * 8, 6, 6));
            break;
    }
    return pm;
}

QIcon ViewerIcon(ViewerGlyph glyph) {
    QIcon drawn;
    // The fallback gets a pixmap at each of these sizes rather than one scaled picture.
    for (int size : {16, 24, 32, 48}) drawn.addPixmap(DrawViewerGlyph(glyph, size));
    // fromTheme returns the drawn icon when the theme has no icon of that name.
    return QIcon::fromTheme(QString::fromLatin1(themeName(glyph)), drawn);
}

}  // namespace dokarscan::imaging
