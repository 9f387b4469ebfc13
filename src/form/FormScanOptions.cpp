/*
 * Handles the scan options button, the grey and smoothing boxes, the start-up scan defaults and
 * the template scan button, and writes their results into the control's state. The options dialog
 * edits values taken from the state. On acceptance it writes them back, saves the scanner settings
 * file and syncs the duplex box through the scan port. As a template scan's UI, it clears the
 * viewers, shows the busy panel and runs the acquisition through the same scan port as an ordinary
 * scan.
 */
#include "form/FormScanOptions.h"

#include <QCheckBox>
#include <QPushButton>

#include "control/properties/ControlState.h"
#include "control/properties/ScannerSettings.h"
#include "form/DocTreePort.h"
#include "form/FormSelection.h"
#include "form/ScanPort.h"
#include "form/ScanRunPort.h"
#include "form/ViewerPort.h"
#include "platform/ui/PromptService.h"
#include "support/MessageLookup.h"
#include "workspace/scan/ScanOptions.h"
#include "workspace/scan/ScanState.h"
#include "workspace/scan/TemplateScan.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TPatchDlg.h"

namespace dokarscan::form {

using control::ControlState;
using control::ScanDefaults;
using control::ScannerIniPath;
using control::WriteScannerIni;

using support::GetMsg;
using workspace::ScanOptions;

FormScanOptions::FormScanOptions(ScanPort& form, DocTreePort& tree, ViewerPort& viewers, ScanRunPort& scan,
                                 const Widgets& widgets)
    : form_(form), tree_(tree), viewers_(viewers), scan_(scan), w_(widgets) {
    const Widgets& u = w_;
    connect(u.OptionBtn, &QPushButton::clicked, this, [this] { OptionBtnClick(); });
    connect(u.ScanGrayCB, &QCheckBox::clicked, this, [this](bool on) { ScanGrayCBClick(on); });
    connect(u.SmoothCB, &QCheckBox::clicked, this, [this](bool on) { SmoothCBClick(on); });
    connect(u.SampleScanBtn, &QPushButton::clicked, this, [this] { SampleScanBtnClick(); });
}

FormScanOptions::~FormScanOptions() = default;

// The dialog is refused until the information is loaded. The busy panel stays up until the inner
// block has ended and the dialog is destroyed.
void FormScanOptions::OptionBtnClick() {
    ControlState& s = form_.state();
    if (!s.infoLoaded) {
        form_.prompts().showMessage(GetMsg("資訊尚未下載完成,請稍候或重新進入"));
        return;
    }
    s.busyText = GetMsg("掃瞄參數設定中,請稍候");
    form_.ShowBusy(true, true);
    {
        // The DPI is copied so the defaults callback keeps the value from when the dialog opened.
        const int imgDpi = s.props.imgDpi;
        workspace::TPatchDlg dialog(
            form_.prompts(),
            [imgDpi](const workspace::ScanOptionValues& current) {
                return ScanOptions::defaults(ScanDefaults::shared(), imgDpi, current);
            },
            ScanOptions::defaultDpi(imgDpi), &form_.formWidget());
        form_.ApplyLanguage(&dialog);
        dialog.setValues(ScanOptions::fromState(s));
        if (dialog.exec() == QDialog::Accepted) {
            ScanOptions::apply(dialog.values(), s);
            // A failed save is reported, but the values stay applied to the state and the duplex
            // box is still synced.
            try {
                WriteScannerIni(ScannerIniPath(s.settingsDir), s.scanner);
            } catch (const std::exception& e) {
                form_.prompts().showMessage(GetMsg("掃瞄參數儲存失敗") + "\n" + e.what());
            }
            scan_.setDuplexCheck(s.params.scanDuplex);
        }
    }
    form_.ShowBusy(false, true);
}

// Grey changes only the pixel type, which is derived from the tick, the colour setting and the
// current type.
void FormScanOptions::ScanGrayCBClick(bool checked) {
    auto& p = form_.state().props;
    p.pixelType = ScanOptions::pixelTypeForGrey(checked, p.scanColor, p.pixelType);
}

// Unticking does nothing. Ticking smooths the first page at once.
void FormScanOptions::SmoothCBClick(bool checked) {
    if (checked) viewers_.SmoothFirstPage();
}

bool FormScanOptions::smoothing() const { return w_.SmoothCB->isChecked(); }

void FormScanOptions::layoutForMode(control::ScanMode mode) {
    if (mode == control::ScanMode::SampleScan) w_.SampleScanBtn->setVisible(true);
}

void FormScanOptions::ApplyScanDefaults() {
    // The grey box is ticked only when the defaults call for it, and it is never unticked here.
    if (ScanOptions::ApplyScanDefaults(form_.state())) w_.ScanGrayCB->setChecked(true);
}

void FormScanOptions::SampleScanBtnClick() {
    auto& ws = tree_.ws();
    workspace::TemplateScan run(form_.state(), ws.lookup, form_.prompts(), *this);
    run.SampleScanBtnClick(scan_.scanState());
}

void FormScanOptions::prepareViewers() { form_.selection().clearPages(); }

void FormScanOptions::setBusy(bool on, const std::string& text) {
    if (on) form_.state().busyText = text;
    form_.ShowBusy(on, true);
}

void FormScanOptions::setWorkPanelsEnabled(bool on) { form_.setWorkPanelsEnabled(on); }

// Returns the page count the state holds once StartTwainScan has returned.
int FormScanOptions::acquire(workspace::ScanState& state) {
    scan_.StartTwainScan();
    return state.pageCount;
}

}  // namespace dokarscan::form
