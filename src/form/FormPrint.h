#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "workspace/pages/PrintList.h"
#include "workspace/widgets/PagePrinter.h"
#include "workspace/widgets/PrinterChoice.h"

class QLabel;
class QPrinter;

namespace dokarscan::workspace {
class TPrintForm;
}

namespace dokarscan::form {

class DocTreePort;
class FormBasics;

// The print label "列印" of the form and what it runs.
class FormPrint : public QObject {
public:
    FormPrint(FormBasics& form, DocTreePort& tree, QLabel* prtLb);

    // The label appears (the start-up's mode offers printing).
    void showLabel();

    // Pages printed.
    int PrtLbClick();

    // Seams for tests: the print dialog (true = print) and the printer dialog.
    std::function<bool(workspace::TPrintForm&)> ExecPrintDialog;
    std::function<bool(QPrinter&)> ChoosePrinter;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // One message: what ended printing (the case's page that could not be
    // read, with the reader's reason on a line of its own, or the printer or
    // PDF file that could not take a job) and what printed before it, and the
    // files a print into PDF files wrote.
    void reportPrint(const workspace::PagePrinter::Outcome& out, const std::vector<std::string>& ticked,
                     const std::vector<workspace::PrintRow>& rows);

    FormBasics& form_;
    DocTreePort& tree_;
    QLabel* const PrtLb;
    // The printer dialog, which offers the file of the last print again.
    workspace::PrinterChoice printerChoice_;
};

}  // namespace dokarscan::form
