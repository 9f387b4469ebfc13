/*
 * Runs the form's page strip and image viewers. The constructor puts a PageStripView over a
 * PageStripModel inside ScrollBox1 and connects the zoom, rotate, paging and menu controls. When a
 * selection is shown, LoadDocPages lists the pages, fills the model and selects the first. Every
 * thumbnail click or step then goes through SelectPreview, which updates the strip and asks the
 * form to show the current file. Rotation and deskew clear the case's check results and reload
 * thumbnails, while delete and drag-and-drop go through PageCommands. Both context menus get their
 * item states recomputed just before they pop up.
 */
#include "form/FormPages.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "control/properties/ControlState.h"
#include "form/DocTreePort.h"
#include "form/PagesPort.h"
#include "form/ToolGlyph.h"
#include "form/ViewerPort.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PageFaultWords.h"
#include "imaging/TTiffGraphic.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "imaging/viewer/ViewerDocument.h"
#include "platform/ui/PromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/oldcase/OldCaseSelection.h"
#include "workspace/pages/DocPages.h"
#include "workspace/pages/PageCommands.h"
#include "workspace/pages/PageFileDeskew.h"
#include "workspace/pages/PageMenuRules.h"
#include "workspace/pages/ShownPageName.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/PageStripModel.h"
#include "workspace/widgets/PageStripView.h"

namespace dokarscan::form {

using control::ControlState;

using imaging::TImageScrollBox;
using imaging::TZoomMode;
using support::FormatMsg;
using support::GetMsg;
namespace fs = std::filesystem;

FormPages::FormPages(PagesPort& form, DocTreePort& tree, ViewerPort& viewers, const Widgets& widgets)
    : QObject(&form.formWidget()),
      form_(form),
      tree_(tree),
      viewers_(viewers),
      w_(widgets),
      model_(new workspace::PageStripModel(this)),
      viewerItems_({w_.PM501, w_.PM502, w_.PM503, w_.PM504, w_.PM505, w_.PM506, w_.PM507, w_.PM508, w_.PM509, w_.PM510},
                   workspace::kViewerMenuItems),
      thumbItems_({w_.PM601, w_.PM602, w_.PM603, w_.PM604, w_.PM605, w_.N1}, workspace::kThumbMenuItems) {
    QScrollArea* box = w_.ScrollBox1;
    // model_ is parented to this object; the view gets no parent here because setWidget gives the
    // scroll area ownership of it.
    view_ = new workspace::PageStripView(*model_);
    // Resizable lets the strip view follow the scroll area's size.
    box->setWidgetResizable(true);
    box->setWidget(view_);
    connectControls();
}

FormPages::~FormPages() = default;

const workspace::PageStrip& FormPages::strip() const { return model_->strip(); }

void FormPages::connectControls() {
    const Widgets& u = w_;
    view_->OnThumbClick = [this](int row, workspace::PageStrip::Keys keys) { SelectPreview(row, keys); };
    view_->OnStep = [this](int delta) { step(delta); };
    // The thumbnail menu's item states are recomputed before each popup.
    view_->OnMenu = [this](const QPoint& at) {
        PopupMenu6Popup();
        w_.PopupMenu6->popup(at);
    };
    // CanDrop and OnDrop build a fresh PageCommands each time, so the workspace's current ports
    // are used.
    view_->CanDrop = [this](const std::string& source, const std::string& target) {
        return workspace::PageCommands(tree_.ws().ports()).canDrop(source, target);
    };
    view_->OnDrop = [this](const std::string& source, const std::string& target) {
        auto& ws = tree_.ws();
        try {
            workspace::PageCommands(ws.ports()).dropPage(source, target);
        } catch (const std::exception& e) {
            ws.reportError(GetMsg("影像未搬移"), e);
        }
    };
    // A thumbnail's drag ended, dropped or not: the selection is shown again.
    view_->OnEndDrag = [this] { tree_.TreeView1Click(); };

    connect(u.PrePageBtn, &QPushButton::clicked, this, [this] { PrePageBtnClick(); });
    connect(u.NextPageBtn, &QPushButton::clicked, this, [this] { NextPageBtnClick(); });
    // Edit1's key releases drive paging in eventFilter.
    u.Edit1->installEventFilter(this);

    // The viewer menu's zoom items act on the current viewer; the speed buttons below act on the
    // first one.
    const std::pair<QAction*, TZoomMode> viewerZooms[] = {{u.PM501, TZoomMode::zmFitWidth},
                                                          {u.PM502, TZoomMode::zmFitHeight},
                                                          {u.PM503, TZoomMode::zmFitToPage},
                                                          {u.PM504, TZoomMode::zmOriginalSize}};
    // mode = mode copies the structured binding into the lambda, because capturing a structured
    // binding directly is not allowed before C++20.
    for (const auto& [action, mode] : viewerZooms)
        connect(action, &QAction::triggered, this, [this, mode = mode] { ZoomCurrentViewer(mode); });
    const std::tuple<QToolButton*, TZoomMode, int> zooms[] = {
        {u.SpeedButton3, TZoomMode::zmFullPage, 0},   {u.SpeedButton17, TZoomMode::zmFitHeight, 0},
        {u.SpeedButton18, TZoomMode::zmFitWidth, 0},  {u.SpeedButton19, TZoomMode::zmOriginalSize, 0},
        {u.SpeedButton20, TZoomMode::zmFitToPage, 0}, {u.SpeedButton21, TZoomMode::zmPercent, 50},
        {u.SpeedButton22, TZoomMode::zmPercent, 25}};
    // The percent value matters only for zmPercent, so the other modes pass 0.
    for (const auto& [button, mode, percent] : zooms)
        connect(button, &QToolButton::clicked, this,
                [this, mode = mode, percent = percent] { ZoomFirstViewer(mode, percent); });
    // Each button passes its fixed angle to RotateButtonClick, e.g. 270 for SpeedButton14.
    connect(u.SpeedButton14, &QToolButton::clicked, this, [this] { RotateButtonClick(270); });
    connect(u.SpeedButton15, &QToolButton::clicked, this, [this] { RotateButtonClick(180); });
    connect(u.SpeedButton16, &QToolButton::clicked, this, [this] { RotateButtonClick(90); });
    connect(u.PM604, &QAction::triggered, this, [this] { PM604Click(); });
    connect(u.PM605, &QAction::triggered, this, [this] { PM605Click(); });
    connect(u.PM601, &QAction::triggered, this, [this] { tree_.PM601Click(); });
    connect(u.PM602, &QAction::triggered, this, [this] { tree_.PM602Click(); });
    const std::pair<QToolButton*, imaging::ViewerGlyph> glyphs[] = {
        {u.SpeedButton3, imaging::ViewerGlyph::AllFullPage}, {u.SpeedButton14, imaging::ViewerGlyph::TurnLeft},
        {u.SpeedButton15, imaging::ViewerGlyph::Turn180},    {u.SpeedButton16, imaging::ViewerGlyph::TurnRight},
        {u.SpeedButton17, imaging::ViewerGlyph::FitHeight},  {u.SpeedButton18, imaging::ViewerGlyph::FitWidth},
        {u.SpeedButton20, imaging::ViewerGlyph::Overview},
    };
    for (const auto& [button, glyph] : glyphs) SetToolGlyph(*button, glyph);
    // Every new graphic in the working viewer refreshes the black-and-white copy in ISB_BW.
    u.ImageScrollBox1->OnNewGraphic = [this](TImageScrollBox&) { ImageScrollBox1NewGraphic(); };
}

// --- the strip ---

void FormPages::LoadDocPages(const workspace::TreeClickView::Pages& pages) {
    ControlState& s = form_.state();
    s.busyText = GetMsg("影像顯示中,請稍候");
    form_.ShowBusy(true, true);
    workspace::TreeWorkspace& ws = tree_.ws();
    std::vector<std::string> errors;
    try {
        // "ShowAll" clears the viewers before listing; other document folders leave them as they
        // are.
        if (pages.docDir == "ShowAll") ClearViewers();
        const workspace::DocPageList list = workspace::ListDocPages(ws.ports(), pages);
        if (list.tooMany) {
            // A case of more than 30 pages gets no thumbnails and an empty viewer.
            form_.ShowBusy(false, false);
            // The model is not cleared here, and no message is shown.
            return;
        }
        // setPages returns one error per page that failed; the pages that loaded stay in the
        // strip.
        errors = model_->setPages(list.files);
        // The first row is selected only when at least one page loaded.
        if (model_->rowCount() > 0) SelectPreview(0, {});
        viewers_.MakeFirstCurrent();
    } catch (const std::exception& e) {
        // A thrown error joins the per-page errors, so one message covers both.
        errors.push_back(e.what());
    }
    form_.ShowBusy(false, false);
    if (errors.empty()) return;
    // One message for every page that could not be shown; the others are.
    std::string text = GetMsg("影像讀取失敗");
    for (const std::string& e : errors) text += "\n" + e;
    ws.log(text);
    form_.prompts().showMessage(text);
}

void FormPages::ClearPreviewStrip() { model_->clear(); }

void FormPages::ClearViewers() { form_.selection().clearPages(); }

void FormPages::selectionShown(const workspace::TreeClickView& view, const std::string&) {
    if (view.loadPages) LoadDocPages(*view.loadPages);
}

void FormPages::SelectPreview(int row, workspace::PageStrip::Keys keys) {
    // Out-of-range rows, including -1, are ignored.
    if (row < 0 || row >= model_->rowCount()) return;
    // The strip applies the click with its modifier keys, the model repaints the marks, and the
    // form shows the resulting current file.
    model_->strip().click(row, keys);
    model_->marksChanged();
    form_.showPage(model_->strip().currentFile());
}

std::vector<std::string> FormPages::markedPageFiles() const { return model_->strip().markedFiles(); }

void FormPages::step(int delta) {
    const workspace::PageStrip& s = model_->strip();
    // There is no step without a current page; previous and next return a negative row at the
    // strip's ends, which also stops.
    if (s.current() < 0) return;
    const int row = delta < 0 ? s.previous() : s.next();
    if (row < 0) return;
    SelectPreview(row, {});
    // Scrolls the newly current thumbnail into view, which keyboard and button steps need.
    scrollToCurrent();
}

void FormPages::PrePageBtnClick() { step(-1); }
void FormPages::NextPageBtnClick() { step(1); }

void FormPages::scrollToCurrent() { view_->scrollTo(model_->index(model_->strip().current())); }

// --- viewers ---

void FormPages::ImageScrollBox1NewGraphic() {
    TImageScrollBox* work = w_.ImageScrollBox1;
    TImageScrollBox* bw = w_.ISB_BW;
    // An empty document leaves ISB_BW's earlier copy untouched.
    if (work->Document().Empty()) return;
    // The checks and the scan read barcodes from a 1-bit copy.
    auto copy = std::make_unique<imaging::TTiffGraphic>();
    if (work->Document().Reduced())
        copy->Assign(work->Document().WholeCopy());
    else
        copy->Assign(work->Graphic());
    // Only copies that are not already 1-bit are converted.
    if (copy->format() != imaging::PixelFormat::Bw1) imaging::ToBlackWhite(*copy);
    // The copy is moved into ISB_BW's document, which then owns it.
    bw->Document().Assign(std::move(copy));
    bw->UpdateView(true);
}

void FormPages::ThumbnailAfterTurn() {
    const int row = model_->strip().current();
    if (row < 0) return;
    try {
        // A failed reload is reported with the page's shown name and a fault description, and the
        // row is selected again either way.
        model_->reload(row);
    } catch (const std::exception& e) {
        const std::string file = model_->strip().file(row);
        form_.prompts().showMessage(FormatMsg(GetMsg("影像檔%s無法顯示"), {workspace::ShownPageName(file)}) + "\n" +
                                    imaging::PageFaultWords(e, file));
    }
    SelectPreview(row, {});
}

void FormPages::ZoomCurrentViewer(TZoomMode mode) { viewers_.ZoomCurrent(mode); }

void FormPages::ZoomFirstViewer(TZoomMode mode, int percent) { viewers_.ZoomFirst(mode, percent); }

void FormPages::RotateButtonClick(int angle) {
    // Nothing else happens when the first viewer turned no page.
    if (!viewers_.TurnFirstPage(angle)) return;
    // The page changed, so the case's check results no longer hold.
    auto& ws = tree_.ws();
    ws.ClearCaseCheckResults(ws.sel.FCurCaseNo, ws.sel.FCaseNode);
    ThumbnailAfterTurn();
}

// --- menus ---

void FormPages::PopupMenu5Popup() {
    workspace::ViewerMenuInput in;
    in.mode = form_.state().props.mode;
    in.viewerShowsPage = viewers_.CurrentShowsPage();
    viewerItems_.apply(workspace::viewerMenuState(in));
}

void FormPages::PopupMenu6Popup() {
    const auto& props = form_.state().props;
    workspace::TreeWorkspace& ws = tree_.ws();
    workspace::ThumbMenuInput in;
    in.curDocNo = ws.sel.FCurDocNo;
    in.custDocYN = props.custDocYN;
    in.modeName = props.modeName;
    in.changeModeName = GetMsg("異動件");
    in.imgDelete = props.imgDelete;
    // A failure to work out marksFromOldCase is only logged, and the menu is still built with that
    // field at its default.
    try {
        in.marksFromOldCase = workspace::SelectionFromOldCase(ws, ws.store.caseFolder(ws.sel.FCurCaseNo),
                                                              ws.sel.FCurCaseNo, markedPageFiles());
    } catch (const std::exception& e) {
        ws.log(std::string("menu not prepared: ") + e.what());
    }
    thumbItems_.apply(workspace::thumbMenuState(in));
}

void FormPages::PM604Click() {
    // Rows are processed in the order marks returns them.
    const std::vector<int> marks = model_->strip().marks();
    if (marks.empty()) return;
    form_.state().busyText = GetMsg("歪斜矯正中,請稍候");
    form_.ShowBusy(true, true);
    std::string failures;
    bool changed = false;
    for (int row : marks) {
        const fs::path file = model_->strip().file(row);
        try {
            // Every page of the file; written only when a page's pixels changed.
            if (!workspace::DeskewPageFile(file)) continue;
            // changed records that at least one file was written, so check results are cleared
            // once after the loop.
            changed = true;
            model_->reload(row);
        } catch (const std::exception& e) {
            // Each failure starts with a line feed, and substr(1) below drops the first one.
            failures += "\n" + FormatMsg(GetMsg("影像檔%s歪斜矯正失敗"), {workspace::ShownPageName(file)}) + "\n" +
                        imaging::PageFaultWords(e, file);
        }
    }
    if (changed) {
        // The case's pages changed, so its check results no longer hold.
        auto& ws = tree_.ws();
        ws.ClearCaseCheckResults(ws.sel.FCurCaseNo, ws.sel.FCaseNode);
    }
    // The current viewer reloads even when no file changed.
    viewers_.ReloadCurrent();
    form_.ShowBusy(false, false);
    if (!failures.empty()) form_.prompts().showMessage(failures.substr(1));
}

void FormPages::PM605Click() {
    const std::vector<std::string> marked = markedPageFiles();
    if (marked.empty()) return;
    workspace::PageCommands(tree_.ws().ports()).deleteMarkedPages(marked);
    // The view is synced after the delete, so the tree and strip follow the removed pages.
    tree_.syncView();
}

bool FormPages::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyRelease && watched == w_.Edit1) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up) step(-1);
        if (key == Qt::Key_Down) step(1);
        // Returning false lets Edit1 still receive its key releases after the step.
        return false;
    }
    // A context-menu event from any object this filter watches opens the viewer menu at the
    // event's global position and is consumed.
    if (e->type() == QEvent::ContextMenu) {
        openViewerMenu(static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
    return false;
}

void FormPages::openViewerMenu(const QPoint& globalPos) {
    // States are applied before popup, so the menu opens with items that match the current viewer.
    PopupMenu5Popup();
    w_.PopupMenu5->popup(globalPos);
}

}  // namespace dokarscan::form
