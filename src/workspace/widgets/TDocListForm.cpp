#include "workspace/widgets/TDocListForm.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>

#include "support/MessageLookup.h"
#include "ui_DocListForm.h"

namespace dokarscan::workspace {

TDocListForm::TDocListForm(platform::ui::PromptService& prompts, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DocListForm>()), prompts_(prompts) {
    ui_->setupUi(this);
    // Modal and owned by the control's window, it stays above that window; a
    // stay-on-top flag would also keep it above the message boxes it raises.
    ui_->DocLV->setColumnWidth(0, 140);
    ui_->DocLV->setColumnWidth(1, 380);
    ui_->DocLV->header()->setSectionsClickable(true);
    // Enter confirms the choice, whichever control has the focus.
    ui_->OkBt->setDefault(true);
    ui_->CancelBt->setAutoDefault(false);
    // The index is typed in upper case.
    connect(ui_->Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = ui_->Edit1->cursorPosition();
        ui_->Edit1->setText(upper);
        ui_->Edit1->setCursorPosition(pos);
    });
    connect(ui_->Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ui_->DocLV->header(), &QHeaderView::sectionClicked, this, [this](int c) { DocLVColumnClick(c); });
    connect(ui_->DocLV, &QTreeWidget::itemDoubleClicked, this, [this] { DocLVDblClick(); });
    connect(ui_->OkBt, &QPushButton::clicked, this, [this] { OkBtClick(); });
    // Classifying by keyboard: Enter in a typed index takes the first listed
    // row, Down moves into the list, which then has a row selected.
    ui_->Edit1->installEventFilter(this);
    ui_->DocLV->installEventFilter(this);
    connect(ui_->CancelBt, &QPushButton::clicked, this, [this] { CancelBtClick(); });
}

TDocListForm::~TDocListForm() = default;

void TDocListForm::setRows(const std::vector<std::string>& rows) {
    FAllRows.setAllRows(rows);
    showRows(FAllRows.unsorted());
}

void TDocListForm::setCheckBoxVisible(bool visible) { ui_->CheckBox1->setVisible(visible); }

void TDocListForm::showRows(const std::vector<DocListRow>& rows) {
    ui_->DocLV->clear();
    for (const auto& r : rows) {
        auto* item = new QTreeWidgetItem(ui_->DocLV);
        item->setText(0, QString::fromStdString(r.formId));
        item->setText(1, QString::fromStdString(r.description));
    }
    // The identifiers are never cut: the column takes the widest one (at least
    // its designed 140 pixels).
    ui_->DocLV->resizeColumnToContents(0);
    if (ui_->DocLV->columnWidth(0) < 140) ui_->DocLV->setColumnWidth(0, 140);
}

void TDocListForm::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

void TDocListForm::FormShow() { sortColumn_ = 0; }

void TDocListForm::selectARow() {
    QTreeWidget* list = ui_->DocLV;
    if (!list->selectedItems().isEmpty() || list->topLevelItemCount() == 0) return;
    QTreeWidgetItem* item = list->currentItem() ? list->currentItem() : list->topLevelItem(0);
    list->setCurrentItem(item);
    item->setSelected(true);
}

bool TDocListForm::eventFilter(QObject* watched, QEvent* e) {
    if (watched == ui_->Edit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Down && ui_->DocLV->topLevelItemCount() > 0) {
            ui_->DocLV->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // A typed index picks its first row; an empty one picks nothing, so
            // that a lone Enter never files the pages into the table's first
            // form. The custom document takes the index as its name: no row then.
            if (!customDocChecked() && !ui_->Edit1->text().isEmpty()) selectARow();
            OkBtClick();
            return true;
        }
    }
    if (watched == ui_->DocLV && e->type() == QEvent::FocusIn) selectARow();
    return QDialog::eventFilter(watched, e);
}

void TDocListForm::Edit1Change() {
    sortColumn_ = 0;
    showRows(FAllRows.filtered(ui_->Edit1->text().toStdString()));
}

void TDocListForm::DocLVColumnClick(int column) {
    sortColumn_ = column;
    std::vector<DocListRow> rows;
    for (int i = 0; i < ui_->DocLV->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ui_->DocLV->topLevelItem(i);
        rows.push_back({item->text(0).toStdString(), item->text(1).toStdString()});
    }
    DocListRows::sortByColumn(rows, column);
    const std::string selected = selectedFormId();
    showRows(rows);
    for (int i = 0; i < ui_->DocLV->topLevelItemCount(); ++i)
        if (ui_->DocLV->topLevelItem(i)->text(0).toStdString() == selected && !selected.empty())
            ui_->DocLV->setCurrentItem(ui_->DocLV->topLevelItem(i));
}

void TDocListForm::DocLVDblClick() {
    if (!ui_->DocLV->currentItem() || !ui_->DocLV->currentItem()->isSelected()) return;
    OkBtClick();
}

void TDocListForm::OkBtClick() {
    if (!selectedFormId().empty() || customDocChecked()) {
        accept();
        return;
    }
    prompts_.showMessage(support::GetMsg("尚未選擇歸檔文件"));
}

void TDocListForm::CancelBtClick() { reject(); }

std::string TDocListForm::selectedFormId() const {
    const auto selected = ui_->DocLV->selectedItems();
    return selected.isEmpty() ? std::string() : selected.front()->text(0).toStdString();
}

bool TDocListForm::customDocChecked() const { return !ui_->CheckBox1->isHidden() && ui_->CheckBox1->isChecked(); }

std::string TDocListForm::indexText() const { return ui_->Edit1->text().toStdString(); }

DocChoice TDocListForm::choice() const {
    DocChoice c;
    c.ok = result() == QDialog::Accepted;
    c.formId = selectedFormId();
    c.customDoc = customDocChecked();
    c.customName = indexText();
    return c;
}

}  // namespace dokarscan::workspace
