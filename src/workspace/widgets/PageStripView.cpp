/*
 * Turns mouse, key, wheel and drag events on the thumbnail strip into calls of the view's
 * callbacks, leaving every change of marks, order or store to whoever sets them. A left press
 * records where it landed and arms a drag. Moving past the platform's drag distance then starts a
 * drag, provided the press was on a marked thumbnail; the drag carries the current page's file
 * name in the page-viewer format. Each drop is judged per thumbnail: the dragged name and the file
 * under the mouse must both be non-empty, and CanDrop must agree. Up and Down are swallowed on
 * press and reported on release as a step of -1 or +1.
 */
#include "workspace/widgets/PageStripView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "workspace/widgets/PageDragFormat.h"
#include "workspace/widgets/PageStripDelegate.h"
#include "workspace/widgets/PageStripModel.h"

namespace dokarscan::workspace {

PageStripView::PageStripView(PageStripModel& model, QWidget* parent) : QListView(parent), model_(model) {
    setObjectName("PageStrip");
    setModel(&model);
    setItemDelegate(new PageStripDelegate(this));
    // The list's own selection stays off, so pressing a row never selects it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformItemSizes(false);
    setAcceptDrops(true);
    // Drops reach the viewport of a scroll area, not the view itself, so both must accept them.
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    // The drag leaves the strip too (the tree takes pages): a page-viewer
    // drag, as the viewers start.
    setProperty("componentKind", "ImageScrollBox");
}

void PageStripView::enterEvent(QEnterEvent* e) {
    // The mouse entering the strip gives it the focus, so that the wheel scrolls it.
    setFocus(Qt::MouseFocusReason);
    QListView::enterEvent(e);
}

void PageStripView::wheelEvent(QWheelEvent* e) {
    e->accept();
    // A notch up (120) moves the bar by -50 and a notch down moves it by +50. A delta of 40, or of
    // 240 for two notches reported at once, moves nothing.
    const int delta = e->angleDelta().y();
    // Finer wheels (steps of 40 and the like) and a strip without focus do nothing.
    if ((delta != kWheelStep && delta != -kWheelStep) || !hasFocus()) return;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -kWheelScroll : kWheelScroll));
}

std::string PageStripView::fileAt(const QPoint& pos) const {
    const QModelIndex i = indexAt(pos);
    // Empty when no thumbnail lies under the point, for example below the last row.
    return i.isValid() ? i.data(PageStripModel::FileRole).toString().toStdString() : std::string();
}

std::string PageStripView::draggedPage(const QMimeData* data) {
    if (!data || !data->hasFormat(kPageViewerDragFormat)) return {};
    return data->data(kPageViewerDragFormat).toStdString();
}

void PageStripView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    // Other buttons never reach QListView, so a right press changes nothing there; the menu comes
    // through contextMenuEvent.
    if (e->button() != Qt::LeftButton) {
        e->accept();
        return;
    }
    // Armed even on empty space: mouseMoveEvent checks the thumbnail at the press position before
    // any drag starts.
    armed_ = true;
    pressPos_ = e->position().toPoint();
    if (i.isValid() && OnThumbClick) {
        const auto mods = e->modifiers();
        OnThumbClick(i.row(), {mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier)});
    }
    setFocus();
    e->accept();
}

void PageStripView::mouseMoveEvent(QMouseEvent* e) {
    if (!armed_ || !(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return;
    // The thumbnail is taken from the press position, not the current one, so the drag belongs to
    // what was pressed.
    const QModelIndex i = indexAt(pressPos_);
    // A press whose thumbnail is not marked (after OnThumbClick ran) never drags. Clearing armed_
    // lets one press start at most one drag.
    if (!i.isValid() || !model_.strip().isMarked(i.row())) return;
    armed_ = false;
    startPageDrag();
}

void PageStripView::startPageDrag() {
    // The dragged page is always the current thumbnail's.
    const std::string page = model_.strip().currentFile();
    if (page.empty()) return;
    auto* data = new QMimeData;
    data->setData(kPageViewerDragFormat, QByteArray::fromStdString(page));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // exec blocks until the drag is dropped or cancelled, so OnEndDrag runs after either outcome;
    // the QDrag takes the mime data.
    drag->exec(Qt::MoveAction);
    if (OnEndDrag) OnEndDrag();
}

void PageStripView::mouseReleaseEvent(QMouseEvent* e) {
    armed_ = false;
    e->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent, so a double
// click counts as a single click.
void PageStripView::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }

void PageStripView::contextMenuEvent(QContextMenuEvent* e) {
    if (OnMenu) OnMenu(e->globalPos());
    e->accept();
}

void PageStripView::keyPressEvent(QKeyEvent* e) {
    // Up and Down step on release, as the form's key-up does.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        e->accept();
        return;
    }
    QListView::keyPressEvent(e);
}

void PageStripView::keyReleaseEvent(QKeyEvent* e) {
    // Without OnStep set, the release falls through to QListView.
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && OnStep) {
        OnStep(e->key() == Qt::Key_Up ? -1 : 1);
        e->accept();
        return;
    }
    QListView::keyReleaseEvent(e);
}

bool PageStripView::accepts(QDropEvent* e) const {
    const std::string source = draggedPage(e->mimeData());
    const std::string target = fileAt(e->position().toPoint());
    // With no CanDrop set, no drop is ever accepted.
    return !source.empty() && !target.empty() && CanDrop && CanDrop(source, target);
}

void PageStripView::dragEnterEvent(QDragEnterEvent* e) {
    // Entering decides nothing yet: the thumbnail under the mouse does.
    if (draggedPage(e->mimeData()).empty()) {
        e->ignore();
        return;
    }
    // Accepting the enter is what lets the move events, which do the real check, follow.
    e->acceptProposedAction();
}

void PageStripView::dragMoveEvent(QDragMoveEvent* e) {
    if (accepts(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void PageStripView::dropEvent(QDropEvent* e) {
    if (!accepts(e)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    // Both names are read again from the event; accepts has just shown that neither is empty.
    if (OnDrop) OnDrop(draggedPage(e->mimeData()), fileAt(e->position().toPoint()));
}

}  // namespace dokarscan::workspace
