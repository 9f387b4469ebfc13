// The print command: the case's pages in the print dialog, the ticked ones
// printed with the mark in jobs of two pages, and the print log afterwards.
#include <QDialog>
#include <QLabel>

#include "control/PrintLog.h"
#include "control/SessionSync.h"
#include "control/UploadFolder.h"
#include "form/FormPrint.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "support/MessageLookup.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/PrintList.h"
#include "workspace/TreeWorkspace.h"
#include "workspace/widgets/PagePrinter.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::form {

using control::ControlState;
using control::PostPrintLog;
using control::UploadFolder;
using control::keepSessionOutcome;
using control::syncServerSession;

using support::GetMsg;

FormPrint::FormPrint(TLN_DOKARScanX& form) : QObject(&form), form_(form) {
    ExecPrintDialog = [](workspace::TPrintForm& dialog) { return dialog.exec() == QDialog::Accepted; };
    form.ui().PrtLb->setCursor(Qt::PointingHandCursor);
    form.ui().PrtLb->installEventFilter(this);
}

bool FormPrint::eventFilter(QObject* watched, QEvent* e) {
    if (watched == form_.ui().PrtLb && e->type() == QEvent::MouseButtonRelease) {
        PrtLbClick();
        return true;
    }
    return false;
}

int FormPrint::PrtLbClick() {
    ControlState& s = form_.state();
    workspace::TreeWorkspace& ws = form_.tree().ws();
    const std::string caseNo = ws.sel.FCurCaseNo;
    s.busyText = GetMsg("列印中,請稍候");
    form_.ShowBusy(true, true);
    int printed = 0;
    try {
        UploadFolder upload(ws.store, ws.lookup, s.tables);
        const std::filesystem::path dir = upload.buildUploadFolder(caseNo);
        workspace::TPrintForm dialog(&form_);
        form_.ApplyLanguage(&dialog);
        dialog.setRows(workspace::BuildPrintRows(ws, s.tables, dir));
        if (ExecPrintDialog(dialog)) {
            const std::vector<std::string> ticked = dialog.tickedPages();
            if (ticked.empty()) {
                form_.prompts().showMessage(GetMsg("尚未選擇欲列印文件"));
            } else {
                std::vector<std::string> files;
                for (const std::string& p : ticked) files.push_back((dir / p).string());
                workspace::PagePrinter printer;
                if (ChoosePrinter) printer.ChoosePrinter = ChoosePrinter;
                printed = printer.PrintImages(files, GetMsg("影像列印"));
                // Only a printout is logged; a cancelled printer dialog printed nothing.
                if (printed > 0) {
                    PostPrintLog(syncServerSession(s), s.props.data, s.props.verify, caseNo);
                    keepSessionOutcome(s);
                }
            }
        }
    } catch (const std::exception& e) {
        form_.prompts().showMessage(e.what());
    }
    form_.ShowBusy(false, false);
    return printed;
}

void TLN_DOKARScanX::PrtLbClick() { print().PrtLbClick(); }

FormPrint& TLN_DOKARScanX::print() {
    if (!print_) print_ = new FormPrint(*this);
    return *print_;
}

}  // namespace dokarscan::form
