// The form's side of its helpers' ports: each call goes to the helper that
// owns the thing asked for. The tree and the pages are made here, each with
// its port and its widgets (the constructor makes every helper, in order).
#include <QApplication>
#include <QSignalBlocker>

#include "form/FormPages.h"
#include "form/FormPrint.h"
#include "form/FormScanOptions.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "form/TLN_DOKARScanX.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

std::unique_ptr<FormTree> TLN_DOKARScanX::makeTree() {
    auto& u = *ui_;
    return std::make_unique<FormTree>(static_cast<TreePort&>(*this), FormTree::Widgets{.TreeView1 = u.TreeView1,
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
}

void TLN_DOKARScanX::RefreshCaseList() { tree().RefreshCaseList(); }

void TLN_DOKARScanX::TreeView1Click() { tree().TreeView1Click(); }

FormPages* TLN_DOKARScanX::makePages() {
    auto& u = *ui_;
    return new FormPages(static_cast<PagesPort&>(*this), *tree_, *viewers_,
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
}

void TLN_DOKARScanX::PrtLbClick() { print().PrtLbClick(); }

void TLN_DOKARScanX::showPage(const std::filesystem::path& file) {
    viewers().ShowPage(file, scanOptions_->smoothing());
}

void TLN_DOKARScanX::setBusyPanelText(const std::string& text) { ui_->Panel22->setText(QString::fromStdString(text)); }

void TLN_DOKARScanX::setWorkPanelsEnabled(bool on) {
    ui_->Panel1->setEnabled(on);
    ui_->Panel2->setEnabled(on);
    // After a batch the keys go to the tree, whichever button started it: the
    // disabled button handed the focus on to its neighbours meanwhile.
    if (on && !released_ && !QApplication::activeModalWidget()) tree().focusView();
}

void TLN_DOKARScanX::showBusyText(bool on, const std::string& text) {
    if (on) s_.busyText = text;
    ShowBusy(on, true);
}

void TLN_DOKARScanX::showCheckProgress(const std::string& caseNo, const std::string& page) {
    showPageProgress(caseNo, page, support::GetMsg("檢核中,請稍候"));
}

void TLN_DOKARScanX::showFittingProgress(const std::string& caseNo, const std::string& page) {
    showPageProgress(caseNo, page, support::GetMsg("資料上傳中,請稍候"));
}

void TLN_DOKARScanX::showPageProgress(const std::string& caseNo, const std::string& page, const std::string& what) {
    // A few times a second is enough for the eye; the work calls far more often. A new
    // case or a new kind of work shows at once, or a quick check after the fitting
    // would never say that it runs.
    constexpr auto kEvery = std::chrono::milliseconds(200);
    const auto now = std::chrono::steady_clock::now();
    std::string phase = caseNo + "\n" + what;
    if (phase == lastProgressPhase_ && now - lastProgressPaint_ < kEvery) return;
    lastProgressPaint_ = now;
    lastProgressPhase_ = std::move(phase);
    const std::string text = caseNo + " " + page + " " + what;
    ui_->Panel22->setText(QString::fromStdString(text));
    // Only what paints: the busy panel's own timer would let input in.
    const QSignalBlocker quiet(Timer2);
    processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace dokarscan::form
