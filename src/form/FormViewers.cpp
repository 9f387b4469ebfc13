/*
 * Drives the form's eight page viewers, their tool buttons and the layout menu. The constructor
 * wires each viewer's callbacks and the tool buttons. ModeOfTool turns a tool button's number into
 * the mouse mode that is set on all viewers. On mouse-up in the turn modes, the turned page is
 * written back to its file and the case's check results are cleared. FCurViewer follows the viewer
 * pressed or clicked last; the frame Shape1 moves around it and the matching row of PageLV is
 * selected. Scroll positions and zoom are kept per viewer in viewerStates, while ShowPage,
 * ShowScannedPage and TurnFirstPage work on ISB1 alone.
 */
#include "form/FormViewers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cmath>

#include "control/properties/ControlState.h"
#include "form/DocTreePort.h"
#include "form/FormBasics.h"
#include "form/ToolGlyph.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PageFaultWords.h"
#include "imaging/viewer/PageWriteBack.h"
#include "platform/ui/QtPromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/pages/ShownPageName.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/PageDragFormat.h"

namespace dokarscan::form {

using imaging::TImageScrollBox;
using imaging::TZoomMode;
using imaging::ViewerGlyph;

namespace {

// The wheel step that scrolls (one notch of a common mouse) and how far.
constexpr int kWheelStep = 120;
// Each full notch moves the vertical scroll bar by this many of its units.
constexpr int kWheelScroll = 50;

// A page a viewer could not show, named as the operator knows it, and why.
std::string pageNotShown(const std::filesystem::path& file, const std::exception& e) {
    // The caption names the page as ShownPageName gives it, and PageFaultWords adds the cause
    // taken from the exception.
    return support::FormatMsg(support::GetMsg("影像檔%s無法顯示"), {workspace::ShownPageName(file)}) + "\n" +
           imaging::PageFaultWords(e, file);
}

}  // namespace

FormViewers::FormViewers(FormBasics& form, DocTreePort& tree, const Widgets& widgets)
    : form_(form), tree_(tree), w_(widgets) {
    const Widgets& u = w_;
    // Viewers are numbered 1 to 8 here and in viewer and numberOf; viewerStates holds viewer n at
    // index n - 1.
    for (int n = 1; n <= 8; ++n) {
        TImageScrollBox* v = viewer(n);
        // What a viewer could not do is a page it could not show; the reason follows.
        v->OnError = [&form, v](const std::string& text) {
            // The message names the file the viewer holds when the error happens; a viewer with no
            // file gets the general message instead.
            const std::string page = v->FileName().empty()
                                         ? support::GetMsg("影像無法顯示")
                                         : support::FormatMsg(support::GetMsg("影像檔%s無法顯示"),
                                                              {workspace::ShownPageName(v->FileName())});
            form.prompts().showMessage(page + "\n" + text);
        };
        v->OnClick = [this](TImageScrollBox& s) { ISB1Click(s); };
        v->OnImageMouseDown = [this](TImageScrollBox& s, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
            ISB1ImageMouseDown(s, b);
        };
        v->OnImageMouseMove = [this](TImageScrollBox& s, Qt::MouseButtons, Qt::KeyboardModifiers, int, int) {
            ISB1ImageMouseMove(s);
        };
        v->OnImageMouseUp = [this](TImageScrollBox& s, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
            ISB1ImageMouseUp(s);
        };
        // The viewport is filtered for its wheel and context-menu events; see eventFilter.
        v->viewport()->installEventFilter(this);
    }
    // Only ISB1 stores its state at the end of a scroll and draws anti-aliased from the start.
    u.ISB1->OnEndScroll = [this](TImageScrollBox& s) { ISB1EndScroll(s); };
    u.ISB1->SetAntiAliased(true);
    // Tools 0 to 5 become toggle buttons. FC6 is reachable through toolButton(6) but gets no click
    // handler here.
    for (int t = 0; t <= 5; ++t) {
        QAbstractButton* b = toolButton(t);
        b->setCheckable(true);
        connect(b, &QAbstractButton::clicked, this, [this, t] { FCClick(t); });
    }
    connect(u.mode1, &QAction::triggered, this, [this] { mode1Click(); });
    connect(u.mode2, &QAction::triggered, this, [this] { mode2Click(); });
    // The layout entries "4", "6" and "8" are never offered.
    u.mode3->setVisible(false);
    u.mode4->setVisible(false);
    u.N51->setVisible(false);
    u.ViewModeBtn->setMenu(u.PopupMenu2);
    u.ViewModeBtn->setPopupMode(QToolButton::InstantPopup);
    u.Panel9->installEventFilter(this);
    u.ViewModeBtn->installEventFilter(this);
    setGlyphs();
}

TImageScrollBox* FormViewers::viewer(int n) const {
    const Widgets& u = w_;
    TImageScrollBox* const all[] = {u.ISB1, u.ISB2, u.ISB3, u.ISB4, u.ISB5, u.ISB6, u.ISB7, u.ISB8};
    // Returns null for any number outside 1 to 8.
    return n >= 1 && n <= 8 ? all[n - 1] : nullptr;
}

QAbstractButton* FormViewers::toolButton(int tool) const {
    const Widgets& u = w_;
    QAbstractButton* const all[] = {u.FC0, u.FC1, u.FC2, u.FC3, u.FC4, u.FC5, u.FC6};
    return tool >= 0 && tool <= 6 ? all[tool] : nullptr;
}

int FormViewers::ModeOfTool(int tool) {
    static constexpr int kModes[] = {6, 5, 0, 10, 9, 8};
    // Tools 0 to 5 map to the listed modes: tool 2 gives 0 and tool 5 gives 8. Both -1 (no tool)
    // and 6 give kNoTool.
    return tool >= 0 && tool <= 5 ? kModes[tool] : TImageScrollBox::kNoTool;
}

int FormViewers::numberOf(const TImageScrollBox& v) const {
    for (int n = 1; n <= 8; ++n)
        if (viewer(n) == &v) return n;
    // Zero means the viewer is not one of the eight; storeState then stores nothing.
    return 0;
}

void FormViewers::setGlyphs() {
    const Widgets& u = w_;
    const std::pair<QAbstractButton*, ViewerGlyph> glyphs[] = {
        {u.FC0, ViewerGlyph::Magnifier}, {u.FC1, ViewerGlyph::ZoomRect}, {u.FC2, ViewerGlyph::Hand},
        {u.FC3, ViewerGlyph::TurnLeft},  {u.FC4, ViewerGlyph::Turn180},  {u.FC5, ViewerGlyph::TurnRight},
    };
    for (const auto& [button, glyph] : glyphs) SetToolGlyph(*button, glyph);
    u.ViewModeBtn->setIconSize(QSize(32, 32));
}

// --- tools ---

void FormViewers::PrepareViewers() {
    // The start state is layout 1, no tool checked, every viewer at full-page zoom with no mouse
    // tool, and viewer 1 current.
    ViewType = 1;
    ResetToolButtons();
    for (int n = 1; n <= 8; ++n) {
        viewer(n)->SetMouseMode(TImageScrollBox::kNoTool);
        viewer(n)->SetZoomMode(TZoomMode::zmFullPage);
    }
    FCurViewer = viewer(1);
}

void FormViewers::FCClick(int tool) {
    // Clicking the checked tool again unchecks it and leaves no tool active.
    if (ViewerTool == tool) {
        ResetToolButtons();
        return;
    }
    SelectToolButton(tool, toolButton(tool));
    ViewerTool = tool;
}

void FormViewers::SelectToolButton(int tool, QAbstractButton* button) {
    ResetToolButtons();
    if (button) button->setChecked(true);
    SetViewersMouseMode(tool);
}

void FormViewers::ResetToolButtons() {
    ViewerTool = -1;
    for (int t = 0; t <= 6; ++t)
        if (QAbstractButton* b = toolButton(t)) b->setChecked(false);
    SetViewersMouseMode(-1);
}

void FormViewers::SetViewersMouseMode(int tool) {
    const int mode = ModeOfTool(tool);
    // The mode goes to every viewer, so a tool picked while one viewer is current works on all of
    // them.
    for (int n = 1; n <= 8; ++n) viewer(n)->SetMouseMode(mode);
}

// --- layout ---

void FormViewers::mode1Click() {
    ViewType = 0;
    ApplyViewMode();
    w_.Panel14->hide();
}

void FormViewers::mode2Click() {
    ViewType = 1;
    ApplyViewMode();
    w_.Panel14->show();
}

void FormViewers::ApplyViewMode() {
    // Any other ViewType value changes nothing here.
    if (ViewType == 0 || ViewType == 1) LayoutViewers(ViewType, 1, 1);
}

void FormViewers::LayoutViewers(int imageIndex, int rows, int columns) {
    const Widgets& u = w_;
    // frameOffset is the margin around and between the panels. With Panel9 800 wide, one column
    // and a margin of 4, each panel is (800 - 2 * 4) / 1 = 792 wide and sits at x = 4.
    const int m = form_.state().props.frameOffset;
    QWidget* const panels[] = {u.imgp1, u.imgp2, u.imgp3, u.imgp4, u.imgp5, u.imgp6, u.imgp7, u.imgp8};
    for (QWidget* panel : panels) panel->hide();
    const int width = static_cast<int>(std::nearbyint((u.Panel9->width() - (columns + 1) * m) / double(columns)));
    const int height = static_cast<int>(std::nearbyint((u.Panel9->height() - (rows + 1) * m) / double(rows)));
    int n = 1;
    // Cells past the eighth are never shown.
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns && n <= 8; ++c, ++n) {
            QWidget* panel = panels[n - 1];
            // A panel stays at least 1 pixel each way, even when the margins take up the whole
            // area.
            panel->setGeometry(m * c + (c - 1) * width, m * r + (r - 1) * height, std::max(width, 1),
                               std::max(height, 1));
            panel->show();
        }
    // The frame is one cell plus a margin on each side, lowered behind the panels, so only its
    // edge shows around the framed viewer.
    u.Shape1->resize(width + 2 * m, height + 2 * m);
    u.Shape1->show();
    u.Shape1->lower();
    // imageIndex only picks the button icon: 0 gives the single-viewer icon and any other value
    // gives the icon with the strip.
    u.ViewModeBtn->setIcon(
        imaging::ViewerIcon(imageIndex == 0 ? ViewerGlyph::LayoutOne : ViewerGlyph::LayoutWithStrip));
    // Clicking ISB1 makes it current and moves the frame onto it in the new layout.
    ISB1Click(*u.ISB1);
}

void FormViewers::ResetViewerStates() {
    // Only the stored positions are reset; the stored zoom values stay.
    for (ViewerState& s : viewerStates) {
        s.horz = 0;
        s.vert = 0;
    }
}

// --- viewer events ---

void FormViewers::frameViewer(TImageScrollBox& v) {
    const int m = form_.state().props.frameOffset;
    QWidget* panel = v.parentWidget();
    // A viewer whose panel is not directly on Panel9 leaves the frame where it is.
    if (panel && panel->parentWidget() == w_.Panel9) w_.Shape1->move(panel->x() - m, panel->y() - m);
}

void FormViewers::selectPageRow(TImageScrollBox& v, bool clearFirst) {
    QTreeWidget* list = w_.PageLV;
    if (clearFirst) list->clearSelection();
    // Viewer n selects list row n + scroll value - 2. With the scroll bar at 1, viewer 1 selects
    // row 0; a row past the end selects nothing.
    const int row = numberOf(v) + w_.ScrollBar1->value() - 2;
    if (QTreeWidgetItem* item = list->topLevelItem(row)) item->setSelected(true);
}

void FormViewers::ISB1Click(TImageScrollBox& v) {
    FCurViewer = &v;
    frameViewer(v);
    // A click leaves clearing the other rows to the state's clearPageSelection; a press on the
    // image always clears them.
    selectPageRow(v, form_.state().clearPageSelection);
    // The tree's drop takes the page of the viewer clicked last.
    form_.selection().setCurPageFile(v.FileName().string());
}

void FormViewers::ISB1ImageMouseDown(TImageScrollBox& v, Qt::MouseButton button) {
    FCurViewer = &v;
    // Tool 0 leaves the focus where it was. Any other tool, or no tool, gives the viewer the
    // keyboard, which wheel also needs.
    if (ViewerTool != 0) v.setFocus();
    frameViewer(v);
    selectPageRow(v, true);
    form_.selection().setCurPageFile(v.FileName().string());
    const int mode = v.MouseMode();
    // Modes 8, 9 and 10 are the ones ModeOfTool gives tools 5, 4 and 3, the buttons drawn with the
    // turn glyphs.
    if (mode == 8 || mode == 9 || mode == 10) {
        // The turn on mouse-up works on the stored page.
        if (!v.FileName().empty()) v.LoadPageFile(v.FileName(), 1);
        return;
    }
    // A page drag starts only with no tool active, the left button pressed and a page in the
    // viewer.
    if (ViewerTool == -1 && button == Qt::LeftButton && !v.Document().Empty()) startPageDrag(v);
}

void FormViewers::startPageDrag(TImageScrollBox& v) {
    // The drag carries the page's file path in the viewer drag format, which the tree's
    // fromPageViewer also accepts.
    auto* data = new QMimeData;
    data->setData(workspace::kPageViewerDragFormat, QByteArray::fromStdString(v.FileName().string()));
    auto* drag = new QDrag(&v);
    drag->setMimeData(data);
    // exec blocks until the drag ends; the QDrag is parented to the viewer and owns the data.
    drag->exec(Qt::MoveAction);
    // The pages a drop moved away are not shown on: the selection is, as after a thumbnail's drag.
    tree_.TreeView1Click();
}

void FormViewers::ISB1ImageMouseMove(TImageScrollBox& v) {
    // Each move reapplies the current tool to all viewers while this viewer holds a page, and sets
    // no tool on an empty viewer.
    if (!v.Document().Empty())
        SetViewersMouseMode(ViewerTool);
    else
        v.SetMouseMode(TImageScrollBox::kNoTool);
    w_.ISB1->ShowAnnotations(false);
}

void FormViewers::ISB1ImageMouseUp(TImageScrollBox& v) {
    const int mode = v.MouseMode();
    if (mode == 8 || mode == 9 || mode == 10) {
        // A failed write-back has already been reported and the page reloaded, so the check
        // results and the selection are left as they are.
        if (!WriteBack(v)) return;
        auto& ws = tree_.ws();
        // A turned page changes the case, so the case's earlier check results are cleared.
        ws.ClearCaseCheckResults(ws.sel.FCurCaseNo, ws.sel.FCaseNode);
        form_.selection().currentPageRewritten();
        return;
    }
    // Modes 0 and 5 belong to tools 2 and 1 (hand and zoom rectangle); the position and zoom they
    // leave behind are stored.
    if (mode == 0 || mode == 5) storeState(v);
}

bool FormViewers::WriteBack(TImageScrollBox& v) {
    const std::filesystem::path file = v.FileName();
    try {
        imaging::WriteBackPage(v.Document());
        return true;
    } catch (const std::exception& e) {
        form_.prompts().showMessage(
            support::FormatMsg(support::GetMsg("影像檔%s轉向後未能存檔"), {workspace::ShownPageName(file)}) + "\n" +
            imaging::PageFaultWords(e, file));
        // The viewer shows the page as its file holds it, not a turn that was not saved.
        if (!v.FileName().empty()) v.Guard([&v] { v.LoadPageFile(v.FileName(), 1); });
        return false;
    }
}

void FormViewers::ISB1EndScroll(TImageScrollBox& v) { storeState(v); }

void FormViewers::storeState(TImageScrollBox& v) {
    const int n = numberOf(v);
    if (n == 0) return;
    // Viewer n's horizontal position, vertical position and zoom percent go to viewerStates[n -
    // 1].
    viewerStates[static_cast<std::size_t>(n - 1)] = {v.HorzPosition(), v.VertPosition(), v.ZoomPercent()};
}

bool FormViewers::wheel(TImageScrollBox& v, QWheelEvent* e) {
    const int delta = e->angleDelta().y();
    // Only whole notches act; a delta of 60 from a finer wheel is eaten without effect.
    if (delta != kWheelStep && delta != -kWheelStep) return true;  // finer wheels do nothing
    // Only the current viewer, and only while it has the keyboard, reacts; the event is still
    // eaten for the others.
    if (&v != FCurViewer || !v.hasFocus()) return true;
    if (e->buttons() == Qt::NoButton && e->modifiers() == Qt::NoModifier) {
        QScrollBar* bar = v.verticalScrollBar();
        // A positive delta scrolls up by 50 units and a negative one scrolls down by 50.
        bar->setValue(bar->value() + (delta > 0 ? -kWheelScroll : kWheelScroll));
    } else if (e->modifiers() == Qt::ControlModifier) {
        // Zoom in steps of 10 within 10..100 percent.
        const float zoom = v.ZoomPercent();
        // From 50 percent a Ctrl notch up gives 60. A notch up at 90 or more, or a notch down at
        // 10 or less, does nothing.
        if (delta > 0 && zoom < 90) v.SetZoomPercent(zoom + 10);
        if (delta < 0 && zoom > 10) v.SetZoomPercent(zoom - 10);
    }
    // Every wheel event on a viewer is eaten, so the viewport's own scrolling never runs.
    return true;
}

bool FormViewers::eventFilter(QObject* watched, QEvent* e) {
    if (watched == w_.ViewModeBtn && e->type() == QEvent::Enter) {
        // ViewModeBtnMouseEnter: the hint at once, over the tool bar panel.
        platform::ui::ShowControlTip(w_.Panel21, 0, 0, w_.ViewModeBtn->toolTip());
        return false;
    }
    if (watched == w_.Panel9 && e->type() == QEvent::Resize) {
        // A resize of the viewer area lays the viewers out again for the current ViewType.
        ApplyViewMode();
        return false;
    }
    if (e->type() == QEvent::ContextMenu)
        for (int n = 1; n <= 8; ++n)
            if (TImageScrollBox* v = viewer(n); v && watched == v->viewport()) {
                // The right press has made the pressed viewer the current viewer.
                if (OnViewerMenu) OnViewerMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
                // The menu event is consumed even when no OnViewerMenu is set.
                return true;
            }
    if (e->type() == QEvent::Wheel)
        for (int n = 1; n <= 8; ++n)
            if (TImageScrollBox* v = viewer(n); v && watched == v->viewport()) {
                bool eaten = true;
                // eaten starts as true, so the event stays consumed unless wheel returns
                // otherwise.
                v->Guard([&] { eaten = wheel(*v, static_cast<QWheelEvent*>(e)); });
                return eaten;
            }
    return false;
}

// --- pages ---

void FormViewers::ClearViewerPages() {
    const Widgets& u = w_;
    QLabel* const labels[] = {u.lb1, u.lb2, u.lb3, u.lb4, u.lb5, u.lb6, u.lb7, u.lb8};
    for (int n = 1; n <= 8; ++n) {
        viewer(n)->Clear();
        labels[n - 1]->clear();
    }
    // Afterwards ISB1 is current again, and the selection's current page file is set from ISB1's
    // now empty name.
    ISB1Click(*w_.ISB1);
}

void FormViewers::ShowScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) {
    // Both layouts show one viewer, so each scanned page replaces the last.
    TImageScrollBox* v = w_.ISB1;
    // The selection's pages are cleared only when the viewer already holds a page or a file name.
    if (!v->Document().Empty() || !v->FileName().empty()) form_.selection().clearPages();
    // When setAntiAliased is false, the viewer keeps its current anti-aliasing.
    if (setAntiAliased) v->SetAntiAliased(antiAliased);
    v->SetZoomMode(TZoomMode::zmFullPage);
    try {
        v->LoadPageFile(file, 1);
    } catch (const std::exception& e) {
        // the page is filed; only its display failed
        form_.prompts().showMessage(pageNotShown(file, e));
    }
}

void FormViewers::SingleViewerFitWidth() {
    // Only the first call saves, so repeated calls keep the layout and zoom from before the first
    // one; RestoreLayout returns to them and then forgets them.
    if (!savedLayout_) savedLayout_ = std::make_pair(ViewType, w_.ISB1->ZoomMode());
    ViewType = 0;
    ApplyViewMode();
    w_.ISB1->SetZoomMode(TZoomMode::zmFitWidth);
}

void FormViewers::RestoreLayout() {
    if (!savedLayout_) return;
    ViewType = savedLayout_->first;
    ApplyViewMode();
    w_.ISB1->SetZoomMode(savedLayout_->second);
    savedLayout_.reset();
}

void FormViewers::SmoothFirstPage() {
    TImageScrollBox* v = w_.ISB1;
    if (v->Document().Empty()) return;
    imaging::SmoothImage(v->Graphic());
    v->UpdateView(true);
}

void FormViewers::layoutForMode(control::ScanMode mode) {
    // SampleScan hides FC6, Fscan changes nothing here, and every other mode shows Panel21.
    if (mode == control::ScanMode::SampleScan)
        w_.FC6->setVisible(false);
    else if (mode != control::ScanMode::Fscan)
        w_.Panel21->setVisible(true);
}

QSize FormViewers::areaSize() const { return w_.Panel9->size(); }

void FormViewers::selectionShowing(const workspace::TreeClickView& view) {
    // The value is forced to 1 before the new maximum is set: a scrollMax of 5 gives range 1 to 5
    // with the value at 1. A scrollMax below 1 makes Qt lower the minimum to it as well.
    w_.ScrollBar1->setRange(1, 1);
    w_.ScrollBar1->setValue(1);
    w_.ScrollBar1->setMaximum(view.scrollMax);
}

void FormViewers::ShowPage(const std::filesystem::path& file, bool smooth) {
    TImageScrollBox* isb = w_.ISB1;
    isb->SetZoomMode(TZoomMode::zmFitToPage);
    try {
        isb->LoadPageFile(file, 1);
        // Smoothing runs only when asked for, and only on a loaded page whose file format is not
        // Bw1.
        if (!isb->Document().Empty() && isb->Document().PageInFile().format != imaging::PixelFormat::Bw1 && smooth)
            imaging::SmoothImage(isb->Graphic());
        isb->UpdateView(true);
    } catch (const std::exception& e) {
        form_.prompts().showMessage(pageNotShown(file, e));
    }
    // ISB1 is made current whether the load succeeded or not.
    ISB1Click(*isb);
}

void FormViewers::ZoomCurrent(TZoomMode mode) {
    TImageScrollBox* v = FCurViewer;
    if (!v) return;
    v->SetZoomMode(mode);
    v->SetAntiAliased(true);
    // The new zoom is stored as the viewer's state at once.
    storeState(*v);
}

void FormViewers::ZoomFirst(TZoomMode mode, int percent) {
    TImageScrollBox* v = w_.ISB1;
    // percent is used only with zmPercent.
    if (mode == TZoomMode::zmPercent)
        v->SetZoomPercent(percent);
    else
        v->SetZoomMode(mode);
}

bool FormViewers::TurnFirstPage(int angle) {
    TImageScrollBox* v = w_.ISB1;
    // Returns false with nothing done when ISB1 has no file. It also returns false, after a
    // message, when loading or writing back fails.
    if (v->FileName().empty()) return false;
    const std::filesystem::path file = v->FileName();
    try {
        v->LoadPageFile(file, 1);
        // The turned page is written back, so it is the whole page, not a view's reduced copy.
        v->Document().LoadWhole();
        imaging::RotateImage(v->Graphic(), angle);
    } catch (const std::exception& e) {
        form_.prompts().showMessage(pageNotShown(file, e));
        return false;
    }
    if (!WriteBack(*v)) return false;
    // The view is redrawn only after the turned page has been written.
    v->UpdateView(true);
    return true;
}

void FormViewers::ReloadCurrent() {
    // The reload runs inside the viewer's Guard, and only when the current viewer holds a file.
    if (TImageScrollBox* v = FCurViewer; v && !v->FileName().empty())
        v->Guard([v] { v->LoadPageFile(v->FileName(), 1); });
}

bool FormViewers::CurrentShowsPage() const { return FCurViewer && !FCurViewer->FileName().empty(); }

}  // namespace dokarscan::form
