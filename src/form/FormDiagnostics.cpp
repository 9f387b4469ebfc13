/*
 * Diagnostic handlers of the main form. A double click on the status bar toggles the hidden
 * diagnostic widgets and fills the memo with the last reply. Two buttons pop up dumps of the
 * properties, the check rules and the server's per-mode tables and lists, one message box per
 * dump.
 */
#include <QPlainTextEdit>

#include "form/FormCheck.h"
#include "form/TLN_DOKARScanX.h"
#include "support/StringHelpers.h"
#include "ui_LN_DOKARScanX.h"

namespace dokarscan::form {

using control::ServerTables;

namespace {

// The dumps separate their entries with line feed + carriage return.
std::string joinEntries(const std::vector<std::string>& entries) { return support::JoinItems(entries, "\n\r"); }

// Plain line feeds, unlike joinEntries, used by the table and list dumps that Button4Click shows.
std::string joinLines(const std::vector<std::string>& lines) { return support::JoinItems(lines, "\n"); }

}  // namespace

void TLN_DOKARScanX::StatusBar1DblClick() {
    // Each widget flips on its own, so the four stay in step only while they start with the same
    // visibility.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->Button3, ui_->Button4, ui_->Memo1, ui_->Display1})
        w->setVisible(!w->isVisible());
    ui_->Memo1->setPlainText(QString::fromStdString(s_.replyMemo));
    placeBusyPanels();
}

void TLN_DOKARScanX::Button3Click() {
    prompts_->showMessage(joinEntries(s_.props.dumpTextEntries()));
    prompts_->showMessage(joinEntries(s_.props.dumpNumberEntries(s_.params.maxUploadSize)));
    // The tree is built from the case list, which exists only after the start-up created the lists.
    if (s_.listsCreated) rebuildTree();
}

void TLN_DOKARScanX::Button4Click() {
    prompts_->showMessage(check().rules().dumpText("\n\r"));
    // Every mode from kFirstMode to kLastMode inclusive gets its own message, headed by nameFor
    // and followed by that mode's lines joined with line feeds.
    for (int mode = ServerTables::kFirstMode; mode <= ServerTables::kLastMode; ++mode)
        prompts_->showMessage(ServerTables::nameFor(mode) + "=" + joinLines(s_.tables.byMode(mode).lines()));
    prompts_->showMessage("SampleFormIDList=" + joinLines(s_.sampleFormIdList));
    prompts_->showMessage("ExistImgList=" + joinLines(s_.existImgList));
    prompts_->showMessage("LastInitFormidList=" + joinLines(s_.lastInitFormIdList));
    prompts_->showMessage("IN_WH_DocNoList=" + joinLines(s_.tables.inWarehouseDocNoList));
}

}  // namespace dokarscan::form
