// The form's side of its helpers' ports: each call goes to the helper that
// owns the thing asked for. The helpers are made here, each with its port.
#include <QSignalBlocker>

#include "form/FormPages.h"
#include "form/FormPrint.h"
#include "form/FormScan.h"
#include "form/FormTree.h"
#include "form/FormViewers.h"
#include "form/TLN_DOKARScanX.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

using imaging::TImageScrollBox;

FormTree& TLN_DOKARScanX::tree() {
    if (!tree_) tree_ = std::make_shared<FormTree>(static_cast<TreePort&>(*this));
    return *tree_;
}

void TLN_DOKARScanX::RefreshCaseList() { tree().RefreshCaseList(); }

void TLN_DOKARScanX::TreeView1Click() { tree().TreeView1Click(); }

FormPages& TLN_DOKARScanX::pages() {
    if (!pages_) pages_ = new FormPages(static_cast<PagesPort&>(*this));
    return *pages_;
}

void TLN_DOKARScanX::PrtLbClick() { print().PrtLbClick(); }

FormPrint& TLN_DOKARScanX::print() {
    if (!print_) print_ = new FormPrint(static_cast<FormBasics&>(*this));
    return *print_;
}

workspace::TreeWorkspace& TLN_DOKARScanX::treeWorkspace() { return tree().ws(); }

void TLN_DOKARScanX::syncTree() { tree().syncView(); }

void TLN_DOKARScanX::logLine(const std::string& text) { tree().log(text); }

TImageScrollBox* TLN_DOKARScanX::viewer(int n) { return viewers().viewer(n); }

TImageScrollBox* TLN_DOKARScanX::currentViewer() { return viewers().FCurViewer; }

void TLN_DOKARScanX::makeViewerCurrent(TImageScrollBox& v) { viewers().ISB1Click(v); }

bool TLN_DOKARScanX::writeBack(TImageScrollBox& v) { return viewers().WriteBack(v); }

void TLN_DOKARScanX::storeViewerState(TImageScrollBox& v) { viewers().storeState(v); }

std::vector<std::string> TLN_DOKARScanX::markedPageFiles() { return pages().markedPageFiles(); }

void TLN_DOKARScanX::singleViewerFitWidth() { viewers().SingleViewerFitWidth(); }

void TLN_DOKARScanX::selectRoot() { tree().selectRoot(); }

void TLN_DOKARScanX::afterAddScan(const std::string& caseNo, const std::string& firstDocDir) {
    tree().afterAddScan(caseNo, firstDocDir);
}

void TLN_DOKARScanX::showScannedPage(const std::filesystem::path& file, bool setAntiAliased, bool antiAliased) {
    viewers().ShowScannedPage(file, setAntiAliased, antiAliased);
}

workspace::ScanState& TLN_DOKARScanX::scanRunState() { return scan().scanState(); }

void TLN_DOKARScanX::setWorkPanelsEnabled(bool on) { scan().setWorkPanelsEnabled(on); }

void TLN_DOKARScanX::StartTwainScan() { scan().StartTwainScan(); }

void TLN_DOKARScanX::showBusyText(bool on, const std::string& text) { tree().showBusy(on, text); }

void TLN_DOKARScanX::showCheckProgress(const std::string& caseNo, const std::string& page) {
    // A few times a second is enough for the eye; the check calls far more often.
    constexpr auto kEvery = std::chrono::milliseconds(200);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastCheckPaint_ < kEvery) return;
    lastCheckPaint_ = now;
    ui_->Panel22->setText(QString::fromStdString(caseNo + " " + page + " " + support::GetMsg("檢核中,請稍候")));
    // Only what paints: the busy panel's own timer would let input in.
    const QSignalBlocker quiet(Timer2);
    processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace dokarscan::form
