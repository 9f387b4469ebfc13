// The transfer button on the form: the case upload run over the form's state,
// its document tree, busy panel, prompts and log.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <exception>

#include "control/properties/SessionSync.h"
#include "control/transfer/CaseUploader.h"
#include "form/FormCheck.h"
#include "form/FormImport.h"
#include "form/FormScan.h"
#include "form/FormSelection.h"
#include "form/FormTree.h"
#include "form/TLN_DOKARScanX.h"
#include "form/TransferPort.h"
#include "support/FtpTransfer.h"
#include "support/MessageLookup.h"
#include "support/ReplyMemo.h"
#include "ui_LN_DOKARScanX.h"
#include "workspace/tree/DocTreeBuilder.h"

namespace dokarscan::form {

using control::CaseUploader;
using control::ControlState;
using control::keepSessionOutcome;
using control::syncServerSession;
using control::UploadEnvironment;
using control::UploadUi;

namespace {

// The form's window as the transfer sees it, through its port and its
// helpers': the nodes of the tree model, the busy panel, the check-help
// button, the loan-document choice and the log.
class FormUploadUi : public UploadUi {
public:
    FormUploadUi(TransferPort& form, DocTreePort& tree, FormCheck& check, AddCreditPort& addCredit)
        : form_(form), tree_(tree), check_(check), addCredit_(addCredit) {}

    void prepareForTransfer() override {
        form_.selection().clearPages();
        check_.setCaseHelpVisible(false);
        tree_.ws().selectionOwner().forgetCaseDir();
        addCredit_.ResetAddCreditChoice();
    }
    bool hasNoUnassignedCase() const override { return tree_.ws().builder().HasNoUnassignedCase(); }
    bool hasNoUnclassifiedDoc() const override { return tree_.ws().builder().HasNoUnclassifiedDoc(); }
    std::vector<CaseNode> caseNodes() const override {
        std::vector<CaseNode> nodes;
        const workspace::DocTreeNode* root = tree_.ws().tree.root();
        if (!root) return nodes;
        for (const auto& c : root->children) nodes.push_back(CaseNode{c->caption});
        return nodes;
    }
    void showBusy(bool on, const std::string& text) override { form_.showBusyText(on, text); }
    void refreshCaseList() override { tree_.RefreshCaseList(); }
    void fireClosePage() override { form_.fireClosePage(); }
    void showAddCreditChoice(int item) override { addCredit_.showAddCreditChoice(item); }
    void log(const support::LogText& text) override { tree_.log(text); }

private:
    TransferPort& form_;
    DocTreePort& tree_;
    FormCheck& check_;
    AddCreditPort& addCredit_;
};

}  // namespace

bool TLN_DOKARScanX::UploadCase(const std::filesystem::path& uploadDir, const std::string& caseNo) {
    ControlState& s = s_;
    workspace::TreeWorkspace& ws = tree_->ws();
    syncServerSession(s);
    support::ReplyMemo ftpLog;
    ftpLog.setText(ui_->Display1->toPlainText().toStdString());
    FormUploadUi ui(static_cast<TransferPort&>(*this), *tree_, *check_, *import_);
    UploadEnvironment env{s.session, s.props,       s.params,   s.tables, ws.store,
                          ws.lookup, ws.customDocs, ws.useCase, ws.ops,   s.lastInitFormIdList,
                          ftpLog,    s.infoLoaded};
    bool sent = false;
    try {
        sent = CaseUploader(env, ui, *prompts_, check().transferChecks()).UploadCase(uploadDir, caseNo);
    } catch (const std::exception& e) {
        support::FtpDisconnect();
        prompts_->showMessage(support::GetMsg("案件上傳時發生錯誤") + "\n" + e.what());
    }
    if (support::FtpLogMemo == &ftpLog) support::FtpLogMemo = nullptr;
    ui_->Display1->setPlainText(QString::fromStdString(ftpLog.text()));
    keepSessionOutcome(s);
    return sent;
}

void TLN_DOKARScanX::TransBtnClick() {
    ControlState& s = s_;
    workspace::TreeWorkspace& ws = tree_->ws();
    syncServerSession(s);

    // The FTP(S) steps log into this memo (starting from what Display1 shows);
    // Display1 shows it once the run ends.
    support::ReplyMemo ftpLog;
    ftpLog.setText(ui_->Display1->toPlainText().toStdString());
    const std::string shownBefore = ftpLog.text();

    FormUploadUi ui(static_cast<TransferPort&>(*this), *tree_, *check_, *import_);
    control::CaseChecks& checks = check().transferChecks();
    UploadEnvironment env{s.session, s.props,       s.params,   s.tables, ws.store,
                          ws.lookup, ws.customDocs, ws.useCase, ws.ops,   s.lastInitFormIdList,
                          ftpLog,    s.infoLoaded};
    try {
        CaseUploader(env, ui, *prompts_, checks).TransBtnClick();
    } catch (const std::exception& e) {
        // As the host framework does with an exception of a handler: show it.
        support::FtpDisconnect();
        ShowBusy(false, false);
        prompts_->showMessage(support::GetMsg("案件上傳時發生錯誤") + "\n" + e.what());
    }
    // The FTP unit must not keep writing into the run's memo.
    if (support::FtpLogMemo == &ftpLog) support::FtpLogMemo = nullptr;

    if (ftpLog.text() != shownBefore) ui_->Display1->setPlainText(QString::fromStdString(ftpLog.text()));
    keepSessionOutcome(s);
    ui_->Memo1->setPlainText(QString::fromStdString(s.replyMemo));
}

}  // namespace dokarscan::form
