#pragma once

#include <functional>
#include <memory>
#include <string>

#include "control/startup/StartupSequence.h"
#include "form/FormSelection.h"
#include "form/ScanProgress.h"
#include "form/ScanRunPort.h"
#include "workspace/scan/ScanCommands.h"
#include "workspace/scan/ScanPipeline.h"
#include "workspace/scan/ScanState.h"

namespace dokarscan::workspace {
class TreeWorkspace;
}
class QCheckBox;
class QPushButton;
class QWidget;

namespace dokarscan::platform::ui {
class PromptService;
}
namespace dokarscan::platform::twain {
class QtSourceUi;
}

namespace dokarscan::form {

class AddCreditPort;
class DocTreePort;
class ViewerPort;
class ScanPort;

// The scan commands on the form: the buttons and the tree menu item, the
// scanner's loop on the Qt event loop, and what each scanned page asks of the
// window (viewers, tree, add-credit choice, messages).
class FormScan : public workspace::ScanCommandsUi, public SelectionObserver, public ScanRunPort {
public:
    // The scan buttons and check boxes.
    struct Widgets {
        QPushButton *NewScanBtn, *AddScanBtn, *SelectScanBtn;
        QCheckBox *CB1, *ScanDuplexCB;
    };

    FormScan(ScanPort& form, DocTreePort& tree, ViewerPort& viewers, AddCreditPort& addCredit, const Widgets& widgets);
    ~FormScan() override;
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    void NewScanBtnClick();
    void AddScanBtnClick();
    void PM103Click() override;
    void SelectScanBtnClick();
    void CB1Click(bool checked);
    void ScanDuplexCBClick(bool checked);
    void StartTwainScan() override;
    // The duplex box as the settings or the scanner's probe have it.
    void setDuplexCheck(bool on) override;
    void enableDuplexCheck(bool on);
    // The template mode offers none of the scan buttons but the selection.
    void layoutForMode(control::ScanMode mode);

    workspace::ScanState& scanState() override { return state_; }
    // Ends a running batch after the pages already delivered, as the source's
    // Cancel does (the window closed, the control released); nothing when no
    // batch runs.
    void stopBatch();
    // Where the sources show their dialog and progress indicator.
    platform::twain::QtSourceUi& sourceUi() { return *sourceUi_; }

    // ScanCommandsUi
    void showMessage(const std::string& text) override;
    void log(const std::string& text) override;
    void setWorkPanelsEnabled(bool on) override;
    bool infoLoaded() const override;
    bool rootHasChild() const override;
    void selectFirstCase() override;
    void selectRoot() override;
    bool rootSelected() const override;
    bool anyNodeSelected() const override;
    bool caseSelected() const override;
    bool caseNodeIsSelected() const override;
    std::string currentCaseNo() const override;
    std::string currentCaseDir() const override;
    std::string currentDocDir() const override;
    int loadedPageCount() const override;
    void clearViewers() override;
    // SelectionObserver: every pick in the tree ends an add-pages or template run's kind.
    void selectionPicked() override { state_.kind = workspace::ScanKind::NewCase; }
    void refreshCaseList() override;
    void afterAddScan(const std::string& caseNo, const std::string& firstDocDir) override;
    void applyPageResult(const workspace::PageAcquiredResult& result) override;
    void showStatus(const std::string& text) override;

private:
    // The filing, pipeline and commands over the tree's case store and
    // lookups, made on first use.
    struct Parts;
    Parts& parts();
    // The parts with the settings derived from the control's state as it is
    // now; every command goes through here.
    Parts& current();
    workspace::TreeWorkspace& ws() const;
    void showScannedPage(const workspace::ScanAction& show);

    ScanPort& form_;
    DocTreePort& tree_;
    ViewerPort& viewers_;
    AddCreditPort& addCredit_;
    const Widgets w_;
    workspace::ScanState state_;
    bool showUI_ = true;
    std::unique_ptr<Parts> parts_;
    ScanProgress progress_;
    std::shared_ptr<platform::twain::QtSourceUi> sourceUi_;
};

// The start-up's services with the scanner's duplex probe in place of the
// inner one's: `setBox(enabled)` enables or disables the duplex check box; the
// scanner's messages of the probe go to `prompts`, its dialogs open above `form`.
std::unique_ptr<control::StartupServices> WithDuplexProbe(std::unique_ptr<control::StartupServices> inner,
                                                          QWidget& form, platform::ui::PromptService& prompts,
                                                          std::function<void(bool enabled)> setBox);

}  // namespace dokarscan::form
