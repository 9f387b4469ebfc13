// The form's helpers and the form's side of their ports: every helper is made
// here, in order, with its port and its widgets; each call goes to the helper
// that owns the thing asked for.
#include <QApplication>
#include <QSignalBlocker>

#include "form/FormCheck.h"
#include "form/FormImport.h"
#include "form/FormOldCase.h"
#include "form/FormPages.h"
#include "form/FormPrint.h"
#include "form/FormScan.h"
#include "form/FormScanOptions.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "form/TLN_DOKARScanX.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

// Builds every helper in dependency order: each constructor takes references to helpers made
// before it, so a helper can only be made after the ones it names. For example, scan_ needs
// import_ and viewers_, and scanOptions_ needs scan_.
void TLN_DOKARScanX::makeHelpers() {
    // A short alias for the generated form's widgets, which are handed to the helpers one by one.
    auto& u = *ui_;
    // Each helper gets its port, the ports of the helpers it asks and its own
    // widgets, never the form itself. The tree comes first and the viewers
    // next: the others ask them.
    tree_ =
        std::make_unique<FormTree>(static_cast<TreePort&>(*this), FormTree::Widgets{.TreeView1 = u.TreeView1,
                                                                                    .PopupMenu1 = menus_->PopupMenu1,
                                                                                    .PM101 = u.PM101,
                                                                                    .PM102 = u.PM102,
                                                                                    .PM103 = u.PM103,
                                                                                    .PM104 = u.PM104,
                                                                                    .PM106 = u.PM106,
                                                                                    .PM107 = u.PM107,
                                                                                    .PM108 = u.PM108,
                                                                                    .PM109 = u.PM109,
                                                                                    .PM110 = u.PM110,
                                                                                    .PM111 = u.PM111});
    // The Widgets structs are filled with designated initializers, which C++ requires in the
    // struct's member order. A field added to a helper's Widgets must therefore be listed here in
    // the same place.
    viewers_ = std::make_unique<FormViewers>(static_cast<FormBasics&>(*this), *tree_,
                                             FormViewers::Widgets{.ISB1 = u.ISB1,
                                                                  .ISB2 = u.ISB2,
                                                                  .ISB3 = u.ISB3,
                                                                  .ISB4 = u.ISB4,
                                                                  .ISB5 = u.ISB5,
                                                                  .ISB6 = u.ISB6,
                                                                  .ISB7 = u.ISB7,
                                                                  .ISB8 = u.ISB8,
                                                                  .imgp1 = u.imgp1,
                                                                  .imgp2 = u.imgp2,
                                                                  .imgp3 = u.imgp3,
                                                                  .imgp4 = u.imgp4,
                                                                  .imgp5 = u.imgp5,
                                                                  .imgp6 = u.imgp6,
                                                                  .imgp7 = u.imgp7,
                                                                  .imgp8 = u.imgp8,
                                                                  .lb1 = u.lb1,
                                                                  .lb2 = u.lb2,
                                                                  .lb3 = u.lb3,
                                                                  .lb4 = u.lb4,
                                                                  .lb5 = u.lb5,
                                                                  .lb6 = u.lb6,
                                                                  .lb7 = u.lb7,
                                                                  .lb8 = u.lb8,
                                                                  .FC0 = u.FC0,
                                                                  .FC1 = u.FC1,
                                                                  .FC2 = u.FC2,
                                                                  .FC3 = u.FC3,
                                                                  .FC4 = u.FC4,
                                                                  .FC5 = u.FC5,
                                                                  .FC6 = u.FC6,
                                                                  .PopupMenu2 = menus_->PopupMenu2,
                                                                  .mode1 = u.mode1,
                                                                  .mode2 = u.mode2,
                                                                  .mode3 = u.mode3,
                                                                  .mode4 = u.mode4,
                                                                  .N51 = u.N51,
                                                                  .ViewModeBtn = u.ViewModeBtn,
                                                                  .Panel9 = u.Panel9,
                                                                  .Panel14 = u.Panel14,
                                                                  .Panel21 = u.Panel21,
                                                                  .Shape1 = u.Shape1,
                                                                  .PageLV = u.PageLV,
                                                                  .ScrollBar1 = u.ScrollBar1});
    // The check helper gets only the case-help button as its widget, and it reaches the tree
    // through *tree_.
    check_ = std::make_unique<FormCheck>(static_cast<CheckPort&>(*this), *tree_, u.CaseHelpBtn);
    // Takes *check_ from the line before, so it cannot move above it. services_ is moved into
    // WithCaseCheckSteps and replaced by what that returns.
    services_ = WithCaseCheckSteps(std::move(services_), *check_);
    // The attachment list and the credit choice go to the import helper, which the scan helper
    // needs next.
    import_ = std::make_unique<FormImport>(static_cast<FormBasics&>(*this), *tree_,
                                           FormImport::Widgets{.AttListBox = u.AttListBox,
                                                               .AddAttFileLB = u.AddAttFileLB,
                                                               .DelAttFileLB = u.DelAttFileLB,
                                                               .Panel5 = u.Panel5,
                                                               .AddCredit1RG = u.AddCredit1RG,
                                                               .AddCredit1RG_0 = u.AddCredit1RG_0,
                                                               .AddCredit1RG_1 = u.AddCredit1RG_1});
    // The scan helper takes *import_ as well as the tree and the viewers, so it must follow the
    // import helper.
    scan_ = std::make_unique<FormScan>(static_cast<ScanPort&>(*this), *tree_, *viewers_, *import_,
                                       FormScan::Widgets{.NewScanBtn = u.NewScanBtn,
                                                         .AddScanBtn = u.AddScanBtn,
                                                         .SelectScanBtn = u.SelectScanBtn,
                                                         .CB1 = u.CB1,
                                                         .ScanDuplexCB = u.ScanDuplexCB});
    // The scan options take *scan_, so they come after the scan helper. They share the ScanPort
    // cast of the form with it.
    scanOptions_ = std::make_unique<FormScanOptions>(static_cast<ScanPort&>(*this), *tree_, *viewers_, *scan_,
                                                     FormScanOptions::Widgets{.OptionBtn = u.OptionBtn,
                                                                              .SampleScanBtn = u.SampleScanBtn,
                                                                              .ScanGrayCB = u.ScanGrayCB,
                                                                              .SmoothCB = u.SmoothCB});
    // The pages helper gets both popup menus from menus_ and the zoom and rotate buttons. It also
    // gets ImageScrollBox1 and ISB_BW, the viewer for a page and its black-and-white copy.
    pages_ = new FormPages(static_cast<PagesPort&>(*this), *tree_, *viewers_,
                           FormPages::Widgets{.ScrollBox1 = u.ScrollBox1,
                                              .PrePageBtn = u.PrePageBtn,
                                              .NextPageBtn = u.NextPageBtn,
                                              .Edit1 = u.Edit1,
                                              .PopupMenu5 = menus_->PopupMenu5,
                                              .PM501 = u.PM501,
                                              .PM502 = u.PM502,
                                              .PM503 = u.PM503,
                                              .PM504 = u.PM504,
                                              .PM505 = u.PM505,
                                              .PM506 = u.PM506,
                                              .PM507 = u.PM507,
                                              .PM508 = u.PM508,
                                              .PM509 = u.PM509,
                                              .PM510 = u.PM510,
                                              .PopupMenu6 = menus_->PopupMenu6,
                                              .PM601 = u.PM601,
                                              .PM602 = u.PM602,
                                              .PM603 = u.PM603,
                                              .PM604 = u.PM604,
                                              .PM605 = u.PM605,
                                              .N1 = u.N1,
                                              .SpeedButton3 = u.SpeedButton3,
                                              .SpeedButton14 = u.SpeedButton14,
                                              .SpeedButton15 = u.SpeedButton15,
                                              .SpeedButton16 = u.SpeedButton16,
                                              .SpeedButton17 = u.SpeedButton17,
                                              .SpeedButton18 = u.SpeedButton18,
                                              .SpeedButton19 = u.SpeedButton19,
                                              .SpeedButton20 = u.SpeedButton20,
                                              .SpeedButton21 = u.SpeedButton21,
                                              .SpeedButton22 = u.SpeedButton22,
                                              .ImageScrollBox1 = u.ImageScrollBox1,
                                              .ISB_BW = u.ISB_BW});
    // The tree asks these helpers in turn; they exist only now.
    tree_->connectPeers(
        {.pages = *pages_, .viewers = *viewers_, .check = *check_, .scan = *scan_, .importer = *import_});
    // PopupMenu5 belongs to the pages helper, so a right click in a viewer is handed to it. The
    // lambda reads pages_ when it runs. It can only be set once pages_ exists.
    viewers_->OnViewerMenu = [this](const QPoint& at) { pages_->openViewerMenu(at); };
    // FormPrint's constructor makes the form's widget its Qt parent. It also installs an event
    // filter on PrtLb, so a mouse release on the label runs PrtLbClick.
    print_ = new FormPrint(static_cast<FormBasics&>(*this), *tree_, u.PrtLb);
    oldCase_ = new FormOldCase(static_cast<FormBasics&>(*this), *tree_, u.UseOldCaseLb);
    // The strip fills before the viewers and the attachment list; the scan
    // only ends its run's kind; the old-case label and the check-help button
    // follow the pick.
    selection_.addObserver(*pages_);
    // The order of these calls is the order the comment above describes. Moving a line changes
    // which helper sees a new selection first.
    selection_.addObserver(*viewers_);
    selection_.addObserver(*import_);
    selection_.addObserver(*scan_);
    selection_.addObserver(*oldCase_);
    selection_.addObserver(*check_);
}

// Like the forwarders below, this hands the form's event to the helper that owns the widget.
void TLN_DOKARScanX::RefreshCaseList() { tree().RefreshCaseList(); }

void TLN_DOKARScanX::TreeView1Click() { tree().TreeView1Click(); }

// The count of printed pages that FormPrint::PrtLbClick returns is dropped here.
void TLN_DOKARScanX::PrtLbClick() { print().PrtLbClick(); }

// The scan options' smoothing is read again on every call, so a change of that option applies to
// the next page shown.
void TLN_DOKARScanX::showPage(const std::filesystem::path& file) {
    viewers().ShowPage(file, scanOptions_->smoothing());
}

void TLN_DOKARScanX::setBusyPanelText(const std::string& text) { ui_->Panel22->setText(QString::fromStdString(text)); }

// Panel1 and Panel2 are switched as a whole, which enables or disables every control inside them
// at once.
void TLN_DOKARScanX::setWorkPanelsEnabled(bool on) {
    ui_->Panel1->setEnabled(on);
    ui_->Panel2->setEnabled(on);
    // After a batch the keys go to the tree, whichever button started it: the
    // disabled button handed the focus on to its neighbours meanwhile.
    if (on && !released_ && !QApplication::activeModalWidget()) tree().focusView();
}

// The text is only stored when the busy state turns on. Turning it off keeps the last text in
// s_.busyText.
void TLN_DOKARScanX::showBusyText(bool on, const std::string& text) {
    if (on) s_.busyText = text;
    ShowBusy(on, true);
}

// Same progress line as the fitting below, with only the message differing. Switching between the
// two counts as a new phase and paints at once.
void TLN_DOKARScanX::showCheckProgress(const std::string& caseNo, const std::string& page) {
    showPageProgress(caseNo, page, support::GetMsg("檢核中,請稍候"));
}

void TLN_DOKARScanX::showFittingProgress(const std::string& caseNo, const std::string& page) {
    showPageProgress(caseNo, page, support::GetMsg("資料上傳中,請稍候"));
}

// Throttles progress painting by phase, meaning the case number plus the message. The page number
// is not part of the phase. Example: a check of case A paints at 0 ms. The next page at 50 ms is
// skipped, since the phase is the same and 50 < 200. A page at 210 ms paints. Case B at 220 ms
// paints at once, because its phase differs.
void TLN_DOKARScanX::showPageProgress(const std::string& caseNo, const std::string& page, const std::string& what) {
    // A few times a second is enough for the eye; the work calls far more often. A new
    // case or a new kind of work shows at once, or a quick check after the fitting
    // would never say that it runs.
    constexpr auto kEvery = std::chrono::milliseconds(200);
    // A steady clock is used so that a change of the wall clock cannot stall or hurry the
    // painting.
    const auto now = std::chrono::steady_clock::now();
    // The newline keeps case number and message apart in the key, so two different pairs cannot
    // join into the same string.
    std::string phase = caseNo + "\n" + what;
    if (phase == lastProgressPhase_ && now - lastProgressPaint_ < kEvery) return;
    // Time and phase are stored only when painting. Skipped calls therefore do not push the 200 ms
    // window further out.
    lastProgressPaint_ = now;
    lastProgressPhase_ = std::move(phase);
    // The page number is shown on the panel even though it never forces a repaint by itself.
    const std::string text = caseNo + " " + page + " " + what;
    ui_->Panel22->setText(QString::fromStdString(text));
    // Only what paints: the busy panel's own timer would let input in.
    const QSignalBlocker quiet(Timer2);
    // Paint and timer events are handled while keys and clicks stay queued. The operator cannot
    // start other work in the middle of a run, and the queued input is handled after it.
    processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace dokarscan::form
