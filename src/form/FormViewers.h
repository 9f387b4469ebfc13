#pragma once

#include <QObject>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>

#include "control/properties/ScanMode.h"
#include "form/FormSelection.h"
#include "form/ViewerPort.h"
#include "imaging/viewer/TImageScrollBox.h"

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QToolButton;
class QTreeWidget;

namespace dokarscan::form {

class DocTreePort;
class FormBasics;

// The viewer area of the form: the layout of the page viewers ISB1..ISB8, the
// frame of the current viewer, the tool buttons FC0..FC5 and what the form
// does on the viewers' mouse, wheel and scroll events.
class FormViewers : public QObject, public SelectionObserver, public ViewerPort {
public:
    // What the viewer menus and the tools store per viewer.
    struct ViewerState {
        int horz = 0, vert = 0;
        float zoom = 0;
    };

    // The viewers with their panels and labels, the tools, the layout menu
    // and button, the viewer area, its frame and the page list beside it.
    struct Widgets {
        imaging::TImageScrollBox *ISB1, *ISB2, *ISB3, *ISB4, *ISB5, *ISB6, *ISB7, *ISB8;
        QFrame *imgp1, *imgp2, *imgp3, *imgp4, *imgp5, *imgp6, *imgp7, *imgp8;
        QLabel *lb1, *lb2, *lb3, *lb4, *lb5, *lb6, *lb7, *lb8;
        QPushButton *FC0, *FC1, *FC2, *FC3, *FC4, *FC5, *FC6;
        QMenu* PopupMenu2;
        QAction *mode1, *mode2, *mode3, *mode4, *N51;
        QToolButton* ViewModeBtn;
        QFrame *Panel9, *Panel14, *Panel21, *Shape1;
        QTreeWidget* PageLV;
        QScrollBar* ScrollBar1;
    };

    FormViewers(FormBasics& form, DocTreePort& tree, const Widgets& widgets);
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    int ViewType = 1;     // 0 one viewer, 1 one viewer beside the thumbnail strip
    int ViewerTool = -1;  // -1 none, 0..5 the buttons FC0..FC5
    imaging::TImageScrollBox* FCurViewer = nullptr;
    std::array<ViewerState, 8> viewerStates{};

    // ISB1..ISB8 (n = 1..8).
    imaging::TImageScrollBox* viewer(int n) const;
    // Viewer mouse mode of a tool (-1 for none).
    static int ModeOfTool(int tool);

    // The form's creation: layout 1, no tool, the eight viewers without a
    // mouse tool and showing the whole page.
    void PrepareViewers();
    void FCClick(int tool);
    void SelectToolButton(int tool, QAbstractButton* button);
    void ResetToolButtons();
    void SetViewersMouseMode(int tool);
    void mode1Click();
    void mode2Click();
    void ApplyViewMode();
    void LayoutViewers(int imageIndex, int rows, int columns);
    void ResetViewerStates();

    void ISB1Click(imaging::TImageScrollBox& v);
    void ISB1ImageMouseDown(imaging::TImageScrollBox& v, Qt::MouseButton button);
    void ISB1ImageMouseMove(imaging::TImageScrollBox& v);
    void ISB1ImageMouseUp(imaging::TImageScrollBox& v);
    void ISB1EndScroll(imaging::TImageScrollBox& v);
    // A turned page back to its file; false (with a message, the page reloaded
    // from its file) when it was not written.
    bool WriteBack(imaging::TImageScrollBox& v);
    // Keeps a viewer's scroll and zoom for its menus (none for other scroll boxes).
    void storeState(imaging::TImageScrollBox& v);

    // The viewers' half of ClearViewers: the eight viewers and their labels
    // emptied, ISB1 current.
    void ClearViewerPages();
    // Shows page 1 of a scanned file in ISB1, whole page in view (the viewers
    // are cleared first when it already shows one).
    void ShowScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) override;
    // Layout 0 with ISB1 at fit width, until RestoreLayout.
    void SingleViewerFitWidth() override;
    // The layout and ISB1's zoom as they were before SingleViewerFitWidth.
    void RestoreLayout() override;
    // ISB1 shows page 1 of `file` fitted to the page, smoothed when asked
    // (a 1-bit page never is), and becomes the current viewer; a page it
    // cannot show is told.
    void ShowPage(const std::filesystem::path& file, bool smooth);
    void MakeFirstCurrent() override { ISB1Click(*w_.ISB1); }
    void ZoomCurrent(imaging::TZoomMode mode) override;
    void ZoomFirst(imaging::TZoomMode mode, int percent) override;
    // ISB1's page turned by the angle (clockwise) and written back; false
    // (with a message) when it shows none or was not written.
    bool TurnFirstPage(int angle) override;
    void ReloadCurrent() override;
    bool CurrentShowsPage() const override;
    // A right click in a viewer opens the viewers' menu here.
    std::function<void(const QPoint& globalPos)> OnViewerMenu;
    // The page in ISB1 smoothed (nothing when it shows none).
    void SmoothFirstPage() override;
    // The tools and the tool bar each mode offers.
    void layoutForMode(control::ScanMode mode);
    // The area the viewers share (the busy panels centre on it).
    QSize areaSize() const;

    // SelectionObserver
    void pagesCleared() override { ClearViewerPages(); }
    // The page list scrolls from its first row for each pick.
    void selectionShowing(const workspace::TreeClickView& view) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QAbstractButton* toolButton(int tool) const;
    void frameViewer(imaging::TImageScrollBox& v);
    void selectPageRow(imaging::TImageScrollBox& v, bool clearFirst);
    int numberOf(const imaging::TImageScrollBox& v) const;
    void startPageDrag(imaging::TImageScrollBox& v);
    bool wheel(imaging::TImageScrollBox& v, QWheelEvent* e);
    void setGlyphs();

    FormBasics& form_;
    DocTreePort& tree_;
    // What SingleViewerFitWidth replaced, for RestoreLayout.
    std::optional<std::pair<int, imaging::TZoomMode>> savedLayout_;
    const Widgets w_;
};

}  // namespace dokarscan::form
