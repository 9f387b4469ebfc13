/*
 * Imports image files into the document tree and manages the PDF attachments of the selected case
 * and the two-item add-credit choice. The constructor wires the list and radio buttons by signals,
 * and the two link labels through an event filter. PM104Click maps the selected node's level to an
 * import target and runs a FileImport, with this object as the FileImportUi that reports progress.
 * It then tells the workspace the case changed and syncs the tree. The SelectionObserver calls
 * reset the list and choice before each pick and fill the list once the pick is shown. Each
 * attachment action builds a fresh Attachments object to list, add, open or remove files.
 */
#include "form/FormImport.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QUrl>

#include "control/properties/ControlState.h"
#include "form/DocTreePort.h"
#include "form/FormBasics.h"
#include "platform/ui/PromptService.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "workspace/import/Attachments.h"
#include "workspace/import/FileImport.h"
#include "workspace/scan/ScanSettingsOf.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form {

using control::ControlState;

namespace fs = std::filesystem;
using support::FormatMsg;
using support::GetMsg;

FormImport::FormImport(FormBasics& form, DocTreePort& tree, const Widgets& widgets)
    : form_(form), tree_(tree), w_(widgets) {
    // QLabel has no clicked signal, so left releases on the two link labels are caught in
    // eventFilter.
    w_.AddAttFileLB->installEventFilter(this);
    w_.DelAttFileLB->installEventFilter(this);
    // Extended selection lets several attachments be marked for one delete.
    w_.AttListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(w_.AttListBox, &QListWidget::itemSelectionChanged, this, [this] { AttListBoxClick(); });
    connect(w_.AttListBox, &QListWidget::itemDoubleClicked, this, [this] { AttListBoxDblClick(); });
    connect(w_.AddCredit1RG_0, &QRadioButton::clicked, this, [this] { AddCredit1RGClick(0); });
    connect(w_.AddCredit1RG_1, &QRadioButton::clicked, this, [this] { AddCredit1RGClick(1); });
    // Only checked ".pdf" files are opened, and never through a shell.
    opener = [](const fs::path& file) {
        // opener is a public member and can be replaced; this default hands the file's local URL
        // to the desktop's default handler.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    };
}

FormImport::~FormImport() = default;

bool FormImport::eventFilter(QObject* watched, QEvent* e) {
    const Widgets& u = w_;
    // Only a left-button release counts as a click, and only on an enabled label; anything else
    // goes on to the base filter.
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        if (watched == u.AddAttFileLB && u.AddAttFileLB->isEnabled()) {
            AddAttFileLBClick();
            // Returning true consumes the release, so the label does not also process it.
            return true;
        }
        if (watched == u.DelAttFileLB && u.DelAttFileLB->isEnabled()) {
            DelAttFileLBClick();
            return true;
        }
    }
    return QObject::eventFilter(watched, e);
}

// --- file import ---

void FormImport::PM104Click() {
    auto& ws = tree_.ws();
    const workspace::DocTreeNode* node = ws.tree.selected();
    if (!node) return;
    workspace::ImportTarget target;
    // Only root, case and form nodes take imported files; any other level returns before a file
    // dialog opens.
    switch (node->level) {
        case workspace::NodeLevel::Root:
            target = workspace::ImportTarget::Root;
            break;
        case workspace::NodeLevel::Case:
            target = workspace::ImportTarget::Case;
            break;
        case workspace::NodeLevel::Form:
            target = workspace::ImportTarget::Form;
            break;
        default:
            return;
    }
    // Unlike the attachment dialog this passes false, and only files.front() is imported below.
    const std::vector<std::string> files = form_.prompts().openFiles("Image files|*.TIF;*.JPG;*.PNG", false);
    if (files.empty()) return;
    ControlState& s = form_.state();
    s.busyText = GetMsg("檔案加入中,請稍候");
    ws.log("檔案加入中開始");
    form_.ShowBusy(true, true);

    workspace::FileImportSettings settings;
    settings.filing = workspace::filingSettingsOf(s);
    settings.fileSizeLimitKb = s.props.fileSizeLimit;
    settings.fileCompression = s.params.fileCompression;
    // FileImport reports back through this object's FileImportUi overrides: busy text, clearing
    // viewers, adding case nodes, pumping events and messages.
    workspace::FileImport import(ws, *this, settings);
    // A root import starts without a case number; case and form imports go into the selected case.
    const std::string caseNo = target == workspace::ImportTarget::Root ? std::string() : ws.sel.FCurCaseNo;
    const workspace::FileImportResult result =
        import.importFile(files.front(), target, caseNo, ws.sel.FCurDocDir, ws.sel.FCurFormID);
    // The import may end with a different limit than it started with; that value is written back
    // into the properties so the next import starts from it.
    if (import.fileSizeLimitKb() != s.props.fileSizeLimit) s.props.fileSizeLimit = import.fileSizeLimitKb();
    // A refused size leaves nothing to rebuild, so only the busy panel is hidden.
    if (result.sizeRefused) {
        form_.ShowBusy(false, true);
        return;
    }
    if (!result.error.empty()) {
        ws.log("檔案加入失敗: " + result.error);
        // The error is logged and shown but does not return, so the end steps below still run.
        showMessage(workspace::FileImport::stopMessage(result));
    }
    // The end steps run whatever happened: pages filed before a failure stay filed.
    try {
        // Pages imported into a form land in the selected case; any other import builds every case again.
        const workspace::NodeId caseNode = target == workspace::ImportTarget::Form ? ws.sel.FCaseNode : 0;
        // result.caseNo names the changed case, since a root import starts with no case number.
        ws.caseChanged(caseNode, result.caseNo, workspace::CaseChange::PagesImported);
        tree_.syncView();
    } catch (const std::exception& e) {
        ws.reportError(GetMsg("匯入檔案時發生錯誤"), e);
    }
    // Pending events are processed before the busy panel is hidden.
    form_.pumpEvents();
    form_.ShowBusy(false, true);
}

// Called by FileImport during a run: the text is stored in the state and pushed to the visible
// panel, and events are pumped so it appears while the import holds the thread.
void FormImport::setBusyText(const std::string& text) {
    form_.state().busyText = text;
    form_.setBusyPanelText(text);
    form_.pumpEvents();
}

void FormImport::clearViewers() { form_.selection().clearPages(); }

void FormImport::selectionShowing(const workspace::TreeClickView& view) {
    // The choice is reset and disabled first; the view then re-enables it and checks an item only
    // if it asks to.
    ResetAddCreditChoice();
    w_.AttListBox->clear();
    w_.AddAttFileLB->setEnabled(false);
    w_.DelAttFileLB->setEnabled(false);
    w_.Panel5->setVisible(true);
    if (view.enableAddCredit) w_.AddCredit1RG->setEnabled(true);
    // addCreditItem is optional: empty or negative leaves both buttons unchecked, 0 checks the
    // first, and any other non-negative value checks the second.
    if (view.addCreditItem && *view.addCreditItem >= 0)
        (*view.addCreditItem == 0 ? w_.AddCredit1RG_0 : w_.AddCredit1RG_1)->setChecked(true);
}

void FormImport::selectionShown(const workspace::TreeClickView& view, const std::string& caseNo) {
    // The add label follows enableAddAttFile, while the delete label stays disabled until
    // AttListBoxClick sees a selected row.
    w_.AddAttFileLB->setEnabled(view.enableAddAttFile);
    if (view.enableAddAttFile) ShowAttachmentList(caseNo);
}

void FormImport::selectionDropped() {
    w_.AttListBox->clear();
    w_.AddAttFileLB->setEnabled(false);
    w_.DelAttFileLB->setEnabled(false);
    ResetAddCreditChoice();
}

void FormImport::addCaseNode(const std::string& caseNo) { tree_.addCaseNode(caseNo); }

void FormImport::processEvents() { form_.pumpEvents(); }

void FormImport::showMessage(const std::string& text) { form_.prompts().showMessage(text); }

// --- attachments ---

void FormImport::ShowAttachmentList(const std::string& caseNo) {
    auto* list = w_.AttListBox;
    list->clear();
    // An empty case number leaves the list cleared.
    if (caseNo.empty()) return;
    workspace::Attachments att(tree_.ws().store, form_.prompts());
    try {
        for (const auto& item : att.list(caseNo)) {
            // Each row shows displayName but keeps the item's raw line in UserRole; open and
            // remove work on that line, not the shown name.
            auto* row = new QListWidgetItem(QString::fromStdString(item.displayName), list);
            row->setData(Qt::UserRole, QString::fromStdString(item.line));
        }
    } catch (const std::exception& e) {
        tree_.ws().reportError(GetMsg("讀取附件清單時發生錯誤"), e);
    }
}

void FormImport::AddAttFileLBClick() {
    auto& ws = tree_.ws();
    const std::string caseNo = ws.sel.FCurCaseNo;
    if (caseNo.empty()) return;
    // True allows several PDFs to be picked at once.
    const std::vector<std::string> chosen = form_.prompts().openFiles("PDF files|*.pdf", true);
    if (chosen.empty()) return;
    form_.state().busyText = GetMsg("檔案加入中,請稍候");
    form_.ShowBusy(true, true);
    std::vector<fs::path> files(chosen.begin(), chosen.end());
    workspace::Attachments(ws.store, form_.prompts()).add(caseNo, files);
    // The list is read again from the store, so it shows what add actually stored.
    ShowAttachmentList(caseNo);
    form_.ShowBusy(false, true);
}

void FormImport::AttListBoxClick() {
    const Widgets& u = w_;
    u.DelAttFileLB->setEnabled(false);
    // The delete label ends up enabled exactly when at least one row is selected.
    if (!u.AttListBox->selectedItems().isEmpty()) u.DelAttFileLB->setEnabled(true);
}

void FormImport::AttListBoxDblClick() {
    auto* item = w_.AttListBox->currentItem();
    if (!item) return;
    auto& ws = tree_.ws();
    // The case number and the stored line identify the file; opener performs the actual open.
    workspace::Attachments(ws.store, form_.prompts())
        .open(ws.sel.FCurCaseNo, item->data(Qt::UserRole).toString().toStdString(), opener);
}

void FormImport::DelAttFileLBClick() {
    const Widgets& u = w_;
    std::vector<std::string> lines;
    // Selected rows are collected in list order, and their stored lines, not display names, go to
    // remove.
    for (int i = 0; i < u.AttListBox->count(); ++i)
        if (u.AttListBox->item(i)->isSelected())
            lines.push_back(u.AttListBox->item(i)->data(Qt::UserRole).toString().toStdString());
    if (lines.empty()) {
        showMessage(GetMsg("請選擇要刪除的電子檔"));
        return;
    }
    // The selected count fills the %d, e.g. three selected rows give 3; any answer but Yes
    // cancels.
    if (form_.prompts().confirm(FormatMsg(GetMsg("是否刪除這%d筆??"), {static_cast<int>(lines.size())})) !=
        platform::ui::PromptService::Answer::Yes)
        return;
    auto& ws = tree_.ws();
    // remove reports whether every line went; the list is refreshed either way, and the completion
    // message appears only when all were removed.
    const bool all = workspace::Attachments(ws.store, form_.prompts()).remove(ws.sel.FCurCaseNo, lines);
    ShowAttachmentList(ws.sel.FCurCaseNo);
    if (all) showMessage(GetMsg("刪除完成"));
}

void FormImport::AddCredit1RGClick(int item) {
    auto& ws = tree_.ws();
    // Without a selected case folder the click is ignored.
    if (ws.sel.FCurCaseDir.empty()) return;
    static const std::string kAnswers[] = {"Y", "N"};
    // 0 maps to "Y", 1 to "N", and anything else, such as -1, to an empty answer.
    std::string answer = item == 0 || item == 1 ? kAnswers[item] : std::string();
    // swap puts the answer into the store's loan-document answer in place; the old value ends in
    // the local and is dropped.
    ws.store.loanDocAnswer().swap(answer);
    // The case index is saved at once into the selected case's folder; a failed save is reported
    // with the case number.
    if (!ws.store.saveCaseIndex(ws.store.caseFolder(ws.sel.FCurCaseNo)))
        showMessage(FormatMsg(GetMsg("無法儲存案件設定:%s"), {ws.sel.FCurCaseNo}));
}

void FormImport::ResetAddCreditChoice() {
    w_.AddCredit1RG->setEnabled(false);
    for (auto* r : {w_.AddCredit1RG_0, w_.AddCredit1RG_1}) {
        // A checked auto-exclusive radio button cannot be unchecked, so exclusivity is switched
        // off for the uncheck and back on afterwards.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
}

void FormImport::enableAddCredit() { w_.AddCredit1RG->setEnabled(true); }

void FormImport::hideAddCredit() {
    w_.AddCredit1RG->setVisible(false);
    w_.Panel5->setVisible(false);
}

void FormImport::showAddCreditChoice(int item) {
    // Values other than 0 or 1 leave both buttons as they are.
    if (item == 0) w_.AddCredit1RG_0->setChecked(true);
    if (item == 1) w_.AddCredit1RG_1->setChecked(true);
}

}  // namespace dokarscan::form
