/*
 * Builds the control's form: the generated widgets, the helpers, the start-up and busy timers and
 * the status bar filters. It wraps the start-up services with the duplex probe and runs the
 * creation handler last. Qt events are mapped onto the control's own events (activate, click,
 * enter, paint, key press). These are fired to the host's event sink only between Initialize and
 * DestroyEvent. Property writes go through the property store, whose returned effect picks a side
 * action, and key presses are offered to the host first, which may keep, replace or swallow the
 * key.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QThread>
#include <filesystem>

#include "control/startup/ServerStartupServices.h"
#include "form/BusyInputGuard.h"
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
#include "platform/ui/QtPromptService.h"
#include "support/FolderHelpers.h"
#include "support/HttpProxy.h"
#include "support/LocalSettings.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

using control::PropertyEffect;
using control::ScanMode;
using control::ServerStartupServices;
using control::StartupServices;

namespace {
// The timing is shared by the process: each constructor reads it, so setTiming affects forms made
// afterwards.
TLN_DOKARScanX::Timing gTiming;
}  // namespace

int gTimingCreateWait() { return gTiming.createWaitMs; }

void TLN_DOKARScanX::setTiming(Timing t) { gTiming = t; }

TLN_DOKARScanX::TLN_DOKARScanX(std::shared_ptr<platform::ui::PromptService> prompts,
                               std::unique_ptr<StartupServices> services, QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::LN_DOKARScanX>()),
      prompts_(std::move(prompts)),
      services_(std::move(services)) {
    // Missing prompts or services fall back to Qt prompts and server services. The duplex probe
    // wraps whichever services end up in use.
    if (!prompts_) prompts_ = std::make_shared<platform::ui::QtPromptService>(this);
    if (!services_) services_ = std::make_unique<ServerStartupServices>();
    services_ =
        WithDuplexProbe(std::move(services_), *this, *prompts_, [this](bool on) { scan().enableDuplexCheck(on); });
    ui_->setupUi(this);
    setObjectName("LN_DOKARScanX");
    menus_.emplace(*this);
    makeHelpers();

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(false);
    Timer1->setInterval(gTiming.startupTimerMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // Timer2 repeats every 500 ms, since a QTimer is not single-shot unless it is set so.
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    // The busy guard pumps through processEvents, so its pumping counts as the form's own handling
    // and holds back a release.
    busyInput_ = std::make_unique<BusyInputGuard>(*this, [this] { processEvents(); });

    ui_->StatusBar1->installEventFilter(this);
    // The five status labels get the same filter as the bar, so a double click on any of them
    // reaches StatusBar1DblClick.
    for (int i = 0; i < 5; ++i) statusLabel(i)->installEventFilter(this);
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui_->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(ui_->TransBtn, &QPushButton::clicked, this, [this] { TransBtnClick(); });

    // The form description's creation handler runs while the form is built.
    ActiveFormCreate();
}

TLN_DOKARScanX::~TLN_DOKARScanX() {
    // Ensures that OnDestroy fires and the downloaded case is deleted even when the form is
    // deleted without a release.
    if (!destroyed_) DestroyEvent();
    // The handlers that are children of the form filter its widgets' events and read the form:
    // they go now, before the widgets are deleted while the form is only a QWidget any more.
    if (pages_) selection_.removeObserver(*pages_);
    if (oldCase_) selection_.removeObserver(*oldCase_);
    delete pages_;
    pages_ = nullptr;
    delete print_;
    print_ = nullptr;
    delete oldCase_;
    oldCase_ = nullptr;
}

void TLN_DOKARScanX::Initialize() {
    eventsBound_ = true;
    s_.props.initialize(support::LocalSettings::current().textKey);
}

void TLN_DOKARScanX::fire(int32_t dispid, int16_t* key) {
    // OnCreate is bound after the creation event has run: it never reaches the page.
    if (!eventsBound_ || destroyedEventsOff_ || !FEventSink) return;
    FEventSink->fireEvent(dispid, key);
}

// Removing the filter first leaves each child with it once. Children created later get no filter
// from here.
void TLN_DOKARScanX::setKeyPreview(bool on) {
    keyPreview_ = on;
    for (QWidget* child : findChildren<QWidget*>()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

void TLN_DOKARScanX::KeyPressEvent(int16_t& key) { fire(events::OnKeyPress, &key); }

void TLN_DOKARScanX::putProperty(int32_t dispid, const std::string& text) {
    // The store interprets the text and reports one side effect. None leaves only the stored
    // value.
    switch (s_.props.put(dispid, text)) {
        case PropertyEffect::None:
            break;
        case PropertyEffect::ApplyLanguage:
            // One spelling of the file name: the start-up downloads "Language.Lng".
            if (std::filesystem::exists(s_.workDir / "Language.Lng")) ApplyLanguage(this);
            break;
        case PropertyEffect::EnableAddCredit:
            importer().enableAddCredit();
            break;
        case PropertyEffect::HideAddCredit:
            importer().hideAddCredit();
            break;
        case PropertyEffect::TurnOnProxy:
            // The proxy switch is process-wide and is not turned off here.
            support::UseProxy = true;
            break;
    }
}

void TLN_DOKARScanX::ResetAddCreditChoice() { importer().ResetAddCreditChoice(); }

// This runs once. OnDestroy fires before the flag that mutes events is set, so it is the last
// event the host gets.
void TLN_DOKARScanX::DestroyEvent() {
    if (destroyed_) return;
    destroyed_ = true;
    Timer1->stop();
    Timer2->stop();
    // The lists go with the state; nothing to free by hand.
    s_.listsCreated = false;
    deleteDownloadedCase();
    fire(events::OnDestroy);
    destroyedEventsOff_ = true;
}

void TLN_DOKARScanX::deleteDownloadedCase() {
    // The case folder is deleted only in the Dscan and Escan modes, and only when a case root is
    // set.
    if (s_.props.mode.isOneOf({ScanMode::Dscan, ScanMode::Escan}) && !s_.caseRoot.empty())
        support::DeleteDirectory(s_.caseRoot.string());
}

bool TLN_DOKARScanX::event(QEvent* e) {
    if (e->type() == static_cast<QEvent::Type>(QEvent::User + 1)) {  // posted by ActiveFormCreate
        ActivateEvent();
        return true;
    }
    switch (e->type()) {
        case QEvent::WindowActivate:
            ActivateEvent();
            break;
        case QEvent::WindowDeactivate:
            DeactivateEvent();
            break;
        default:
            break;
    }
    return QWidget::event(e);
}

void TLN_DOKARScanX::mouseReleaseEvent(QMouseEvent* e) {
    ClickEvent();
    QWidget::mouseReleaseEvent(e);
}

void TLN_DOKARScanX::mouseDoubleClickEvent(QMouseEvent* e) {
    DblClickEvent();
    QWidget::mouseDoubleClickEvent(e);
}

// Only single-character presses are offered. The redelivering_ flag keeps the re-sent press from
// being offered again through the filter. For example, if the page turns 'a' (97) into 'b' (98), a
// press with key code 'B' and text "b" goes to the target. If it sets 0, the original press is
// accepted and goes no further.
bool TLN_DOKARScanX::offerKeyPress(QObject* target, QKeyEvent* e) {
    const QString t = e->text();
    if (redelivering_ || t.size() != 1) return false;
    const int16_t original = static_cast<int16_t>(t.at(0).unicode());
    int16_t key = original;
    KeyPressEvent(key);
    if (key == original) return false;
    // The page changed the key: 0 swallows it, another value goes on instead.
    if (key != 0) {
        const QChar c(static_cast<char16_t>(key));
        QKeyEvent changed(QEvent::KeyPress, c.toUpper().unicode(), e->modifiers(), QString(c));
        redelivering_ = true;
        if (target == this)
            QWidget::keyPressEvent(&changed);
        else
            QCoreApplication::sendEvent(target, &changed);
        redelivering_ = false;
    }
    e->accept();
    return true;
}

void TLN_DOKARScanX::keyPressEvent(QKeyEvent* e) {
    if (!offerKeyPress(this, e)) QWidget::keyPressEvent(e);
}

void TLN_DOKARScanX::enterEvent(QEnterEvent* e) {
    MouseEnterEvent();
    QWidget::enterEvent(e);
}

void TLN_DOKARScanX::leaveEvent(QEvent* e) {
    MouseLeaveEvent();
    QWidget::leaveEvent(e);
}

void TLN_DOKARScanX::paintEvent(QPaintEvent* e) {
    PaintEvent();
    QWidget::paintEvent(e);
}

void TLN_DOKARScanX::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeBusyPanels();
}

bool TLN_DOKARScanX::eventFilter(QObject* watched, QEvent* e) {
    // Returning true keeps the double click from reaching the label or bar itself.
    if (e->type() == QEvent::MouseButtonDblClick) {
        bool onStatusBar = watched == ui_->StatusBar1;
        for (int i = 0; i < 5; ++i) onStatusBar = onStatusBar || watched == statusLabel(i);
        if (onStatusBar) {
            StatusBar1DblClick();
            return true;
        }
    }
    // The widget's "componentKind" property marks which widgets get the button hover handler.
    if (e->type() == QEvent::Enter && watched->property("componentKind").toString() == "BitBtn") {
        BitBtnMouseEnter(static_cast<QWidget*>(watched));
    }
    // With KeyPreview the form sees its controls' key presses first.
    if (keyPreview_ && e->type() == QEvent::KeyPress && watched != this &&
        offerKeyPress(watched, static_cast<QKeyEvent*>(e)))
        return true;
    return QWidget::eventFilter(watched, e);
}

void TLN_DOKARScanX::showMessage(const std::string& text) { prompts_->showMessage(text); }

}  // namespace dokarscan::form
