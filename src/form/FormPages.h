#pragma once

#include <QObject>
#include <filesystem>
#include <string>
#include <vector>

#include "form/FormSelection.h"
#include "form/MenuItems.h"
#include "form/PageMarksPort.h"
#include "imaging/viewer/TZoomMode.h"
#include "workspace/pages/PageStrip.h"
#include "workspace/tree/TreeMenuRules.h"
#include "workspace/tree/TreeUi.h"

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace dokarscan::imaging {
class TImageScrollBox;
}
namespace dokarscan::workspace {
class PageStripModel;
class PageStripView;
}  // namespace dokarscan::workspace

namespace dokarscan::form {

class DocTreePort;
class ViewerPort;
class PagesPort;

// The pages of the selection on screen: the thumbnail strip in ScrollBox1
// with its marks, navigation, reordering and menu (PopupMenu6), the page
// viewers' menu (PopupMenu5), the zoom and rotate buttons above the viewers,
// the scan's viewer and the black-and-white work copy.
class FormPages : public QObject, public SelectionObserver, public PageMarksPort {
public:
    // The strip's box and buttons, the two menus and their items, the zoom and
    // rotate buttons and the work viewers.
    struct Widgets {
        QScrollArea* ScrollBox1;
        QPushButton *PrePageBtn, *NextPageBtn;
        QLineEdit* Edit1;
        QMenu* PopupMenu5;
        QAction *PM501, *PM502, *PM503, *PM504, *PM505, *PM506, *PM507, *PM508, *PM509, *PM510;
        QMenu* PopupMenu6;
        QAction *PM601, *PM602, *PM603, *PM604, *PM605, *N1;
        QToolButton *SpeedButton3, *SpeedButton14, *SpeedButton15, *SpeedButton16, *SpeedButton17, *SpeedButton18,
            *SpeedButton19, *SpeedButton20, *SpeedButton21, *SpeedButton22;
        imaging::TImageScrollBox *ImageScrollBox1, *ISB_BW;
    };

    FormPages(PagesPort& form, DocTreePort& tree, ViewerPort& viewers, const Widgets& widgets);
    ~FormPages() override;
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    workspace::PageStripModel& model() { return *model_; }
    workspace::PageStripView& view() { return *view_; }
    const workspace::PageStrip& strip() const;

    // Shows a case ("ShowAll"), a document or a form of the selection.
    void LoadDocPages(const workspace::TreeClickView::Pages& pages);
    // Empties the viewers, their labels and the strip.
    void ClearViewers();
    void ClearPreviewStrip();
    // A click on thumbnail `row` with the keys held; ISB1 shows its page.
    void SelectPreview(int row, workspace::PageStrip::Keys keys);
    void PrePageBtnClick();
    void NextPageBtnClick();
    std::vector<std::string> markedPageFiles() const override;

    // ImageScrollBox1 took a page: ISB_BW gets its black-and-white copy.
    void ImageScrollBox1NewGraphic();
    // After ISB1's page was turned and written: the current thumbnail shows it again.
    void ThumbnailAfterTurn();

    void PopupMenu5Popup();
    // The viewers' menu at the point (a right click in a viewer or the page box).
    void openViewerMenu(const QPoint& globalPos);
    void PopupMenu6Popup();
    void ZoomCurrentViewer(imaging::TZoomMode mode);
    void ZoomFirstViewer(imaging::TZoomMode mode, int percent = 0);
    // Turns ISB1's page by the angle (clockwise) and writes it back.
    void RotateButtonClick(int angle);
    void PM604Click();
    void PM605Click();

    // SelectionObserver
    void selectionShown(const workspace::TreeClickView& view, const std::string& caseNo) override;
    void pagesCleared() override { ClearPreviewStrip(); }
    void currentPageRewritten() override { ThumbnailAfterTurn(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectControls();
    void step(int delta);
    void scrollToCurrent();

    PagesPort& form_;
    DocTreePort& tree_;
    ViewerPort& viewers_;
    const Widgets w_;
    workspace::PageStripModel* model_;
    workspace::PageStripView* view_;
    MenuItems viewerItems_;
    MenuItems thumbItems_;
};

}  // namespace dokarscan::form
