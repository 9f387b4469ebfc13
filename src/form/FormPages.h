#pragma once

#include <QObject>
#include <filesystem>
#include <string>
#include <vector>

#include "form/FormSelection.h"
#include "form/MenuItems.h"
#include "imaging/viewer/TZoomMode.h"
#include "workspace/pages/PageStrip.h"
#include "workspace/tree/TreeMenuRules.h"
#include "workspace/tree/TreeUi.h"

namespace dokarscan::imaging {
class TImageScrollBox;
}
namespace dokarscan::workspace {
class PageStripModel;
class PageStripView;
}  // namespace dokarscan::workspace

namespace dokarscan::form {

class PagesPort;

// The pages of the selection on screen: the thumbnail strip in ScrollBox1
// with its marks, navigation, reordering and menu (PopupMenu6), the page
// viewers' menu (PopupMenu5), the zoom and rotate buttons above the viewers,
// the scan's viewer and the black-and-white work copy.
class FormPages : public QObject, public SelectionObserver {
public:
    explicit FormPages(PagesPort& form);
    ~FormPages() override;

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
    std::vector<std::string> markedPageFiles() const;

    // ImageScrollBox1 took a page: ISB_BW gets its black-and-white copy.
    void ImageScrollBox1NewGraphic();
    // After ISB1's page was turned and written: the current thumbnail shows it again.
    void ThumbnailAfterTurn();

    void PopupMenu5Popup();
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
    workspace::PageStripModel* model_;
    workspace::PageStripView* view_;
    MenuItems viewerItems_;
    MenuItems thumbItems_;
};

}  // namespace dokarscan::form
