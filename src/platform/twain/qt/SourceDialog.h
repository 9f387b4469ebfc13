#pragma once

#include <QDialog>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/twain/SourceOption.h"

namespace dokarscan::platform::twain {

// A source's own dialog: one editor per setting (named after the setting),
// under the device's headings, with 掃瞄 to scan and 取消 to give up.
class SourceDialog : public QDialog {
public:
    SourceDialog(QWidget* parent, const std::string& sourceName, const SourceOptions& options);

    // The operator's values written into `options` (the same list as given).
    void write(SourceOptions& options) const;

private:
    std::vector<QWidget*> editors_;
};

}  // namespace dokarscan::platform::twain
