/*
 * Runs the old-case dialog. fillCaseList fills OldCaseLV from the values given to setValues.
 * LoadBtClick hands the selected old case to OldCaseLoader and lists the returned documents as
 * checkable rows. Ticking a row ticks the rows paired with it and rebuilds a preview strip for
 * that row's folder. Clicking a preview frames it and loads its page into ISB1, and ImportBtClick
 * gathers the ticked rows and accepts. ShowBusy shows Panel22 with dots added by Timer1 while
 * loading, and ticking_ stops programmatic check changes from re-entering CheckListBox1Click.
 */
#include "workspace/widgets/TOldCaseInfoForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "control/store/CaseStore.h"
#include "control/store/UseCaseMarks.h"
#include "imaging/ImageUtilities.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/ReplyMemo.h"
#include "support/StringHelpers.h"
#include "ui_OldCaseInfoForm.h"
#include "workspace/oldcase/OldCaseLoader.h"
#include "workspace/widgets/BusyPanelWatch.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using imaging::TImageScrollBox;
using support::GetMsg;

namespace {

// Previews form one column, 4 px from the strip's left edge, the first 6 px from its top, each at
// most 150 by 250 px.
constexpr int kPreviewWidth = 150, kPreviewHeight = 250, kPreviewLeft = 4, kPreviewTop = 6;

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TOldCaseInfoForm::TOldCaseInfoForm(platform::ui::PromptService& prompts, const control::CaseStore& store,
                                   const control::UseCaseMarks& marks, support::HttpClient& client, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::OldCaseInfoForm>()),
      prompts_(prompts),
      store_(store),
      marks_(marks),
      client_(client) {
    ui_->setupUi(this);
    auto& u = *ui_;
    u.PageControl1->setCurrentWidget(u.CaseInfo);
    // With autoDefault off, pressing Enter elsewhere in the dialog does not press one of these
    // buttons.
    for (QPushButton* b : {u.LoadBt, u.OldExitBt, u.ImportBt, u.ExitBt}) b->setAutoDefault(false);
    u.ISB1->SetAntiAliased(true);
    u.ISB1->SetZoomMode(imaging::TZoomMode::zmFullPage);
    u.ISB1->SetMouseMode(TImageScrollBox::kNoTool);
    // A page that cannot be shown is said through the prompts, as every message.
    u.ISB1->OnError = [this](const std::string& text) { prompts_.showMessage(text); };
    u.ScrollBox1->verticalScrollBar()->setSingleStep(50);
    u.Memo1->setVisible(false);

    // Panel22 is built by hand rather than by the form, and it stays hidden until ShowBusy turns
    // it on through BusyPanelWatch.
    Panel22 = new QLabel(this);
    Panel22->setObjectName("Panel22");
    Panel22->setAlignment(Qt::AlignCenter);
    Panel22->setFrameShape(QFrame::Panel);
    Panel22->setAutoFillBackground(true);
    Panel22->resize(260, 40);
    Panel22->hide();
    busyText_ = new BusyPanelWatch(Panel22);
    // While running, Timer1 adds one dot a second to the busy text (see Timer1Timer).
    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    connect(u.LoadBt, &QPushButton::clicked, this, [this] { LoadBtClick(); });
    connect(u.OldExitBt, &QPushButton::clicked, this, [this] { OldExitBtClick(); });
    connect(u.ImportBt, &QPushButton::clicked, this, [this] { ImportBtClick(); });
    connect(u.ExitBt, &QPushButton::clicked, this, [this] { ExitBtClick(); });
    // itemChanged also fires when code sets a check state, so ticking_ drops those changes and
    // only user ticks spread to paired rows.
    connect(u.CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!ticking_) CheckListBox1Click(ui_->CheckListBox1->row(item));
    });
    // A click on a row's text leaves its check state unchanged, but it still copies that state to
    // the row's pairs and rebuilds the previews for its folder.
    connect(u.CheckListBox1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { CheckListBox1Click(ui_->CheckListBox1->row(item)); });
    // Double clicks on Panel1 toggle Memo1, and wheel events on Edit1 scroll the preview strip.
    u.Panel1->installEventFilter(this);
    u.Edit1->installEventFilter(this);
    // Edit1 only takes the focus for the wheel: it takes no room on screen
    // (a few pixels of it showed as a stray mark).
    u.Edit1->setFixedSize(0, 0);
}

TOldCaseInfoForm::~TOldCaseInfoForm() { clearPreviews(); }

void TOldCaseInfoForm::setValues(OldCaseDialogValues values) { values_ = std::move(values); }

void TOldCaseInfoForm::fillCaseList() {
    QTreeWidget* lv = ui_->OldCaseLV;
    lv->clear();
    // LoadBtClick reads these columns back by index: 0 is the case number, 2 the work number and 3
    // the old-case flag.
    for (const control::OldCaseInfo& old : control::parseOldCaseInfo(values_.oldCaseInfo))
        new QTreeWidgetItem(lv, {q(old.caseNo), q(old.year), q(old.workNo), q(old.isOld)});
    // Case numbers differ in their last digits: a cut column would hide them.
    for (int c = 0; c < lv->columnCount(); ++c) lv->resizeColumnToContents(c);
    // A lone old case is the one to load: 載入影像 takes it without a click.
    if (lv->topLevelItemCount() == 1) lv->setCurrentItem(lv->topLevelItem(0));
}

// LoadBtClick's progress callback calls this with true at each step, which replaces the text,
// re-centres the label and restarts Timer1.
void TOldCaseInfoForm::ShowBusy(bool on, const std::string& text) {
    auto& u = *ui_;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Panel22->setText(q(text));
        const QRect area = u.PageControl1->geometry();
        // The label is centred over PageControl1. For a 600x400 area at (0,0), center() is
        // (299,199), so a 260x40 label moves to (169,179).
        Panel22->move(area.center() - QPoint(Panel22->width() / 2, Panel22->height() / 2));
        busyText_->show();
        Timer1.start();
        // Events are processed with user input excluded, so the label paints before the caller
        // blocks but no click reaches the dialog.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        u.Panel1->setEnabled(false);
        u.Panel2->setEnabled(false);
    } else {
        Timer1.stop();
        busyText_->hide();
        u.Panel1->setEnabled(true);
        u.Panel2->setEnabled(true);
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// Each tick adds one dot, and six trailing dots are cut first: "X......" becomes "X" and then
// "X.".
void TOldCaseInfoForm::Timer1Timer() {
    QString text = Panel22->text();
    if (text.endsWith("......")) text.chop(6);
    Panel22->setText(text + ".");
}

void TOldCaseInfoForm::LoadBtClick() {
    auto& u = *ui_;
    QTreeWidgetItem* row = u.OldCaseLV->currentItem();
    // A current item that is not selected counts as no choice.
    if (!row || !row->isSelected()) {
        prompts_.showMessage(GetMsg("尚未選擇簽報書編號"));
        return;
    }
    // The previous documents, previews and page are cleared before loading, so a failed load
    // leaves the view empty.
    u.CheckListBox1->clear();
    clearPreviews();
    u.ISB1->Clear();
    u.PageControl1->setCurrentWidget(u.View);
    oldCaseNo_ = row->text(0).toStdString();
    const std::string workNo = row->text(2).toStdString();
    // The flag column is upper-cased before it reaches the loader.
    const std::string isOld = support::AsciiUpper(row->text(3).toStdString());

    support::ReplyMemo memo;
    // The last argument is the loader's progress callback, which keeps the busy label up with each
    // step's text. The memo collects the replies later shown in Memo1, which a double click on
    // Panel1 reveals.
    OldCaseLoader loader({store_,
                          marks_,
                          values_.caseRoot,
                          values_.caseNo,
                          client_,
                          values_.url,
                          values_.rewrite,
                          memo,
                          values_.oldCaseInfo,
                          {values_.isInWh, values_.inWarehouseDocNos},
                          [this](const std::string& text) { ShowBusy(true, text); }});
    const OldCaseLoader::Result r = loader.load(oldCaseNo_, workNo, isOld);
    lastReply_ = memo.text();
    u.Memo1->setPlainText(q(lastReply_));
    // The group title names the old case even when loading fails.
    u.CaseListGB->setTitle(q(support::FormatMsg(GetMsg("編號%s可引用文件"), {oldCaseNo_})));
    // The busy state is lifted before the failure prompt shows, and the message stays in
    // lastError_.
    if (!r.ok) {
        lastError_ = r.message;
        ShowBusy(false);
        prompts_.showMessage(r.message);
        return;
    }
    // ticking_ silences itemChanged while the rows are built, each row starting unchecked.
    ticking_ = true;
    for (const OldCaseDocument& doc : r.docs) {
        auto* item = new QListWidgetItem(q(doc.item()), u.CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ticking_ = false;
    ShowBusy(false);
}

void TOldCaseInfoForm::CheckListBox1Click(int row) {
    QListWidget* list = ui_->CheckListBox1;
    // Rows outside the list, such as -1 for an item that is not in it, are ignored.
    if (row < 0 || row >= list->count()) return;
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    const Qt::CheckState state = list->item(row)->checkState();
    ticking_ = true;
    // The texts are copied first because sameDocument works on strings and returns list indices.
    for (size_t i : OldCaseDocuments::sameDocument(items, static_cast<size_t>(row)))
        list->item(static_cast<int>(i))->setCheckState(state);
    ticking_ = false;
    std::string folder, name;
    // Only the folder part of the row text selects the previews.
    OldCaseDocuments::readItem(items[static_cast<size_t>(row)], folder, name);
    buildPreviews(folder);
}

void TOldCaseInfoForm::clearPreviews() {
    delete selectionMark_;
    selectionMark_ = nullptr;
    for (QFrame* p : previews_) delete p;
    previews_.clear();
    selectedPreview_ = 0;
}

// Context.dat and DocDir.dat are read as parallel lists: page i belongs to folder docDirs[i], and
// only pages in the row's folder get a panel. The shorter list ends the walk. Panels are numbered
// from 1 in the order they are kept, which is the n that PreviewClick receives.
void TOldCaseInfoForm::buildPreviews(const std::string& folder) {
    clearPreviews();
    const fs::path oldDir = OldCaseLoader::folderOf(store_.caseFolder(values_.caseNo), oldCaseNo_);
    const std::vector<std::string> pages = store_.readList(oldDir / "Context.dat");
    const std::vector<std::string> docDirs = store_.readList(oldDir / "DocDir.dat");
    QWidget* strip = ui_->ScrollBox1->widget();
    int top = kPreviewTop;
    for (size_t i = 0; i < pages.size() && i < docDirs.size(); ++i) {
        if (docDirs[i] != folder) continue;
        const int n = static_cast<int>(previews_.size()) + 1;
        auto* panel = new QFrame(strip);
        panel->setObjectName("M_Pl" + QString::number(n));
        panel->setGeometry(kPreviewLeft, top, kPreviewWidth, kPreviewHeight);
        auto* viewer = new TImageScrollBox(panel);
        viewer->setObjectName("PreViewISB" + QString::number(n));
        viewer->setGeometry(0, 0, kPreviewWidth, kPreviewHeight);
        viewer->SetZoomMode(imaging::TZoomMode::zmFullPage);
        viewer->SetMouseMode(TImageScrollBox::kNoTool);
        viewer->SetAntiAliased(viewer->ZoomPercent() <= 100);
        viewer->OnClick = [this, n](TImageScrollBox&) { PreviewClick(n); };
        viewer->OnError = [this](const std::string& text) { prompts_.showMessage(text); };
        // Watching each viewport lets its Enter event move focus to Edit1, so the wheel over a
        // preview scrolls the strip.
        viewer->viewport()->installEventFilter(this);
        previews_.push_back(panel);
        // The panel keeps a height of 250 when the page gives no usable size.
        int height = kPreviewHeight;
        // The page as the take-over finds it: the server may spell its name otherwise.
        fs::path file = oldDir / pages[i];
        // The lambda captures file and height by reference, so the resolved path and the measured
        // height outlast it.
        viewer->Guard([&] {
            if (const fs::path found = OldCaseDocuments::pageFile(oldDir, pages[i]); !found.empty()) file = found;
            viewer->LoadPageFile(file, 1);
            imaging::SetImageDpi(viewer->Graphic(), 36, true);
            viewer->UpdateView(true);
            const auto& g = viewer->Graphic();
            if (g.width() > 0 && g.height() > 0) {
                // The page fits inside 150x250 with its aspect kept. A 2480x3508 page scales by
                // min(0.0605, 0.0713) = 0.0605, which gives a height of 212.
                const double scale = std::min(double(kPreviewWidth) / g.width(), double(kPreviewHeight) / g.height());
                height = std::max(1, static_cast<int>(std::lround(g.height() * scale)));
            }
        });
        // The resolved path is stored on the viewer because PreviewClick loads that same file into
        // ISB1.
        viewer->setProperty("pageFile", QString::fromStdString(file.string()));
        panel->resize(kPreviewWidth, height);
        viewer->resize(kPreviewWidth, height);
        panel->show();
        // Panels stack with a 4 px gap. The strip is 158 px wide and as tall as the last bottom
        // plus the gap, or 10 px when there are no panels.
        top += height + 4;
    }
    strip->resize(kPreviewWidth + 2 * kPreviewLeft, std::max(top, 10));
}

void TOldCaseInfoForm::PreviewClick(int n) {
    if (n < 1 || n > static_cast<int>(previews_.size())) return;
    QFrame* panel = previews_[static_cast<size_t>(n - 1)];
    delete selectionMark_;
    // The frame is a sibling of the panel, 4 px larger on each side and lowered beneath it, so
    // only its blue border shows around the panel.
    selectionMark_ = new QFrame(panel->parentWidget());
    selectionMark_->setObjectName("SP" + QString::number(n));
    selectionMark_->setStyleSheet("border: 3px solid blue;");
    selectionMark_->setGeometry(panel->geometry().adjusted(-4, -4, 4, 4));
    selectionMark_->show();
    selectionMark_->lower();
    selectedPreview_ = n;
    auto* viewer = panel->findChild<TImageScrollBox*>();
    const fs::path file = viewer->property("pageFile").toString().toStdString();
    ui_->ISB1->Guard([&] {
        ui_->ISB1->LoadPageFile(file, 1);
        ui_->ISB1->SetZoomMode(imaging::TZoomMode::zmFullPage);
    });
}

// Every ticked row goes, in list order, into folders_ and names_ at matching indices. If nothing
// is ticked, the dialog stays open with a prompt and both lists are left empty.
void TOldCaseInfoForm::ImportBtClick() {
    folders_.clear();
    names_.clear();
    QListWidget* list = ui_->CheckListBox1;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() != Qt::Checked) continue;
        std::string folder, name;
        OldCaseDocuments::readItem(list->item(i)->text().toStdString(), folder, name);
        folders_.push_back(folder);
        names_.push_back(name);
    }
    if (folders_.empty()) {
        prompts_.showMessage(GetMsg("尚未選擇要引入的文件"));
        return;
    }
    accept();
}

// Returns to the case-list tab without closing the dialog.
void TOldCaseInfoForm::ExitBtClick() { ui_->PageControl1->setCurrentWidget(ui_->CaseInfo); }

void TOldCaseInfoForm::OldExitBtClick() { reject(); }

void TOldCaseInfoForm::Panel1DblClick() { ui_->Memo1->setVisible(!ui_->Memo1->isVisible()); }

bool TOldCaseInfoForm::eventFilter(QObject* watched, QEvent* e) {
    auto& u = *ui_;
    if (watched == u.Panel1 && e->type() == QEvent::MouseButtonDblClick) {
        Panel1DblClick();
        return true;
    }
    // One wheel notch reports 120. Up moves the strip one 50 px step back and down one step on;
    // any other delta is consumed without scrolling.
    if (watched == u.Edit1 && e->type() == QEvent::Wheel) {
        const int delta = static_cast<QWheelEvent*>(e)->angleDelta().y();
        QScrollBar* bar = u.ScrollBox1->verticalScrollBar();
        if (delta == 120) bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        if (delta == -120) bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    }
    // Entering Panel1 or a preview viewport moves focus to Edit1, so the next wheel event reaches
    // the branch above.
    if (e->type() == QEvent::Enter && watched != u.Edit1) u.Edit1->setFocus();
    return QDialog::eventFilter(watched, e);
}

// Previews are also dropped on close, so a reused dialog starts without the last strip.
void TOldCaseInfoForm::closeEvent(QCloseEvent* e) {
    clearPreviews();
    QDialog::closeEvent(e);
}

}  // namespace dokarscan::workspace
