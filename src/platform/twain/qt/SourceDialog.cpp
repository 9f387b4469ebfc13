/*
 * Builds a source's settings dialog from its option list and writes the edits back. editorFor
 * picks a check box, a whole or decimal spin box, a combo box or a line edit for each option. The
 * constructor gathers consecutive options of the same group into a titled form inside a scroll
 * area. write then reads each editor back into the option at the same position.
 */
#include "platform/twain/qt/SourceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "platform/ui/QtPromptService.h"
#include "support/MessageLookup.h"

namespace dokarscan::platform::twain {

using support::GetMsg;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool wholeNumbers(const SourceOption& o) {
    // A Number becomes a QSpinBox only if it has no decimals, fits int and steps by a whole
    // amount; e.g. 0 to 9999 by 1 does, and a step of 0.5 does not.
    return o.decimals == 0 && o.min >= INT_MIN && o.max <= INT_MAX && o.step == static_cast<int>(o.step);
}

QWidget* editorFor(const SourceOption& o) {
    switch (o.kind) {
        case SourceOption::Kind::Toggle: {
            auto* box = new QCheckBox;
            box->setChecked(o.on);
            return box;
        }
        case SourceOption::Kind::Number: {
            const QString suffix = o.unit.empty() ? QString() : " " + q(o.unit);
            if (wholeNumbers(o)) {
                auto* spin = new QSpinBox;
                spin->setRange(static_cast<int>(o.min), static_cast<int>(o.max));
                // A step below 1 is raised to 1 so the arrows still move the value.
                spin->setSingleStep(std::max(1, static_cast<int>(o.step)));
                spin->setValue(static_cast<int>(o.value));
                spin->setSuffix(suffix);
                return spin;
            }
            auto* spin = new QDoubleSpinBox;
            // This path has decimals or a fractional step, so at least one decimal shows; a step
            // of 0 or less becomes 0.1.
            spin->setDecimals(std::max(1, o.decimals));
            spin->setRange(o.min, o.max);
            spin->setSingleStep(o.step > 0 ? o.step : 0.1);
            spin->setValue(o.value);
            spin->setSuffix(suffix);
            return spin;
        }
        case SourceOption::Kind::Choice: {
            auto* combo = new QComboBox;
            // Items show the choice with its unit, while their data holds the bare choice that is
            // matched and written back.
            for (const auto& c : o.choices) combo->addItem(q(c) + (o.unit.empty() ? QString() : " " + q(o.unit)), q(c));
            // A current text that is not among the choices selects the first item.
            combo->setCurrentIndex(std::max(0, combo->findData(q(o.text))));
            return combo;
        }
        case SourceOption::Kind::Text:
            break;
    }
    // Text options, and any kind not handled above, get a line edit.
    return new QLineEdit(q(o.text));
}

}  // namespace

SourceDialog::SourceDialog(QWidget* parent, const std::string& sourceName, const SourceOptions& options)
    : QDialog(parent) {
    setWindowTitle(q(GetMsg("掃瞄器設定")) + " - " + q(sourceName));
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    QFormLayout* form = nullptr;
    std::string group = "\x01";  // no group seen yet
    for (const SourceOption& o : options) {
        // A new box starts whenever the group differs from the previous option's, so a group split
        // by another group appears twice.
        if (!form || o.group != group) {
            group = o.group;
            auto* box = new QGroupBox(q(group));
            form = new QFormLayout(box);
            column->addWidget(box);
        }
        QWidget* editor = editorFor(o);
        editor->setObjectName(q(o.name));
        form->addRow(q(o.title), editor);
        // editors_ keeps the options' order, and write relies on it to pair each editor with its
        // option by index.
        editors_.push_back(editor);
    }
    column->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidget(inner);
    scroll->setWidgetResizable(true);
    auto* buttons = new QDialogButtonBox;
    QPushButton* scan = buttons->addButton(q(GetMsg("掃瞄")), QDialogButtonBox::AcceptRole);
    buttons->addButton(q(GetMsg("取消")), QDialogButtonBox::RejectRole);
    scan->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
    // The dialog is at least 420 wide and at most 640 tall; the scroll area takes what does not
    // fit.
    resize(std::max(420, inner->sizeHint().width() + 40), std::min(640, inner->sizeHint().height() + 90));
    ui::FitTitle(*this);
}

void SourceDialog::write(SourceOptions& options) const {
    // The loop stops at the shorter list, so options beyond the editors keep their values.
    for (std::size_t i = 0; i < options.size() && i < editors_.size(); ++i) {
        SourceOption& o = options[i];
        QWidget* e = editors_[i];
        if (auto* box = qobject_cast<QCheckBox*>(e)) o.on = box->isChecked();
        if (auto* spin = qobject_cast<QSpinBox*>(e)) o.value = spin->value();
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(e)) o.value = spin->value();
        if (auto* combo = qobject_cast<QComboBox*>(e)) o.text = combo->currentData().toString().toStdString();
        if (auto* line = qobject_cast<QLineEdit*>(e)) o.text = line->text().toStdString();
    }
}

}  // namespace dokarscan::platform::twain
