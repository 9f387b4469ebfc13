#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "form/FormSelection.h"
#include "workspace/import/FileImportUi.h"

namespace dokarscan::form {

class ImportPort;

// The form's file import and attachment handlers: the tree menu's "add from
// file", the PDF list of the selected case with its two link labels, and the
// add-credit choice.
class FormImport : public QObject, public workspace::FileImportUi, public SelectionObserver {
public:
    explicit FormImport(ImportPort& form);
    ~FormImport() override;

    void PM104Click();
    void AddAttFileLBClick();
    void DelAttFileLBClick();
    void AttListBoxClick();
    void AttListBoxDblClick();
    void ShowAttachmentList(const std::string& caseNo);
    // item 0 "是", 1 "否", -1 none.
    void AddCredit1RGClick(int item);

    // Opens an attachment with the desktop's viewer (tests put a stub here).
    std::function<bool(const std::filesystem::path&)> opener;

    // FileImportUi
    void setBusyText(const std::string& text) override;
    void clearViewers() override;
    void addCaseNode(const std::string& caseNo) override;
    void processEvents() override;
    void showMessage(const std::string& text) override;

    // SelectionObserver: a case that takes attachments shows its list.
    void selectionShown(const workspace::TreeClickView& view, const std::string& caseNo) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    ImportPort& form_;
};

}  // namespace dokarscan::form
