// The print command: the case's pages in the print dialog, the ticked ones
// printed with the mark in jobs of two pages, and the print log afterwards.
#include "form/FormPrint.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>

#include "control/properties/ControlState.h"
#include "control/properties/SessionSync.h"
#include "control/server/PrintLog.h"
#include "control/transfer/UploadFolder.h"
#include "form/DocTreePort.h"
#include "form/FormBasics.h"
#include "platform/ui/PromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/pages/PrintList.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/PagePrinter.h"
#include "workspace/widgets/TPrintForm.h"

namespace dokarscan::form {

using control::ControlState;
using control::keepSessionOutcome;
using control::PostPrintLog;
using control::syncServerSession;
using control::UploadFolder;

using support::FormatMsg;
using support::GetMsg;

FormPrint::FormPrint(FormBasics& form, DocTreePort& tree, QLabel* prtLb)
    : QObject(&form.formWidget()), form_(form), tree_(tree), PrtLb(prtLb) {
    ExecPrintDialog = [](workspace::TPrintForm& dialog) { return dialog.exec() == QDialog::Accepted; };
    PrtLb->setCursor(Qt::PointingHandCursor);
    PrtLb->installEventFilter(this);
}

void FormPrint::showLabel() { PrtLb->setVisible(true); }

bool FormPrint::eventFilter(QObject* watched, QEvent* e) {
    if (watched == PrtLb && e->type() == QEvent::MouseButtonRelease) {
        PrtLbClick();
        return true;
    }
    return false;
}

int FormPrint::PrtLbClick() {
    ControlState& s = form_.state();
    workspace::TreeWorkspace& ws = tree_.ws();
    const std::string caseNo = ws.sel.FCurCaseNo;
    if (caseNo.empty()) {
        form_.prompts().showMessage(GetMsg("尚未選擇案件,無法列印"));
        return 0;
    }
    s.busyText = GetMsg("列印中,請稍候");
    form_.ShowBusy(true, true);
    int printed = 0;
    try {
        UploadFolder upload(ws.store, ws.lookup, s.tables);
        const std::filesystem::path dir = upload.buildUploadFolder(caseNo);
        workspace::TPrintForm dialog(&form_.formWidget());
        form_.ApplyLanguage(&dialog);
        const std::vector<workspace::PrintRow> rows = workspace::BuildPrintRows(ws, s.tables, dir);
        dialog.setRows(rows);
        if (ExecPrintDialog(dialog)) {
            const std::vector<std::string> ticked = dialog.tickedPages();
            if (ticked.empty()) {
                form_.prompts().showMessage(GetMsg("尚未選擇欲列印文件"));
            } else {
                std::vector<std::string> files;
                files.reserve(ticked.size());
                for (const std::string& p : ticked) files.push_back((dir / p).string());
                workspace::PagePrinter printer(&form_.formWidget());
                // The busy text is painted again where the printer dialog lay,
                // before the pages print.
                printer.ChoosePrinter = [this, choose = ChoosePrinter ? ChoosePrinter : [this](QPrinter& p) {
                    return printerChoice_.choose(p, &form_.formWidget());
                }](QPrinter& chosen) {
                    const bool print = choose(chosen);
                    form_.ShowBusy(true, true);
                    return print;
                };
                const workspace::PagePrinter::Outcome out = printer.PrintImages(files, GetMsg("影像列印"));
                printed = out.printed;
                // What printed is logged, also when a damaged page ended printing;
                // a cancelled printer dialog printed nothing.
                if (printed > 0) {
                    PostPrintLog(syncServerSession(s), s.props.data, s.props.verify, caseNo);
                    keepSessionOutcome(s);
                }
                reportPrint(out, ticked, rows);
            }
        }
    } catch (const std::exception& e) {
        form_.prompts().showMessage(GetMsg("列印失敗") + "\n" + e.what());
    }
    form_.ShowBusy(false, false);
    return printed;
}

void FormPrint::reportPrint(const workspace::PagePrinter::Outcome& out, const std::vector<std::string>& ticked,
                            const std::vector<workspace::PrintRow>& rows) {
    using Stop = workspace::PagePrinter::Stop;
    std::string text;
    if (out.stop == Stop::Page) {
        // The operator knows the case's page, not its copy in the upload folder.
        const std::string& copy = ticked[static_cast<std::size_t>(out.failedPage - 1)];
        std::string page = copy;
        for (const workspace::PrintRow& r : rows)
            if (r.page == copy) page = r.casePage;
        tree_.ws().log("列印停止 " + copy + " (" + page + "): " + out.error);
        text = FormatMsg(GetMsg("影像檔%s無法讀取,列印已停止,已列印%d頁"), {page, out.printed}) + "\n" + out.error;
    } else if (out.stop == Stop::Printer || out.stop == Stop::File) {
        // Nothing is wrong with the pages: the operator is sent to the printer or the folder.
        tree_.ws().log("列印停止 " + out.target);
        text = out.stop == Stop::File
                   ? FormatMsg(GetMsg("無法寫入PDF檔%s,列印已停止,已列印%d頁"), {out.target, out.printed})
                   : FormatMsg(GetMsg("印表機%s無法開始列印,列印已停止,已列印%d頁"), {out.target, out.printed});
    }
    if (out.files.size() > 1) {
        // Each job of two pages went into a file of its own.
        if (!text.empty()) text += "\n";
        text += GetMsg("列印結果已存入下列檔案:");
        for (const std::string& f : out.files) text += "\n" + f;
    }
    if (!text.empty()) form_.prompts().showMessage(text);
}

}  // namespace dokarscan::form
