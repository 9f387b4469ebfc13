#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "form/AddCreditPort.h"
#include "form/FormSelection.h"
#include "form/ImportFilesPort.h"
#include "workspace/import/FileImportUi.h"

class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QRadioButton;

namespace dokarscan::form {

class DocTreePort;
class FormBasics;

// The form's file import and attachment handlers: the tree menu's "add from
// file", the PDF list of the selected case with its two link labels, and the
// add-credit choice.
class FormImport : public QObject,
                   public workspace::FileImportUi,
                   public SelectionObserver,
                   public AddCreditPort,
                   public ImportFilesPort {
public:
    // The attachment list with its labels and the loan-document panel.
    struct Widgets {
        QListWidget* AttListBox;
        QLabel *AddAttFileLB, *DelAttFileLB;
        QFrame* Panel5;
        QGroupBox* AddCredit1RG;
        QRadioButton *AddCredit1RG_0, *AddCredit1RG_1;
    };

    FormImport(FormBasics& form, DocTreePort& tree, const Widgets& widgets);
    ~FormImport() override;
    // The widgets as the form handed them over.
    const Widgets& widgets() const { return w_; }

    void PM104Click() override;
    void AddAttFileLBClick();
    void DelAttFileLBClick();
    void AttListBoxClick();
    void AttListBoxDblClick();
    void ShowAttachmentList(const std::string& caseNo);
    // item 0 "是", 1 "否", -1 none.
    void AddCredit1RGClick(int item);
    // The add-credit choice disabled with no item chosen.
    void ResetAddCreditChoice() override;
    // The properties' "add credit" switches.
    void enableAddCredit();
    void hideAddCredit();
    // Item 0 or 1 chosen (the transfer's reading of the case); others change nothing.
    void showAddCreditChoice(int item) override;

    // Opens an attachment with the desktop's viewer (tests put a stub here).
    std::function<bool(const std::filesystem::path&)> opener;

    // FileImportUi
    void setBusyText(const std::string& text) override;
    void clearViewers() override;
    void addCaseNode(const std::string& caseNo) override;
    void processEvents() override;
    void showMessage(const std::string& text) override;

    // SelectionObserver: the list and the choice start empty for each pick,
    // and a case that takes attachments shows its list.
    void selectionShowing(const workspace::TreeClickView& view) override;
    void selectionShown(const workspace::TreeClickView& view, const std::string& caseNo) override;
    void selectionDropped() override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FormBasics& form_;
    DocTreePort& tree_;
    const Widgets w_;
};

}  // namespace dokarscan::form
