#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace dokarscan::workspace {

// The platform's printer dialog as an operator meets it print after print: a
// print into a file offers the file chosen the time before, and the file box
// takes a name as typed, without a list of matching files that would take the
// next click (on the dialog's print button) for its own closing.
class PrinterChoice {
public:
    // Opens the dialog over `owner` for `printer`; false when it was cancelled.
    bool choose(QPrinter& printer, QWidget* owner);
    // The file the last print went into; empty when it went to a printer.
    const QString& lastFile() const { return lastFile_; }

private:
    QString lastFile_;
};

}  // namespace dokarscan::workspace
