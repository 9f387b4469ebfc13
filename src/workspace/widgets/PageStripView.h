#pragma once

#include <QListView>
#include <functional>
#include <string>

#include "workspace/pages/PageStrip.h"

namespace dokarscan::workspace {

class PageStripModel;

// The thumbnail strip's view: a click marks by the keys held, a left press on
// a marked thumbnail arms a drag of the current page, a drop on another
// thumbnail asks the form whether it reorders, and Up/Down step through the
// pages. What each does to the store is the form's (the callbacks).
class PageStripView : public QListView {
public:
    explicit PageStripView(PageStripModel& model, QWidget* parent = nullptr);

    PageStripModel& stripModel() { return model_; }

    std::function<void(int row, PageStrip::Keys keys)> OnThumbClick;
    std::function<void(const QPoint& globalPos)> OnMenu;
    std::function<bool(const std::string& source, const std::string& target)> CanDrop;
    std::function<void(const std::string& source, const std::string& target)> OnDrop;
    std::function<void()> OnEndDrag;
    std::function<void(int step)> OnStep;  // -1 previous, +1 next

    // The wheel: only a notch of exactly this delta scrolls, by kWheelScroll pixels.
    static constexpr int kWheelStep = 120;
    static constexpr int kWheelScroll = 50;

    // The dragged page of a drag's data; empty when it carries none.
    static std::string draggedPage(const QMimeData* data);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    std::string fileAt(const QPoint& pos) const;
    bool accepts(QDropEvent* e) const;
    void startPageDrag();

    PageStripModel& model_;
    bool armed_ = false;
    QPoint pressPos_;
};

}  // namespace dokarscan::workspace
