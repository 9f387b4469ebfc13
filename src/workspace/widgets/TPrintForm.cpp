/*
 * Lets the user pick pages to print. setRows fills two parallel lists, checkable page names and
 * their numbers, row for row. Changing the current row in either list moves the other list to the
 * same row. The tick buttons set every row, and tickedPages returns the checked names in list
 * order.
 */
#include "workspace/widgets/TPrintForm.h"

#include <QListWidget>
#include <QPushButton>

#include "ui_PrintForm.h"

namespace dokarscan::workspace {

TPrintForm::TPrintForm(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::PrintForm>()) {
    ui_->setupUi(this);
    // Modal and owned by the control's window, it stays above that window; a
    // stay-on-top flag would also keep it above the message boxes it raises.
    connect(ui_->SelecAllBt, &QPushButton::clicked, this, [this] { SelecAllBtClick(); });
    connect(ui_->EraseBt, &QPushButton::clicked, this, [this] { EraseBtClick(); });
    connect(ui_->PrtBt, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->ExitBt, &QPushButton::clicked, this, &QDialog::reject);
    // Each handler sets the other list's row only when it differs, which stops the two
    // currentRowChanged handlers from calling each other back and forth.
    connect(ui_->CheckListBox1, &QListWidget::currentRowChanged, this, [this] { CheckListBox1Click(); });
    connect(ui_->ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
}

TPrintForm::~TPrintForm() = default;

void TPrintForm::setRows(const std::vector<PrintRow>& rows) {
    ui_->CheckListBox1->clear();
    ui_->ListBox1->clear();
    for (const PrintRow& r : rows) {
        auto* item = new QListWidgetItem(QString::fromStdString(r.page), ui_->CheckListBox1);
        // The flags are set outright, so rows can be ticked and selected but not edited.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(r.ticked ? Qt::Checked : Qt::Unchecked);
        ui_->ListBox1->addItem(QString::fromStdString(r.number));
    }
}

// Only checked rows count; a row that is selected but unchecked is not returned.
std::vector<std::string> TPrintForm::tickedPages() const {
    std::vector<std::string> pages;
    for (int i = 0; i < ui_->CheckListBox1->count(); ++i)
        if (ui_->CheckListBox1->item(i)->checkState() == Qt::Checked)
            pages.push_back(ui_->CheckListBox1->item(i)->text().toStdString());
    return pages;
}

void TPrintForm::tickAll(bool on) {
    for (int i = 0; i < ui_->CheckListBox1->count(); ++i)
        ui_->CheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TPrintForm::SelecAllBtClick() { tickAll(true); }
void TPrintForm::EraseBtClick() { tickAll(false); }

void TPrintForm::CheckListBox1Click() {
    const int row = ui_->CheckListBox1->currentRow();
    if (ui_->ListBox1->currentRow() != row) ui_->ListBox1->setCurrentRow(row);
}

void TPrintForm::ListBox1Click() {
    const int row = ui_->ListBox1->currentRow();
    if (ui_->CheckListBox1->currentRow() != row) ui_->CheckListBox1->setCurrentRow(row);
}

}  // namespace dokarscan::workspace
