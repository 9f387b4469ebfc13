/*
 * Edits scan options in a modal dialog. setValues copies a ScanOptionValues into the controls and
 * values() reads them back, with the two radio groups mapped to item indices through buttons named
 * after their group. DefaultBtClick passes the current values to the DefaultsProvider, shows what
 * it returns and then states the default DPI.
 */
#include "workspace/widgets/TPatchDlg.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "ui_PatchDlg.h"

namespace dokarscan::workspace {

namespace {

// Buttons are found by name: item 2 of group "ScanRotateRG" is the button "ScanRotateRG_2", and
// the result is null if there is none.
QRadioButton* radio(QWidget* group, int item) {
    return group->findChild<QRadioButton*>(group->objectName() + "_" + QString::number(item));
}

// Auto-exclusive buttons cannot all be unchecked directly, so exclusivity is lifted while each is
// cleared. An index with no button leaves the group with none checked.
void selectItem(QWidget* group, int item) {
    for (QRadioButton* r : group->findChildren<QRadioButton*>()) {
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    if (QRadioButton* r = radio(group, item)) r->setChecked(true);
}

// Walks _0, _1 and so on until a name is missing, so numbering must run from 0 without gaps.
// Returns -1 when no button is checked.
int selectedItem(QWidget* group) {
    for (int i = 0;; ++i) {
        QRadioButton* r = radio(group, i);
        if (!r) return -1;
        if (r->isChecked()) return i;
    }
}

}  // namespace

TPatchDlg::TPatchDlg(platform::ui::PromptService& prompts, DefaultsProvider defaults, int defaultDpi, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::PatchDlg>()),
      prompts_(prompts),
      defaults_(std::move(defaults)),
      defaultDpi_(defaultDpi) {
    ui_->setupUi(this);
    FormCreate();
    connect(ui_->DefaultBt, &QPushButton::clicked, this, [this] { DefaultBtClick(); });
    connect(ui_->BlankuseCB, &QCheckBox::clicked, this, [this] { BlankuseCBClick(); });
    connect(ui_->OkBt, &QPushButton::clicked, this, [this] { OkBtClick(); });
    connect(ui_->CancelBt, &QPushButton::clicked, this, [this] { CancelBtClick(); });
}

TPatchDlg::~TPatchDlg() = default;

void TPatchDlg::FormCreate() {
    // Modal and owned by the control's window, it stays above that window; a
    // stay-on-top flag would also keep it above the message boxes it raises.
    setModal(true);
    for (QPushButton* b : {ui_->DefaultBt, ui_->OkBt, ui_->CancelBt}) b->setAutoDefault(false);
}

void TPatchDlg::setValues(const ScanOptionValues& v) {
    auto& u = *ui_;
    u.BlankuseCB->setChecked(v.blankDelete);
    u.SpinEdit5->setValue(v.blankSize);
    // setChecked does not emit clicked, the only signal wired to this checkbox, so the spin box
    // state is set here by hand.
    BlankuseCBClick();
    // A DPI text that is not in the list makes findText return -1 and leaves the combo with no
    // selection, for which values() gives an empty dpiText.
    u.ComboBox1->setCurrentIndex(u.ComboBox1->findText(QString::fromStdString(v.dpiText)));
    u.DuplexCB->setChecked(v.duplex);
    u.ReverseCB->setChecked(v.reverse);
    u.BorderCB->setChecked(v.boardClear);
    u.DeskewCB->setChecked(v.deskew);
    u.ImgSetUseCB->setChecked(v.imgSetUse);
    u.SpinEdit1->setValue(v.bright);
    u.SpinEdit2->setValue(v.contrast);
    selectItem(u.ScanRotateRG, v.rotateItem);
    selectItem(u.ScanShowRG, v.showItem);
}

ScanOptionValues TPatchDlg::values() const {
    const auto& u = *ui_;
    ScanOptionValues v;
    v.blankDelete = u.BlankuseCB->isChecked();
    v.blankSize = u.SpinEdit5->value();
    v.dpiText = u.ComboBox1->currentIndex() < 0 ? std::string() : u.ComboBox1->currentText().toStdString();
    v.duplex = u.DuplexCB->isChecked();
    v.reverse = u.ReverseCB->isChecked();
    v.boardClear = u.BorderCB->isChecked();
    v.deskew = u.DeskewCB->isChecked();
    v.imgSetUse = u.ImgSetUseCB->isChecked();
    v.bright = u.SpinEdit1->value();
    v.contrast = u.SpinEdit2->value();
    v.rotateItem = selectedItem(u.ScanRotateRG);
    v.showItem = selectedItem(u.ScanShowRG);
    return v;
}

void TPatchDlg::DefaultBtClick() {
    // With no provider the button does nothing, not even the message.
    if (!defaults_) return;
    setValues(defaults_(values()));
    // The server names no default resolution: say which one was taken.
    prompts_.showMessage(support::FormatMsg(support::GetMsg("解析度預設值為 %d DPI"), {defaultDpi_}));
}

void TPatchDlg::BlankuseCBClick() { ui_->SpinEdit5->setEnabled(ui_->BlankuseCB->isChecked()); }

void TPatchDlg::OkBtClick() { accept(); }

void TPatchDlg::CancelBtClick() { reject(); }

}  // namespace dokarscan::workspace
