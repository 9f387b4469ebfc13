// The check-help button below the document tree: the result dialog of the
// current case, and the case sent at once when the operator asks for it.
#include <QPushButton>

#include "control/properties/ControlState.h"
#include "control/transfer/UploadFolder.h"
#include "form/CheckPort.h"
#include "form/DocTreePort.h"
#include "form/FormCheck.h"
#include "platform/ui/PromptService.h"
#include "support/MessageLookup.h"
#include "support/TLogFile.h"
#include "ui_ErrlistForm.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/tree/DocTreeBuilder.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TErrlistForm.h"

namespace dokarscan::form {

using control::ControlState;
using control::ScanMode;
using control::UploadFolder;

using support::GetMsg;

// Works on the selected case. The dialog lives in its own block, so it is destroyed before any
// upload starts.
void FormCheck::CaseHelpBtnClick() {
    CheckPort& f = form_;
    workspace::TreeWorkspace& ws = tree_.ws();
    const std::string caseNo = ws.sel.FCurCaseNo;
    const std::filesystem::path caseFolder = ws.store.caseFolder(caseNo);
    f.showBusyText(true, GetMsg("處理檢核失敗中,請稍候"));
    tree_.log("處理檢核失敗中開始");

    bool send = false;
    {
        workspace::TErrlistForm dialog(f.prompts(), &f.formWidget());
        f.ApplyLanguage(&dialog);
        // A language file without the dialog's title must not leave it blank.
        if (dialog.windowTitle().isEmpty()) dialog.setWindowTitle(QString::fromStdString(GetMsg("檢核失敗原因畫面")));
        f.pumpEvents();
        const std::filesystem::path logFile = f.state().logFile;
        // The lambda copies the log path. It opens a TLogFile for each line and ignores a write
        // that throws.
        dialog.setLog([logFile](const std::string& line) {
            support::TLogFile file;
            file.SetLogFile(logFile.string());
            try {
                file.WriteLog(line);
            } catch (const std::exception&) {
                // A log line that cannot be written does not stop the sending.
            }
        });
        // Adds "(&D)" to the delete button's text, so Alt+D works as its keyboard shortcut.
        dialog.ui().DeleteBt->setText(dialog.ui().DeleteBt->text() + "(&D)");
        dialog.setCheckDir(workspace::CheckResultFiles::folderOf(caseFolder));
        dialog.FillErrorListForm();
        dialog.SelectFirstRow();
        // Accepting the dialog means the operator asked for the case to be sent.
        send = dialog.exec() == QDialog::Accepted;
    }

    if (send) {
        const ControlState& s = f.state();
        // Iscan sends from the case's DownTemp folder; every other mode uses the upload folder.
        const std::filesystem::path uploadDir =
            s.props.mode == ScanMode::Iscan ? caseFolder / "DownTemp" : caseFolder / UploadFolder::kFolderName;
        f.showBusyText(true, caseNo + GetMsg("資料上傳中,請稍候"));
        // If the upload fails, UploadCase has already shown the failure. Only the busy panel is
        // cleared, and the case tree is not rebuilt.
        if (!f.UploadCase(uploadDir, caseNo)) {
            f.showBusyText(false, "");
            return;
        }
        setCaseHelpVisible(false);
        tree_.RefreshCaseList();
        // After a successful send, only the Nscan, Dscan and Escan modes show a completion
        // message.
        if (s.props.mode.isOneOf({ScanMode::Nscan, ScanMode::Dscan}))
            f.prompts().showMessage(caseNo + GetMsg("影像上傳完成。此案已進入下一流程。"));
        else if (s.props.mode == ScanMode::Escan)
            f.prompts().showMessage(caseNo + GetMsg("影像已補件完成。"));
    } else {
        // If the operator closes the dialog without sending, the current case's tree is rebuilt
        // from its folder.
        ws.builder().RebuildCurrentCaseTree(caseNo);
    }
    f.showBusyText(false, "");
}

}  // namespace dokarscan::form
