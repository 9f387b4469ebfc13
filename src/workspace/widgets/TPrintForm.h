#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "workspace/pages/PrintList.h"

namespace Ui {
class PrintForm;
}

namespace dokarscan::workspace {

// The print dialog: the pages of the case with a tick each (ticked = to be
// printed) beside their numbers; select all, clear, print (OK) and exit.
class TPrintForm : public QDialog {
public:
    explicit TPrintForm(QWidget* parent = nullptr);
    ~TPrintForm() override;

    void setRows(const std::vector<PrintRow>& rows);
    // The ticked page names in list order.
    std::vector<std::string> tickedPages() const;

    void SelecAllBtClick();
    void EraseBtClick();
    void CheckListBox1Click();
    void ListBox1Click();

    Ui::PrintForm& ui() { return *ui_; }

private:
    void tickAll(bool on);

    std::unique_ptr<Ui::PrintForm> ui_;
};

}  // namespace dokarscan::workspace
