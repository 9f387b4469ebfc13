/*
 * A small dialog that shows how many pages a batch has delivered and offers a Cancel button.
 * Cancel rejects the dialog, and the dialog's owner treats that rejection as a request to stop.
 */
#include "platform/twain/qt/SourceProgress.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ui/QtPromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"

namespace dokarscan::platform::twain {

using support::FormatMsg;
using support::GetMsg;

SourceProgress::SourceProgress(QWidget* parent, const std::string& sourceName) : QDialog(parent), label_(new QLabel) {
    setObjectName("SourceProgress");
    setWindowTitle(QString::fromStdString(GetMsg("掃瞄中") + " - " + sourceName));
    auto* cancel = new QPushButton(QString::fromStdString(GetMsg("取消")));
    cancel->setObjectName("CancelButton");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    // Starts at zero pages so the label has its text before the first delivery.
    setDelivered(0);
    setMinimumWidth(320);
    // The source's name can be long: the title shows whole.
    ui::FitTitle(*this);
}

void SourceProgress::setDelivered(int pages) {
    // FormatMsg puts the count into the message's %d.
    label_->setText(QString::fromStdString(FormatMsg(GetMsg("已掃瞄 %d 頁"), {pages})));
}

}  // namespace dokarscan::platform::twain
