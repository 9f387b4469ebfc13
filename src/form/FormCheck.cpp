/*
 * Builds the form's case-check machinery over the tree's workspace. FormCheck owns the check rules
 * and the list of resized existing images. Both are handed to the anchor fitting and the case
 * check when Parts is built on the first transferChecks call. Parts also wires the check's
 * progress reports to the form's busy panel. A start-up decorator loads the rules as soon as the
 * check-rule table has been read, and replaces the check-log trimming with the workspace's own.
 */
#include "form/FormCheck.h"

#include <QPushButton>

#include "form/CheckPort.h"
#include "form/DocTreePort.h"
#include "form/ForwardingStartupServices.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/FormSettingCheck.h"
#include "workspace/check/TransferCaseChecks.h"
#include "workspace/check/TrimCheckLog.h"
#include "workspace/check/UploadAnchors.h"
#include "workspace/tree/TreeWorkspace.h"

namespace dokarscan::form {

using control::ControlState;
using control::StartupServices;

namespace {

// The table mode whose load fills `tables.checkRuleInf`, from which the rules read their messages.
constexpr int kCheckRuleTableMode = 4;

// Forwards every step to the inner services but the two of the check.
class CaseCheckStartupServices : public ForwardingStartupServices {
public:
    CaseCheckStartupServices(std::unique_ptr<StartupServices> inner, FormCheck& check)
        : ForwardingStartupServices(std::move(inner)), check_(check) {}
    // The rules are loaded only after the inner load succeeds. A failed load returns false and
    // leaves the rules as they were.
    bool loadTable(ControlState& s, int mode) override {
        if (!inner().loadTable(s, mode)) return false;
        if (mode == kCheckRuleTableMode) check_.rules().LoadCheckRuleMessages(s.tables.checkRuleInf);
        return true;
    }
    // Not forwarded: the inner service's trimming is replaced, not extended.
    void trimCheckLog(const std::filesystem::path& f) override { workspace::TrimCheckLog(f); }

private:
    FormCheck& check_;
};

}  // namespace

// Members are built in their declaration order, and each later member holds references to earlier
// ones: anchors, then check, then formSettings over anchors, then transfer over anchors and check.
// Reordering them would hand over members not yet built. CheckFormSettings captures this Parts,
// which stays in place because it lives behind a unique_ptr.
struct FormCheck::Parts {
    Parts(FormCheck& owner, workspace::TreeWorkspace& w)
        : anchors(w.state, w, owner.reSizeExistImgList_),
          check(w.state, w, owner.rules_, owner.reSizeExistImgList_, [&w](const support::LogText& t) { w.log(t); }),
          formSettings(w.state, w, anchors),
          transfer(w.store, anchors, check, [&w](const std::string& t) { w.log(t); }) {
        check.CheckFormSettings = [this](workspace::CaseCheck& c, const std::string& caseNo) {
            return formSettings.Run(c, caseNo);
        };
        check.OnProgress = [&owner](const std::string& caseNo, const std::string& page) {
            owner.form_.showCheckProgress(caseNo, page);
        };
        anchors.OnProgress = [&owner](const std::string& caseNo, const std::string& page) {
            owner.form_.showFittingProgress(caseNo, page);
        };
    }
    workspace::UploadAnchors anchors;
    workspace::CaseCheck check;
    workspace::FormSettingCheck formSettings;
    workspace::TransferCaseChecks transfer;
};

FormCheck::FormCheck(CheckPort& form, DocTreePort& tree, QPushButton* caseHelpBtn)
    : form_(form), tree_(tree), CaseHelpBtn(caseHelpBtn) {
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(CaseHelpBtn, &QPushButton::clicked, CaseHelpBtn, [this] { CaseHelpBtnClick(); });
}
FormCheck::~FormCheck() = default;

void FormCheck::setCaseHelpVisible(bool visible) { CaseHelpBtn->setVisible(visible); }

void FormCheck::selectionShowing(const workspace::TreeClickView& view) { setCaseHelpVisible(view.showCaseHelp); }

// Parts is built on the first call over `tree_.ws()`, so the tree's workspace must be ready by
// then.
control::CaseChecks& FormCheck::transferChecks() {
    if (!parts_) parts_ = std::make_unique<Parts>(*this, tree_.ws());
    return parts_->transfer;
}

std::unique_ptr<StartupServices> WithCaseCheckSteps(std::unique_ptr<StartupServices> inner, FormCheck& check) {
    return std::make_unique<CaseCheckStartupServices>(std::move(inner), check);
}

}  // namespace dokarscan::form
