#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/PromptService.h"
#include "workspace/scan/ScanOptions.h"

namespace Ui {
class PatchDlg;
}

namespace dokarscan::workspace {

// The scanner settings dialog "空白頁設定": shows the scan settings, puts the
// server's defaults into its controls on "預設值", and hands the edited values
// back on OK.
class TPatchDlg : public QDialog {
public:
    // The values the defaults button puts into the controls, given the current ones.
    using DefaultsProvider = std::function<ScanOptionValues(const ScanOptionValues& current)>;

    TPatchDlg(platform::ui::PromptService& prompts, DefaultsProvider defaults, int defaultDpi,
              QWidget* parent = nullptr);
    ~TPatchDlg() override;

    void setValues(const ScanOptionValues& v);
    ScanOptionValues values() const;

    // Handlers named after the components.
    void FormCreate();
    void DefaultBtClick();
    void BlankuseCBClick();
    void OkBtClick();
    void CancelBtClick();

    Ui::PatchDlg& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::PatchDlg> ui_;
    platform::ui::PromptService& prompts_;
    DefaultsProvider defaults_;
    int defaultDpi_;
};

}  // namespace dokarscan::workspace
