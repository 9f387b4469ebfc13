#pragma once

#include <QObject>
#include <functional>

class QPrinter;

namespace dokarscan::workspace {
class TPrintForm;
}

namespace dokarscan::form {

class TLN_DOKARScanX;

// The print label "列印" of the form and what it runs.
class FormPrint : public QObject {
public:
    explicit FormPrint(TLN_DOKARScanX& form);

    // Pages printed.
    int PrtLbClick();

    // Seams for tests: the print dialog (true = print) and the printer dialog.
    std::function<bool(workspace::TPrintForm&)> ExecPrintDialog;
    std::function<bool(QPrinter&)> ChoosePrinter;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TLN_DOKARScanX& form_;
};

}  // namespace dokarscan::form
