/*
 * A dialog listing a check's failures (reason and section) read through a CheckErrorList. For the
 * selected failure it shows its page and, when it has one, its related page, each zoomed to one of
 * the failure's "@"-separated regions, which the operator steps through. setCheckDir must come
 * before FillErrorListForm and SelectFirstRow. SelectFirstRow starts a 500 ms timer whose one tick
 * shows the current row. Every showing resets both viewers, counters and step buttons, then reads
 * the record by its section. Delete and Enforce ignore failures and remove their rows; once none
 * remain, Immediate is enabled, and it accepts only while the upload folder is unchanged.
 */
#include "workspace/widgets/TErrlistForm.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTreeWidget>
#include <set>

#include "imaging/ImageUtilities.h"
#include "imaging/PageFaultWords.h"
#include "imaging/viewer/TImageScrollBox.h"
#include "imaging/viewer/ZoomToRect.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "support/TimeHelpers.h"
#include "ui_ErrlistForm.h"
#include "workspace/check/UploadDigest.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using imaging::TImageScrollBox;
using support::GetMsg;

namespace {

// A failure without regions frames none: "0/0", never region 1 of 0.
QString counter(int index, size_t count) { return QString("%1/%2").arg(count == 0 ? 0 : index).arg(count); }

}  // namespace

TErrlistForm::TErrlistForm(platform::ui::PromptService& prompts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ErrlistForm>()), prompts_(prompts), list_({}) {
    ui_->setupUi(this);
    // Modal and owned by the control's window, it stays above that window; a
    // stay-on-top flag would also keep it above the message boxes it raises.
    auto& u = *ui_;
    u.ErrListLV->setColumnWidth(0, 550);
    u.ErrListLV->setColumnWidth(1, 80);
    for (TImageScrollBox* v : {u.ImageScrollBox1, u.ImageScrollBox2}) {
        // The viewers only display, with no mouse tool.
        v->SetMouseMode(TImageScrollBox::kNoTool);
        v->OnError = [this](const std::string& text) { prompts_.showMessage(text); };
    }
    // Timer1Timer stops the timer before showing, so each start yields a single display half a
    // second later.
    timer1_.setInterval(500);
    connect(&timer1_, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // Ctrl+D belongs to this dialog's window only, not to the whole system.
    deleteShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this);
    deleteShortcut_->setContext(Qt::WindowShortcut);
    connect(deleteShortcut_, &QShortcut::activated, this, [this] {
        // Only acts while the button is enabled, which ShowRecord allows only for a failure whose
        // record is marked ignorable.
        if (ui_->DeleteBt->isEnabled()) DeleteBtClick();
    });

    connect(u.ErrListLV, &QTreeWidget::itemClicked, this, [this] { ErrListLVClick(); });
    // These filters carry Up/Down releases in the list, right presses in its viewport, and resizes
    // of Panel4 to eventFilter.
    u.ErrListLV->installEventFilter(this);
    u.ErrListLV->viewport()->installEventFilter(this);
    u.Panel4->installEventFilter(this);
    connect(u.Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
    connect(u.DeleteBt, &QPushButton::clicked, this, [this] { DeleteBtClick(); });
    connect(u.EnforceBt, &QPushButton::clicked, this, [this] { EnforceBtClick(); });
    connect(u.ImmediateBt, &QPushButton::clicked, this, [this] { ImmediateBtClick(); });
    connect(u.ExitBt, &QPushButton::clicked, this, [this] { ExitBtClick(); });
    connect(u.SiteNextBt, &QPushButton::clicked, this, [this] { SiteNextBtClick(); });
    connect(u.SitePreBt, &QPushButton::clicked, this, [this] { SitePreBtClick(); });
    connect(u.RelaNextBt, &QPushButton::clicked, this, [this] { RelaNextBtClick(); });
    connect(u.RelaPreBt, &QPushButton::clicked, this, [this] { RelaPreBtClick(); });
}

TErrlistForm::~TErrlistForm() = default;

void TErrlistForm::setCheckDir(const fs::path& dir) {
    // A path ending in a separator has an empty filename: "case/check/" gives "case/check", so the
    // list always gets the folder itself.
    list_ = CheckErrorList(dir.filename().empty() ? dir.parent_path() : dir);
}

void TErrlistForm::FillErrorListForm() {
    auto* lv = ui_->ErrListLV;
    lv->clear();
    for (const CheckErrorList::Row& row : list_.FillErrorListForm())
        lv->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString(row.reason), QString::fromStdString(row.section)}));
    // While any failure is listed, the immediate send stays disabled; an empty list leaves the
    // button as the form set it.
    if (lv->topLevelItemCount() > 0) ui_->ImmediateBt->setEnabled(false);
}

void TErrlistForm::SelectFirstRow() {
    // Started even with no rows; the tick then only resets the view.
    if (ui_->ErrListLV->topLevelItemCount() > 0) ui_->ErrListLV->setCurrentItem(ui_->ErrListLV->topLevelItem(0));
    timer1_.start();
}

std::string TErrlistForm::rowSection(int row) const { return ui_->ErrListLV->topLevelItem(row)->text(1).toStdString(); }

// --- showing a failure ---

void TErrlistForm::Timer1Timer() {
    timer1_.stop();
    ShowSelected();
}

void TErrlistForm::ErrListLVClick() { ShowSelected(); }

void TErrlistForm::ShowSelected() {
    ResetView();
    QTreeWidgetItem* item = ui_->ErrListLV->currentItem();
    // A current row that is not selected shows nothing, and the view stays reset.
    if (!item || !item->isSelected()) return;
    curSection_ = item->text(1).toStdString();
    ShowRecord(curSection_);
}

void TErrlistForm::ResetView() {
    auto& u = *ui_;
    for (QPushButton* b : {u.SitePreBt, u.SiteNextBt, u.RelaPreBt, u.RelaNextBt, u.DeleteBt}) b->setEnabled(false);
    siteList_.clear();
    relaSiteList_.clear();
    u.ImageScrollBox1->Clear();
    u.ImageScrollBox2->Clear();
    u.Label3->setText("0/0");
    u.Label4->setText("0/0");
    // Region indexes count from 1; counter turns an empty list into "0/0".
    siteIndex_ = 1;
    relaSiteIndex_ = 1;
}

void TErrlistForm::ShowRecord(const std::string& section) {
    auto& u = *ui_;
    CheckRecord r;
    try {
        r = list_.record(section);
    } catch (const std::exception& e) {
        prompts_.showMessage(e.what());
        return;
    }
    siteList_ = support::SplitToNewList("@", r.Site);
    relaSiteList_ = support::SplitToNewList("@", r.RelaSite);
    // The related panel is hidden when the failure has no related regions.
    u.Panel6->setVisible(!relaSiteList_.empty());
    u.Label3->setText(counter(siteIndex_, siteList_.size()));
    u.Label4->setText(counter(relaSiteIndex_, relaSiteList_.size()));
    // The Pre buttons stay disabled from ResetView, since both indexes start at 1; Next needs a
    // second region.
    u.SiteNextBt->setEnabled(siteList_.size() >= 2);
    u.RelaNextBt->setEnabled(relaSiteList_.size() >= 2);
    u.DeleteBt->setEnabled(r.Ingnore);
    if (!r.FileName.empty()) {
        // showPage finds the page's origin first, and frameSite then places the region relative to
        // it.
        showPage(*u.ImageScrollBox1, r.FileName, r.Anchor, siteOrigin_);
        frameSite(*u.ImageScrollBox1, siteList_, siteIndex_, siteOrigin_);
    }
    std::error_code ec;
    // The error_code form keeps a missing or unreadable path from throwing; that viewer just stays
    // empty.
    if (!r.RelaFileName.empty() && fs::is_regular_file(r.RelaFileName, ec)) {
        // The related page's marks are of the related form's own kind.
        showPage(*u.ImageScrollBox2, r.RelaFileName, r.RelaAnchor, relaOrigin_);
        frameSite(*u.ImageScrollBox2, relaSiteList_, relaSiteIndex_, relaOrigin_);
    }
}

void TErrlistForm::showPage(TImageScrollBox& viewer, const std::string& file, const std::string& kind,
                            imaging::MarkPoint& origin) {
    // Reset first, so a page that fails to load leaves a default origin rather than the previous
    // page's.
    origin = {};
    try {
        viewer.LoadPageFile(file, 1);
        // Anchors are found on the whole page, not on a view's reduced copy.
        imaging::Page bw = viewer.Document().WholeCopy();
        // Anchors are searched on a 1-bit copy; any other pixel format is converted first.
        if (bw.format() != imaging::PixelFormat::Bw1) imaging::ToBlackWhite(bw);
        imaging::AnchorMarks marks;
        imaging::FindAnchors(bw, kind, marks);
        origin = marks.topLeft;
    } catch (const std::exception& e) {
        prompts_.showMessage(support::FormatMsg(GetMsg("影像檔%s無法顯示"), {file}) + "\n" +
                             imaging::PageFaultWords(e, file));
    }
}

void TErrlistForm::frameSite(TImageScrollBox& viewer, const std::vector<std::string>& sites, int k,
                             imaging::MarkPoint origin) {
    // An index outside 1..count frames nothing; with no regions the index 1 is already out of
    // range.
    if (k < 1 || static_cast<size_t>(k) > sites.size()) return;
    try {
        // Index k is 1-based, so region 2 is sites[1].
        imaging::ZoomToRect(viewer, sites[static_cast<size_t>(k) - 1], origin);
    } catch (const std::exception& e) {
        prompts_.showMessage(e.what());
    }
}

void TErrlistForm::stepSite(bool related, int delta) {
    auto& u = *ui_;
    // A reference to the member, so the step persists for the next click.
    int& index = related ? relaSiteIndex_ : siteIndex_;
    const std::vector<std::string>& sites = related ? relaSiteList_ : siteList_;
    // The buttons keep the index in range. With 3 regions at index 2, Next gives "3/3", disables
    // Next (3 > 3 is false) and enables Pre.
    index += delta;
    (related ? u.Label4 : u.Label3)->setText(counter(index, sites.size()));
    frameSite(related ? *u.ImageScrollBox2 : *u.ImageScrollBox1, sites, index, related ? relaOrigin_ : siteOrigin_);
    (related ? u.RelaPreBt : u.SitePreBt)->setEnabled(index > 1);
    (related ? u.RelaNextBt : u.SiteNextBt)->setEnabled(sites.size() > static_cast<size_t>(index));
}

void TErrlistForm::SiteNextBtClick() { stepSite(false, 1); }
void TErrlistForm::SitePreBtClick() { stepSite(false, -1); }
void TErrlistForm::RelaNextBtClick() { stepSite(true, 1); }
void TErrlistForm::RelaPreBtClick() { stepSite(true, -1); }

void TErrlistForm::Panel4Resize() {
    timer1_.stop();
    ui_->ImageScrollBox1->Clear();
    ui_->ImageScrollBox2->Clear();
    const int w = ui_->Panel4->width();
    // Half each, with the odd pixel on the left: width 801 gives 401 and 400. Restarting the timer
    // on every resize shows the pages again only once resizing pauses for 500 ms.
    ui_->Splitter1->setSizes({w - w / 2, w / 2});
    timer1_.start();
}

void TErrlistForm::Splitter1Moved() {
    // Loads and frames both pages again at their new sizes, keeping the region indexes; nothing
    // happens before any row was shown.
    if (!curSection_.empty()) ShowRecord(curSection_);
}

bool TErrlistForm::eventFilter(QObject* watched, QEvent* e) {
    auto& u = *ui_;
    if (watched == u.Panel4 && e->type() == QEvent::Resize) {
        Panel4Resize();
    } else if (watched == u.ErrListLV && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Acts on release, after the list has already moved its current row.
        if (key == Qt::Key_Up || key == Qt::Key_Down) ErrListLVClick();
    } else if (watched == u.ErrListLV->viewport() && e->type() == QEvent::MouseButtonPress &&
               static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        // Shown once the list has moved its selection to the pressed row.
        QMetaObject::invokeMethod(
            this, [this] { ShowSelected(); }, Qt::QueuedConnection);
    }
    // No event is consumed; each one goes on to the list or panel.
    return QDialog::eventFilter(watched, e);
}

// --- buttons ---

void TErrlistForm::removeSelectedRow(int row) { delete ui_->ErrListLV->takeTopLevelItem(row); }

void TErrlistForm::allIgnored() {
    ui_->ImmediateBt->setEnabled(true);
    // The button is enabled before the list marks all failures ignored.
    list_.markAllIgnored();
}

void TErrlistForm::DeleteBtClick() {
    auto* lv = ui_->ErrListLV;
    QTreeWidgetItem* item = lv->currentItem();
    // The current item is taken before ResetView, which leaves the list itself untouched.
    ResetView();
    if (!item) return;
    const int row = lv->indexOfTopLevelItem(item);
    try {
        // The section is read before the row is removed; if ignoring throws, the row stays.
        list_.ignore(rowSection(row));
    } catch (const std::exception& e) {
        prompts_.showMessage(e.what());
        return;
    }
    removeSelectedRow(row);
    if (lv->topLevelItemCount() == 0) {
        allIgnored();
    } else if (row < lv->topLevelItemCount()) {
        lv->setCurrentItem(lv->topLevelItem(row));
        ShowSelected();
    }
}

void TErrlistForm::EnforceBtClick() {
    auto* lv = ui_->ErrListLV;
    ResetView();
    std::vector<std::string> sections;  // from the last row to the first
    // The sections are collected bottom-up and passed to ignoreIgnorable in that order.
    for (int row = lv->topLevelItemCount() - 1; row >= 0; --row) sections.push_back(rowSection(row));
    std::set<std::string> ignored;
    try {
        const std::vector<std::string> done = list_.ignoreIgnorable(sections);
        ignored.insert(done.begin(), done.end());
    } catch (const std::exception& e) {
        prompts_.showMessage(e.what());
        return;
    }
    // Walking bottom-up keeps the removal of a row from shifting the rows still to visit. Each row
    // left unignored raises its own message.
    for (int row = lv->topLevelItemCount() - 1; row >= 0; --row) {
        if (!ignored.contains(rowSection(row))) {
            prompts_.showMessage(support::FormatMsg(GetMsg("%s有不可忽略項目無法強迫送件"), {""}));
            continue;
        }
        removeSelectedRow(row);
        // Only the removal that empties the list enables the immediate send.
        if (lv->topLevelItemCount() == 0) allIgnored();
    }
}

void TErrlistForm::ImmediateBtClick() {
    // The case goes as its upload folder stands: only as the check saw it.
    if (!UploadDigest::Unchanged(list_.checkDir().parent_path())) {
        prompts_.showMessage(GetMsg("上傳資料夾在檢核後已變動,請重新傳送以再次檢核"));
        return;
    }
    accept();
    // Logged only after the dialog is accepted, and only when a log callback is set.
    if (log_) log_(support::LogDateTime() + "  立即送件");
}

void TErrlistForm::ExitBtClick() { reject(); }

}  // namespace dokarscan::workspace
