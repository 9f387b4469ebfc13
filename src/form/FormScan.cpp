/*
 * Connects the form's scan buttons and check boxes to the workspace's scan commands, and answers
 * those commands' questions about the tree, viewers and prompts. Every command goes through
 * current(). On the first command it builds the filing, pipeline and commands. On each command it
 * recopies their settings from the control's state and reattaches the process-wide scanner's event
 * loop, message handler, source chooser and source UI to this form. The pipeline's actions for
 * each acquired page come back through applyPageResult. That method dispatches them to the
 * viewers, tree, add-credit choice or prompts, then pumps events. The destructor detaches the form
 * from the scanner, and a wrapper of the start-up services swaps in a duplex probe that uses the
 * same prepared scanner.
 */
#include "form/FormScan.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>

#include "control/properties/ControlState.h"
#include "form/AddCreditPort.h"
#include "form/DocTreePort.h"
#include "form/ForwardingStartupServices.h"
#include "form/ScanPort.h"
#include "form/ViewerPort.h"
#include "platform/twain/SourceManager.h"
#include "platform/twain/TScanner.h"
#include "platform/twain/qt/QtHostEventLoop.h"
#include "platform/twain/qt/QtSourceUi.h"
#include "platform/ui/QtPromptService.h"
#include "support/MessageLookup.h"
#include "workspace/scan/PageFiling.h"
#include "workspace/scan/ScanSettingsOf.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form {

using control::ControlState;
using control::StartupServices;

namespace twain = platform::twain;
using support::GetMsg;

namespace {

// The scanner's loop and message boxes go through the Qt event loop and the
// form's prompts; the source choice is a list dialog. The scanner lives for the
// process: the form is named as the owner, and takes both back when it goes.
void prepareScanner(QWidget& form, platform::ui::PromptService& prompts) {
    // While an acquisition runs, the scanner keeps the loop it has. Each call made outside an
    // acquisition installs a fresh Qt loop.
    twain::TScanner& s = twain::GetScanner();
    if (!s.IsAcquiring()) s.SetEventLoop(std::make_shared<twain::QtHostEventLoop>());
    // The handler holds `prompts` by reference, and the form pointer is the owner key that
    // ClearMessageHandler is later given.
    s.SetMessageHandler([&prompts](const std::string& m) { prompts.showMessage(m); }, &form);
    // The chooser lists the source names in a dialog above the form. A cancelled dialog returns
    // false and leaves `chosen` untouched.
    twain::SetSourceChooser(
        [&form](const std::vector<std::string>& names, std::string& chosen) {
            QStringList items;
            for (const auto& n : names) items << QString::fromStdString(n);
            QString choice;
            if (!platform::ui::ChooseItem(&form, QString::fromStdString(GetMsg("選擇掃瞄器")),
                                          QString::fromStdString(GetMsg("掃瞄器:")), items, choice))
                return false;
            chosen = choice.toStdString();
            return true;
        },
        &form);
}

// Forwards every step to the inner services but the duplex probe.
class DuplexProbeServices : public ForwardingStartupServices {
public:
    DuplexProbeServices(std::unique_ptr<StartupServices> inner, QWidget& form, platform::ui::PromptService& prompts,
                        std::function<void(bool)> setBox)
        : ForwardingStartupServices(std::move(inner)), form_(form), prompts_(prompts), setBox_(std::move(setBox)) {}
    // The inner services' probe is not called here. The box is disabled first and enabled only if
    // the scanner reports duplex support, so a probe that throws or answers no leaves it disabled.
    void detectDuplexSupport(ControlState&) override {
        // The probe's own refusal ("Failed to get DuplexCap dimension.") is this form's message.
        prepareScanner(form_, prompts_);
        setBox_(false);
        setBox_(workspace::ScanCommands::DetectDuplexSupport(twain::GetScanner()));
    }

private:
    QWidget& form_;
    platform::ui::PromptService& prompts_;
    std::function<void(bool)> setBox_;
};

}  // namespace

// Only the duplex step changes. The form and prompts are kept by reference, so they have to
// outlive the returned services.
std::unique_ptr<StartupServices> WithDuplexProbe(std::unique_ptr<StartupServices> inner, QWidget& form,
                                                 platform::ui::PromptService& prompts,
                                                 std::function<void(bool enabled)> setBox) {
    return std::make_unique<DuplexProbeServices>(std::move(inner), form, prompts, std::move(setBox));
}

// The members are initialised in declaration order, and each is built from the ones before it:
// filing, then the pipeline over filing, then the commands over both.
struct FormScan::Parts {
    Parts(FormScan& owner, workspace::TreeWorkspace& w)
        : filing(owner.state_, w.store, w.lookup, w.ops, w.scope, {}),
          pipeline(owner.state_, filing, w.lookup, {}),
          commands(owner, twain::GetScanner(), owner.state_, filing, pipeline) {}
    workspace::PageFiling filing;
    workspace::ScanPipeline pipeline;
    workspace::ScanCommands commands;
};

// The slots use the form widget as their context, so they disconnect when it goes. showUI_ starts
// from the box's initial tick because `clicked` is not emitted for programmatic changes.
FormScan::FormScan(ScanPort& form, DocTreePort& tree, ViewerPort& viewers, AddCreditPort& addCredit,
                   const Widgets& widgets)
    : form_(form),
      tree_(tree),
      viewers_(viewers),
      addCredit_(addCredit),
      w_(widgets),
      progress_(tree),
      sourceUi_(std::make_shared<twain::QtSourceUi>(&form.formWidget())) {
    const Widgets& u = w_;
    QObject::connect(u.NewScanBtn, &QPushButton::clicked, &form.formWidget(), [this] { NewScanBtnClick(); });
    QObject::connect(u.AddScanBtn, &QPushButton::clicked, &form.formWidget(), [this] { AddScanBtnClick(); });
    QObject::connect(u.SelectScanBtn, &QPushButton::clicked, &form.formWidget(), [this] { SelectScanBtnClick(); });
    QObject::connect(u.CB1, &QCheckBox::clicked, &form.formWidget(), [this](bool on) { CB1Click(on); });
    QObject::connect(u.ScanDuplexCB, &QCheckBox::clicked, &form.formWidget(),
                     [this](bool on) { ScanDuplexCBClick(on); });
    showUI_ = u.CB1->isChecked();
}

// The scanner lives for the process, so the form's source UI, message handler and chooser are
// removed from it by the same owner key they were set with.
FormScan::~FormScan() {
    twain::GetScanner().ClearSourceUi(&form_.formWidget());
    twain::GetScanner().ClearMessageHandler(&form_.formWidget());
    twain::ClearSourceChooser(&form_.formWidget());
}

workspace::TreeWorkspace& FormScan::ws() const { return tree_.ws(); }

// The parts are made on first use from the workspace the tree holds then. Later calls return the
// same parts.
FormScan::Parts& FormScan::parts() {
    if (!parts_) parts_ = std::make_unique<Parts>(*this, ws());
    return *parts_;
}

// The settings are derived afresh on every command, so a property changed since the last scan
// takes effect. The scanner hooks are set again each time with this form as their owner.
FormScan::Parts& FormScan::current() {
    const ControlState& s = form_.state();
    Parts& p = parts();
    p.filing.settings() = workspace::filingSettingsOf(s);
    p.pipeline.settings() = workspace::pipelineSettingsOf(s);
    p.commands.settings() = workspace::acquireSettingsOf(s, showUI_);
    prepareScanner(form_.formWidget(), form_.prompts());
    twain::GetScanner().SetSourceUi(sourceUi_, &form_.formWidget());
    return p;
}

void FormScan::NewScanBtnClick() { current().commands.NewScanBtnClick(); }

void FormScan::AddScanBtnClick() { current().commands.AddScanBtnClick(); }

void FormScan::PM103Click() { current().commands.PM103Click(); }

void FormScan::SelectScanBtnClick() { current().commands.SelectScanBtnClick(); }

// The value is stored even before any command has run, so the first current() passes it into the
// acquire settings. The commands are told directly only once they exist.
void FormScan::CB1Click(bool checked) {
    showUI_ = checked;
    if (parts_) parts_->commands.CB1Click(checked);
}

// Only the control state changes here. The commands see it when current() next derives the
// settings from that state.
void FormScan::ScanDuplexCBClick(bool checked) { form_.state().params.scanDuplex = checked; }

void FormScan::setDuplexCheck(bool on) { w_.ScanDuplexCB->setChecked(on); }

void FormScan::enableDuplexCheck(bool on) { w_.ScanDuplexCB->setEnabled(on); }

// Only the template mode hides anything. Other modes leave visibility as it is, so this never
// re-shows a widget that was hidden.
void FormScan::layoutForMode(control::ScanMode mode) {
    if (mode != control::ScanMode::SampleScan) return;
    for (QWidget* w : std::initializer_list<QWidget*>{w_.NewScanBtn, w_.AddScanBtn, w_.ScanDuplexCB})
        w->setVisible(false);
}

void FormScan::StartTwainScan() { current().commands.StartTwainScan(); }

// The source UI is asked to stop only while the scanner is acquiring. Otherwise the call does
// nothing.
void FormScan::stopBatch() {
    if (twain::GetScanner().IsAcquiring()) sourceUi_->requestStop();
}

// A released control raises no prompt: what the rest of a stopped batch
// would say goes to the log.
void FormScan::showMessage(const std::string& text) {
    if (form_.released())
        log(text);
    else
        form_.prompts().showMessage(text);
}

// The scan writes to the same operator log as the tree.
void FormScan::log(const std::string& text) { tree_.log(text); }

// Status text is dropped once the control is released.
void FormScan::showStatus(const std::string& text) {
    if (!form_.released()) form_.showStatusText(text);
}

void FormScan::setWorkPanelsEnabled(bool on) { form_.setWorkPanelsEnabled(on); }

bool FormScan::infoLoaded() const { return form_.state().infoLoaded; }

// An empty tree has no root, which counts as no child.
bool FormScan::rootHasChild() const {
    const workspace::DocTreeNode* root = ws().tree.root();
    return root && !root->children.empty();
}

// A tree selection ends an add-pages or template run's kind.
void FormScan::selectFirstCase() {
    tree_.selectFirstCase();
    state_.kind = workspace::ScanKind::NewCase;
}

void FormScan::selectRoot() {
    tree_.selectRoot();
    state_.kind = workspace::ScanKind::NewCase;
}

bool FormScan::rootSelected() const {
    const workspace::DocTreeNode* n = ws().tree.selected();
    return n && n->level == workspace::NodeLevel::Root;
}

bool FormScan::anyNodeSelected() const { return ws().tree.selected() != nullptr; }

// A case counts as selected whenever the workspace's case node id is non-zero, even if that node
// is not the tree's selection. caseNodeIsSelected checks both.
bool FormScan::caseSelected() const { return ws().sel.FCaseNode != 0; }

bool FormScan::caseNodeIsSelected() const {
    const workspace::DocTreeNode* n = ws().tree.selected();
    return n && n->id == ws().sel.FCaseNode;
}

std::string FormScan::currentCaseNo() const { return ws().sel.FCurCaseNo; }

std::string FormScan::currentCaseDir() const { return ws().sel.FCurCaseDir; }

std::string FormScan::currentDocDir() const { return ws().sel.FCurDocDir; }

// The page count is the size of the selection's context list.
int FormScan::loadedPageCount() const { return static_cast<int>(ws().sel.FContextList.size()); }

void FormScan::clearViewers() { form_.selection().clearPages(); }

void FormScan::showScannedPage(const workspace::ScanAction& show) {
    viewers_.ShowScannedPage(show.file, show.setAntiAliased, show.antiAliased);
}

void FormScan::refreshCaseList() { tree_.RefreshCaseList(); }

void FormScan::afterAddScan(const std::string& caseNo, const std::string& firstDocDir) {
    // A case node that went away meanwhile: the whole tree is rebuilt instead.
    if (!ws().tree.find(ws().sel.FCaseNode)) {
        tree_.RefreshCaseList();
        return;
    }
    // The kind returns to NewCase only on this path. After a rebuild of the whole tree it stays as
    // it was.
    tree_.afterAddScan(caseNo, firstDocDir);
    state_.kind = workspace::ScanKind::NewCase;
}

void FormScan::applyPageResult(const workspace::PageAcquiredResult& result) {
    using Kind = workspace::ScanAction::Kind;
    // Actions run in the order the pipeline listed them, for example ClearViewers before ShowPage.
    for (const auto& a : result.actions) {
        switch (a.kind) {
            case Kind::ClearViewers:
                clearViewers();
                break;
            case Kind::ResetAddCredit:
                addCredit_.ResetAddCreditChoice();
                break;
            case Kind::AddCaseNode:
                tree_.addCaseNode(a.text);
                break;
            case Kind::ShowPage:
                showScannedPage(a);
                break;
            case Kind::Message:
                showMessage(a.text);
                break;
        }
    }
    // Without this nothing on screen changes between the first page of a case
    // and the end of the batch: the tree gets its nodes only afterwards.
    progress_.pagesFiled(result.written.size());
    // Events are handled here in the middle of a batch, so the form may be released between pages.
    // showMessage and showStatus check for that.
    form_.pumpEvents();
}

}  // namespace dokarscan::form
