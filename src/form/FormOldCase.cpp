/*
 * Drives the form's old-case link. An event filter turns a left release on the label into a click.
 * The selection observer shows the label only when the picked node asks for it. The click runs the
 * old-case dialog, copies the chosen documents into the selected case through OldCaseTakeOver,
 * reports copy failures and rebuilds the case in the tree.
 */
#include "form/FormOldCase.h"

#include <QLabel>
#include <QMouseEvent>

#include "control/properties/ControlState.h"
#include "form/DocTreePort.h"
#include "form/FormBasics.h"
#include "platform/ui/PromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/oldcase/OldCaseTakeOver.h"
#include "workspace/tree/TreeWorkspace.h"
#include "workspace/widgets/TOldCaseInfoForm.h"

namespace dokarscan::form {

using control::ControlState;

using support::GetMsg;

FormOldCase::FormOldCase(FormBasics& form, DocTreePort& tree, QLabel* useOldCaseLb)
    : QObject(&form.formWidget()), form_(form), tree_(tree), UseOldCaseLb(useOldCaseLb) {
    // Parented to the form widget, so the form deletes it.
    setObjectName("FormOldCase");
    // The default runs the dialog modally; replacing runDialog lets the flow run without a real
    // modal loop.
    runDialog = [](workspace::TOldCaseInfoForm& dialog) { return dialog.exec(); };
    UseOldCaseLb->installEventFilter(this);
}

FormOldCase::~FormOldCase() = default;

bool FormOldCase::eventFilter(QObject* watched, QEvent* e) {
    if (watched == UseOldCaseLb && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        UseOldCaseLbClick();
        return true;
    }
    return QObject::eventFilter(watched, e);
}

void FormOldCase::selectionShowing(const workspace::TreeClickView& view) {
    UseOldCaseLb->setVisible(view.showOldCaseLabel);
}

void FormOldCase::UseOldCaseLbClick() {
    ControlState& s = form_.state();
    workspace::TreeWorkspace& ws = tree_.ws();
    const std::string caseNo = ws.sel.FCurCaseNo;
    if (caseNo.empty()) return;

    workspace::TOldCaseInfoForm dialog(form_.prompts(), ws.store, ws.useCase, s.session.client, &form_.formWidget());
    // Language texts go on first, so the fixed title set next overrides any title from the
    // language file.
    form_.ApplyLanguage(&dialog);
    dialog.setWindowTitle(QString::fromStdString(GetMsg("舊件引用畫面")));
    dialog.setValues({s.caseRoot, caseNo, s.props.url, s.props.data, s.props.verify, s.props.rewrite,
                      s.props.oldCaseInfo, s.tables.inWarehouseDocNoList, s.props.isInWh});
    dialog.fillCaseList();
    // Any result but Accepted, such as a cancel, leaves the case untouched.
    if (runDialog(dialog) != QDialog::Accepted) return;

    workspace::OldCaseTakeOver::Result result;
    try {
        result = workspace::OldCaseTakeOver(ws, s.props.oldCaseInfo)
                     .run(caseNo, dialog.oldCaseNo(), dialog.chosenFolders(), dialog.chosenNames());
    } catch (const std::exception& e) {
        ws.reportError(GetMsg("舊案引入失敗"), e);
    }
    if (!result.failures.empty()) {
        std::string all;
        for (const std::string& f : result.failures) all += "\r\n" + f;
        ws.log(GetMsg("舊案引入時,下列影像無法複製:") + all);
        // The operator reads the first; the log holds every one.
        std::string shown = "\r\n" + result.failures.front();
        // With three failures, for example, the message shows the first and a note that 2 more
        // could not be copied.
        if (result.failures.size() > 1)
            shown += "\r\n" +
                     support::FormatMsg(GetMsg("另有%d個影像無法複製"), {static_cast<int>(result.failures.size() - 1)});
        form_.prompts().showMessage(GetMsg("舊案引入時,下列影像無法複製:") + shown);
    }

    // The case's nodes, captions and check results follow what was copied,
    // and the strip and viewers show the case as it now stands.
    ws.caseChanged(ws.sel.FCaseNode, caseNo, workspace::CaseChange::DocumentsChanged);
    tree_.syncView();
}

}  // namespace dokarscan::form
