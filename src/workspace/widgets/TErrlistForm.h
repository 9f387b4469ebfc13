#pragma once

#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/PageMeasurement.h"
#include "platform/ui/PromptService.h"
#include "workspace/check/CheckErrorList.h"

class QShortcut;

namespace Ui {
class ErrlistForm;
}

namespace dokarscan::imaging {
class TImageScrollBox;
}

namespace dokarscan::workspace {

// The check-result dialog "檢核失敗原因畫面": the open failures of one case,
// the failure's page and the related page with their regions framed, ignoring
// failures the rule allows, and sending the case once none is left. Closes
// with Accepted ("立即傳送") or Rejected ("離開", the window's close).
class TErrlistForm : public QDialog {
public:
    // One line of the check log, given without its time prefix.
    using Log = std::function<void(const std::string& line)>;

    TErrlistForm(platform::ui::PromptService& prompts, QWidget* parent = nullptr);
    ~TErrlistForm() override;

    void setLog(Log log) { log_ = std::move(log); }
    // FCheckDir: the case's upload folder, where its results lie.
    void setCheckDir(const std::filesystem::path& dir);
    const std::filesystem::path& FCheckDir() const { return list_.checkDir(); }

    // Lists the open failures; "立即傳送" stays disabled while a row is listed.
    void FillErrorListForm();
    // Selects the first row and starts Timer1, which shows it once laid out.
    void SelectFirstRow();

    // Handlers named after the components.
    void Timer1Timer();
    void ErrListLVClick();
    void DeleteBtClick();
    void EnforceBtClick();
    void ImmediateBtClick();
    void ExitBtClick();
    void SiteNextBtClick();
    void SitePreBtClick();
    void RelaNextBtClick();
    void RelaPreBtClick();
    void Panel4Resize();
    void Splitter1Moved();

    Ui::ErrlistForm& ui() { return *ui_; }
    QTimer& Timer1() { return timer1_; }
    const std::string& FCurSection() const { return curSection_; }
    int FSiteIndex() const { return siteIndex_; }
    int FRelaSiteIndex() const { return relaSiteIndex_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ResetView();
    void ShowSelected();
    void ShowRecord(const std::string& section);
    void showPage(imaging::TImageScrollBox& viewer, const std::string& file, const std::string& kind,
                  imaging::MarkPoint& origin);
    void frameSite(imaging::TImageScrollBox& viewer, const std::vector<std::string>& sites, int k,
                   imaging::MarkPoint origin);
    void stepSite(bool related, int delta);
    void updateSideButtons();
    void removeSelectedRow(int row);
    void allIgnored();
    std::string rowSection(int row) const;

    std::unique_ptr<Ui::ErrlistForm> ui_;
    platform::ui::PromptService& prompts_;
    CheckErrorList list_;
    Log log_;
    QTimer timer1_;
    QShortcut* deleteShortcut_ = nullptr;
    std::string curSection_;
    std::vector<std::string> siteList_, relaSiteList_;  // FSiteList, FRelaSiteList
    int siteIndex_ = 1, relaSiteIndex_ = 1;
    imaging::MarkPoint siteOrigin_, relaOrigin_;
};

}  // namespace dokarscan::workspace
