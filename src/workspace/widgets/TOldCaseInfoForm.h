#pragma once

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/PromptService.h"
#include "workspace/oldcase/OldCaseDocuments.h"

namespace Ui {
class OldCaseInfoForm;
}
class QLabel;
class QFrame;

namespace dokarscan::control {
class CaseStore;
class UseCaseMarks;
}  // namespace dokarscan::control
namespace dokarscan::support {
class HttpClient;
}
namespace dokarscan::imaging {
class TImageScrollBox;
}

namespace dokarscan::workspace {

class BusyPanelWatch;

// What the caller hands the old-case dialog before showing it.
struct OldCaseDialogValues {
    std::filesystem::path caseRoot;
    std::string caseNo;  // the current case
    std::string url, data, verify, rewrite;
    std::string oldCaseInfo;
    std::vector<std::string> inWarehouseDocNos;
    std::string isInWh;
};

// The old-case dialog "舊件引用畫面": lists the old cases of `oldcaseinfo`,
// loads the chosen one into the current case, offers its documents with a
// preview of their pages and returns the ticked documents.
class TOldCaseInfoForm : public QDialog {
public:
    // `client` is the control's own client, which verifies the server.
    TOldCaseInfoForm(platform::ui::PromptService& prompts, const control::CaseStore& store,
                     const control::UseCaseMarks& marks, support::HttpClient& client, QWidget* parent = nullptr);
    ~TOldCaseInfoForm() override;

    void setValues(OldCaseDialogValues values);
    // One row per old case of `oldcaseinfo`: case number, year, business line, old-case flag.
    void fillCaseList();

    // The results after OK: the chosen folders and names, in the same order,
    // of the old case loaded last.
    const std::vector<std::string>& chosenFolders() const { return folders_; }
    const std::vector<std::string>& chosenNames() const { return names_; }
    const std::string& oldCaseNo() const { return oldCaseNo_; }
    // The preview selected last (1-based), 0 for none.
    int selectedPreview() const { return selectedPreview_; }
    const std::string& lastError() const { return lastError_; }

    // Handlers named after the components.
    void LoadBtClick();
    void ImportBtClick();
    void ExitBtClick();
    void OldExitBtClick();
    void CheckListBox1Click(int row);
    void Timer1Timer();
    void Panel1DblClick();
    void PreviewClick(int n);

    void ShowBusy(bool on, const std::string& text = {});
    QLabel* busyPanel() const { return Panel22; }
    QTimer& timer() { return Timer1; }
    Ui::OldCaseInfoForm& ui() { return *ui_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildPreviews(const std::string& folder);
    void clearPreviews();

    std::unique_ptr<Ui::OldCaseInfoForm> ui_;
    platform::ui::PromptService& prompts_;
    const control::CaseStore& store_;
    const control::UseCaseMarks& marks_;
    support::HttpClient& client_;
    OldCaseDialogValues values_;
    QLabel* Panel22 = nullptr;
    BusyPanelWatch* busyText_ = nullptr;  // shows Panel22, never beside a message box
    QTimer Timer1;
    std::string oldCaseNo_;
    std::string lastError_;
    std::string lastReply_;
    std::vector<std::string> folders_, names_;
    std::vector<QFrame*> previews_;
    QFrame* selectionMark_ = nullptr;
    int selectedPreview_ = 0;
    bool ticking_ = false;
};

}  // namespace dokarscan::workspace
