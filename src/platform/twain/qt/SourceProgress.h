#pragma once

#include <QDialog>
#include <QLabel>
#include <string>

namespace dokarscan::platform::twain {

// A source's progress indicator: the pages delivered and a Cancel button.
// Cancel, Escape and closing it reject it, which asks to stop the batch.
class SourceProgress : public QDialog {
public:
    SourceProgress(QWidget* parent, const std::string& sourceName);
    void setDelivered(int pages);
    QString text() const { return label_->text(); }

private:
    QLabel* label_;
};

}  // namespace dokarscan::platform::twain
