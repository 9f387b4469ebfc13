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
    if (!prompts_) prompts_ = std::make_shared<platform::ui::QtPromptService>(this);
    if (!services_) services_ = std::make_unique<ServerStartupServices>();
    services_ =
        WithDuplexProbe(std::move(services_), *this, *prompts_, [this](bool on) { scan().enableDuplexCheck(on); });
    ui_->setupUi(this);
    setObjectName("LN_DOKARScanX");
    menus_.emplace(*this);
    // Each helper gets its port, the ports of the helpers it asks and its own
    // widgets, never the form itself. The tree comes first and the viewers
    // next: the others ask them.
    auto& u = *ui_;
    tree_ = makeTree();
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
    check_ = std::make_unique<FormCheck>(static_cast<CheckPort&>(*this), *tree_, u.CaseHelpBtn);
    services_ = WithCaseCheckSteps(std::move(services_), *check_);
    import_ = std::make_unique<FormImport>(static_cast<FormBasics&>(*this), *tree_,
                                           FormImport::Widgets{.AttListBox = u.AttListBox,
                                                               .AddAttFileLB = u.AddAttFileLB,
                                                               .DelAttFileLB = u.DelAttFileLB,
                                                               .Panel5 = u.Panel5,
                                                               .AddCredit1RG = u.AddCredit1RG,
                                                               .AddCredit1RG_0 = u.AddCredit1RG_0,
                                                               .AddCredit1RG_1 = u.AddCredit1RG_1});
    scan_ = std::make_unique<FormScan>(static_cast<ScanPort&>(*this), *tree_, *viewers_, *import_,
                                       FormScan::Widgets{.NewScanBtn = u.NewScanBtn,
                                                         .AddScanBtn = u.AddScanBtn,
                                                         .SelectScanBtn = u.SelectScanBtn,
                                                         .CB1 = u.CB1,
                                                         .ScanDuplexCB = u.ScanDuplexCB});
    scanOptions_ = std::make_unique<FormScanOptions>(static_cast<ScanPort&>(*this), *tree_, *viewers_, *scan_,
                                                     FormScanOptions::Widgets{.OptionBtn = u.OptionBtn,
                                                                              .SampleScanBtn = u.SampleScanBtn,
                                                                              .ScanGrayCB = u.ScanGrayCB,
                                                                              .SmoothCB = u.SmoothCB});
    pages_ = makePages();
    // The tree asks these helpers in turn; they exist only now.
    tree_->connectPeers(
        {.pages = *pages_, .viewers = *viewers_, .check = *check_, .scan = *scan_, .importer = *import_});
    viewers_->OnViewerMenu = [this](const QPoint& at) { pages_->openViewerMenu(at); };
    print_ = new FormPrint(static_cast<FormBasics&>(*this), *tree_, u.PrtLb);
    oldCase_ = new FormOldCase(static_cast<FormBasics&>(*this), *tree_, u.UseOldCaseLb);
    // The strip fills before the viewers and the attachment list; the scan
    // only ends its run's kind; the old-case label and the check-help button
    // follow the pick.
    selection_.addObserver(*pages_);
    selection_.addObserver(*viewers_);
    selection_.addObserver(*import_);
    selection_.addObserver(*scan_);
    selection_.addObserver(*oldCase_);
    selection_.addObserver(*check_);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setSingleShot(false);
    Timer1->setInterval(gTiming.startupTimerMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(500);
    connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    busyInput_ = std::make_unique<BusyInputGuard>(*this, [this] { processEvents(); });

    ui_->StatusBar1->installEventFilter(this);
    for (int i = 0; i < 5; ++i) statusLabel(i)->installEventFilter(this);
    connect(ui_->Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(ui_->Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(ui_->TransBtn, &QPushButton::clicked, this, [this] { TransBtnClick(); });

    // The form description's creation handler runs while the form is built.
    ActiveFormCreate();
}

TLN_DOKARScanX::~TLN_DOKARScanX() {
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

void TLN_DOKARScanX::setKeyPreview(bool on) {
    keyPreview_ = on;
    for (QWidget* child : findChildren<QWidget*>()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
}

void TLN_DOKARScanX::KeyPressEvent(int16_t& key) { fire(events::OnKeyPress, &key); }

void TLN_DOKARScanX::putProperty(int32_t dispid, const std::string& text) {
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
            support::UseProxy = true;
            break;
    }
}

void TLN_DOKARScanX::ResetAddCreditChoice() { importer().ResetAddCreditChoice(); }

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
    if (e->type() == QEvent::MouseButtonDblClick) {
        bool onStatusBar = watched == ui_->StatusBar1;
        for (int i = 0; i < 5; ++i) onStatusBar = onStatusBar || watched == statusLabel(i);
        if (onStatusBar) {
            StatusBar1DblClick();
            return true;
        }
    }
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
