#include "workspace/widgets/PrinterChoice.h"

#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>

namespace dokarscan::workspace {

bool PrinterChoice::choose(QPrinter& printer, QWidget* owner) {
    if (!lastFile_.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(lastFile_);
    }
    QPrintDialog dialog(&printer, owner);
    // A list of matching files would take the click on the print button for its
    // own closing, and completing in place would print into a file not typed:
    // the file box takes the name as typed (its browse button stays).
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (edit->completer()) edit->setCompleter(nullptr);
    if (dialog.exec() != QDialog::Accepted) return false;
    const bool toFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
    lastFile_ = toFile ? printer.outputFileName() : QString();
    return true;
}

}  // namespace dokarscan::workspace
