#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PromptService.h"
#include "workspace/pages/DocListRows.h"
#include "workspace/tree/TreeUi.h"

namespace Ui {
class DocListForm;
}

namespace dokarscan::workspace {

// The document-choice dialog: a list of forms (identifier and description) to
// pick one from, filtered by the typed index text, sortable by column, and a
// check box to classify into a new custom document named by that text.
class TDocListForm : public QDialog {
public:
    TDocListForm(platform::ui::PromptService& prompts, QWidget* parent = nullptr);
    ~TDocListForm() override;

    // The offered rows ("id#@#description"), shown in the given order.
    void setRows(const std::vector<std::string>& rows);
    void setCheckBoxVisible(bool visible);

    // The operator's choice.
    std::string selectedFormId() const;
    bool customDocChecked() const;
    std::string indexText() const;
    DocChoice choice() const;

    // Handlers named after the components.
    void FormShow();
    void Edit1Change();
    void DocLVColumnClick(int column);
    void DocLVDblClick();
    void OkBtClick();
    void CancelBtClick();

    Ui::DocListForm& ui() { return *ui_; }
    int sortColumn() const { return sortColumn_; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showRows(const std::vector<DocListRow>& rows);
    // Selects the list's current row, else its first, when none is selected.
    void selectARow();

    std::unique_ptr<Ui::DocListForm> ui_;
    platform::ui::PromptService& prompts_;
    DocListRows FAllRows;
    int sortColumn_ = 0;
};

}  // namespace dokarscan::workspace
