#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "control/properties/ControlState.h"
#include "control/startup/StartupSequence.h"
#include "form/CheckPort.h"
#include "form/FormMenus.h"
#include "form/FormSelection.h"
#include "form/PagesPort.h"
#include "form/ScanPort.h"
#include "form/TransferPort.h"
#include "form/TreePort.h"
#include "platform/ui/PromptService.h"

namespace Ui {
class LN_DOKARScanX;
}
class QLabel;

namespace dokarscan::form {

class BusyInputGuard;
class FormTree;
class FormScan;
class FormCheck;
class FormImport;
class FormScanOptions;
class FormViewers;
class FormPages;
class FormPrint;
class FormOldCase;

// Receives the form's events for the page (the control's event sink).
class FormEventSink {
public:
    virtual ~FormEventSink() = default;
    // `key` is set for OnKeyPress only; the page may change it.
    virtual void fireEvent(int32_t dispid, int16_t* key) = 0;
};

// Dispids of the event interface.
namespace events {
constexpr int32_t OnActivate = 0xC9, OnClick = 0xCA, OnCreate = 0xCB, OnDblClick = 0xCC, OnDestroy = 0xCD,
                  OnDeactivate = 0xCE, OnKeyPress = 0xCF, OnMouseEnter = 0xD0, OnMouseLeave = 0xD1, OnPaint = 0xD2,
                  OnClosePage = 0xD3;
}

// The control's main form: it holds the state and the event handlers; the
// rules live in the plain classes of control/ (properties, start-up, tables).
// Its helpers see it only through their ports, which it implements privately,
// and follow the selection through FormSelection instead of calling each other.
class TLN_DOKARScanX : public QWidget,
                       private control::StartupUi,
                       private PagesPort,
                       private TreePort,
                       private ScanPort,
                       private CheckPort,
                       private TransferPort {
public:
    // Delays of the creation wait and of the start-up timer (500 ms each).
    struct Timing {
        int createWaitMs = 500;
        int startupTimerMs = 500;
    };
    static void setTiming(Timing t);

    explicit TLN_DOKARScanX(std::shared_ptr<platform::ui::PromptService> prompts = {},
                            std::unique_ptr<control::StartupServices> services = {}, QWidget* parent = nullptr);
    ~TLN_DOKARScanX() override;

    // Binds the events and sets the fixed values (after construction).
    void Initialize();
    void setEventSink(FormEventSink* sink) { FEventSink = sink; }
    // The standard KeyPreview property: the form sees its controls' key presses first.
    void setKeyPreview(bool on);
    bool keyPreview() const { return keyPreview_; }

    // Custom property write by dispid; throws std::invalid_argument for a
    // non-number written to an integer property.
    void putProperty(int32_t dispid, const std::string& text);

    control::ControlState& state() override { return s_; }
    const control::ControlState& state() const { return s_; }
    // The widgets as generated; the helpers are handed only their own.
    Ui::LN_DOKARScanX& ui() { return *ui_; }
    // The current selection that the strip, the viewers and the lists follow.
    FormSelection& selection() override { return selection_; }
    platform::ui::PromptService& prompts() override { return *prompts_; }
    // The host let the control go (it may live on until its handlers end).
    bool released() const override { return released_; }
    // The pop-up menus, built with the form.
    const FormMenus& menus() const { return *menus_; }

    // Handlers and operations named after the form's events.
    void ActiveFormCreate();
    void Timer1Timer();
    void Timer2Timer();
    std::string GetLogPrefix() const override;
    static std::string GetFileVersionText();
    void ApplyLanguage(QWidget* form) override;
    void BitBtnMouseEnter(QWidget* button);
    void ResetAddCreditChoice();
    void ShowBusy(bool on, bool withText) override;
    void showStatusText(const std::string& text) override { setStatusPanel(2, text); }
    void StatusBar1DblClick();
    void Button3Click();
    void Button4Click();
    // The document tree, its selection handler and its rebuild (FormTree.cpp).
    FormTree& tree() { return *tree_; }
    void TreeView1Click();
    void RefreshCaseList();
    // The transfer button: sends every case of the store (FormTransfer.cpp).
    void TransBtnClick();
    // Sends one case's upload folder as it stands, as the transfer would
    // (FormTransfer.cpp); false after the upload has shown its failure.
    bool UploadCase(const std::filesystem::path& uploadDir, const std::string& caseNo) override;
    // The form's destruction: frees the lists, deletes the downloaded case root
    // in "DSCAN" and "ESCAN", and raises OnDestroy.
    void DestroyEvent();
    // The host let the control go (FormRelease.cpp): the destruction runs now and
    // the control's open dialogs are closed; the form itself is deleted once no
    // handler of it is inside a nested event loop any more.
    void release();
    // Lets pending events run from inside a handler of the form; a release
    // meanwhile waits for the handler to end.
    void processEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    void ActivateEvent() { fire(events::OnActivate); }
    void ClickEvent() { fire(events::OnClick); }
    void CreateEvent() { fire(events::OnCreate); }
    void DblClickEvent() { fire(events::OnDblClick); }
    void DeactivateEvent() { fire(events::OnDeactivate); }
    void KeyPressEvent(int16_t& key);
    void MouseEnterEvent() { fire(events::OnMouseEnter); }
    void MouseLeaveEvent() { fire(events::OnMouseLeave); }
    void PaintEvent() { fire(events::OnPaint); }
    void ClosePageEvent() { fire(events::OnClosePage); }

    // The scan commands (buttons, tree menu item, acquisition).
    FormScan& scan() { return *scan_; }
    // The case check: its rules, the anchor fitting and the results (FormCheck.cpp).
    FormCheck& check() { return *check_; }
    // File import, attachments and the add-credit choice (FormImport.cpp).
    FormImport& importer() { return *import_; }
    // Scanner settings dialog, grey and smoothing boxes, template scan (FormScanOptions.cpp).
    FormScanOptions& scanOptions() { return *scanOptions_; }
    // The page viewers, their layout and tools (FormViewers.cpp).
    FormViewers& viewers() { return *viewers_; }
    // The thumbnail strip, the page menus and the zoom and rotate buttons (FormPages.cpp).
    FormPages& pages() { return *pages_; }
    // The print command (FormPrint.cpp).
    FormPrint& print() { return *print_; }
    void PrtLbClick();
    // The start-up's scan defaults (file size limit, resolution, pixel type).
    void ApplyScanDefaults();

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

protected:
    bool event(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fire(int32_t dispid, int16_t* key = nullptr);
    // Raises OnKeyPress for a typed character; true when the page changed the key
    // (the original press is then consumed).
    bool offerKeyPress(QObject* target, QKeyEvent* e);
    // Makes every helper in order, with its port, the ports it asks and its widgets (FormPorts.cpp).
    void makeHelpers();
    void placeBusyPanels();
    // The case root of "DSCAN" and "ESCAN" holds a downloaded case, which never outlives the control.
    void deleteDownloadedCase();
    // True when no handler of the form is running below the current event loop.
    bool outsideOwnHandlers() const;
    void closeOpenDialogs();
    // The status bar's panels 0..4 (none for another index).
    QLabel* statusLabel(int index) const;

    // StartupUi
    void showMessage(const std::string& text) override;
    std::string fileVersionText() const override { return GetFileVersionText(); }
    void setBusy(bool on) override { ShowBusy(on, true); }
    void layoutToolbarForMode(control::ScanMode mode) override;
    void layoutOneViewer() override;
    void setStatusPanel(int index, const std::string& text) override;
    std::string statusPanel(int index) const override;
    void showPrintLabel() override;
    void applyScanDefaultsAndResetViewers() override;
    void applyLanguage() override { ApplyLanguage(this); }
    void disableWorkPanels() override;
    void setDuplexCheck(bool on) override;
    void showScanHint(const std::string& caption) override;
    void rebuildTree() override;
    void selectFirstCase() override;
    void appendTransferLog(const std::vector<std::string>& lines) override;

    // FormBasics (ui, state, prompts, selection, ApplyLanguage and
    // ShowBusy are the public members of the same names)
    QWidget& formWidget() override { return *this; }
    void pumpEvents() override { processEvents(); }
    // PagesPort
    void showPage(const std::filesystem::path& file) override;
    // TreePort (GetLogPrefix is public)
    void setBusyPanelText(const std::string& text) override;
    // ScanPort
    void setWorkPanelsEnabled(bool on) override;
    // CheckPort
    void showBusyText(bool on, const std::string& text) override;
    // TransferPort
    void fireClosePage() override { ClosePageEvent(); }
    void showCheckProgress(const std::string& caseNo, const std::string& page) override;
    void showFittingProgress(const std::string& caseNo, const std::string& page) override;
    // The busy panel names the case, the page and the work, and the window repaints, taking no input.
    void showPageProgress(const std::string& caseNo, const std::string& page, const std::string& what);

    std::unique_ptr<Ui::LN_DOKARScanX> ui_;
    std::shared_ptr<platform::ui::PromptService> prompts_;
    std::unique_ptr<control::StartupServices> services_;
    control::ControlState s_;
    FormEventSink* FEventSink = nullptr;
    bool eventsBound_ = false;
    bool destroyed_ = false;
    bool destroyedEventsOff_ = false;
    bool keyPreview_ = false;
    bool redelivering_ = false;
    // The control that had the keyboard before the busy panel disabled its panel.
    QPointer<QWidget> focusBeforeBusy_;
    // Loop level the host's events reach the form at (known from the start-up
    // timer on; no handler runs a nested loop before it), and the form's own
    // event processing in progress (see release()).
    int hostLoopLevel_ = -1;
    int pumping_ = 0;
    std::chrono::steady_clock::time_point lastProgressPaint_;
    std::string lastProgressPhase_;  // the case and the work the busy panel named last
    // Discards what the operator does to the window while it is busy.
    std::unique_ptr<BusyInputGuard> busyInput_;
    bool released_ = false;
    std::optional<FormMenus> menus_;
    FormSelection selection_;  // outlives the helpers that observe it
    // The helpers, made in this order in the constructor: each one is given
    // the ports of those made before it, and the tree those of the later ones
    // it asks once they are made. They go before the widgets.
    std::unique_ptr<FormTree> tree_;

    std::unique_ptr<FormScan> scan_;
    std::unique_ptr<FormCheck> check_;
    std::unique_ptr<FormImport> import_;
    std::unique_ptr<FormScanOptions> scanOptions_;
    std::unique_ptr<FormViewers> viewers_;
    FormPages* pages_ = nullptr;  // children of the form
    FormPrint* print_ = nullptr;
    FormOldCase* oldCase_ = nullptr;

    friend class DokarscanXControl;
};

}  // namespace dokarscan::form
