#pragma once

#include <memory>
#include <string>
#include <vector>

#include "control/startup/StartupSequence.h"
#include "form/CaseHelpPort.h"
#include "form/FormSelection.h"
#include "workspace/check/CheckRules.h"

class QPushButton;

namespace dokarscan::control {
class CaseChecks;
}

namespace dokarscan::form {

class DocTreePort;
class CheckPort;

// The form's case check: the rules read at start-up, the digests of fitted
// server pages, the anchor fitting and check the transfer runs, and the
// check-help button of a case that failed its check.
class FormCheck : public SelectionObserver, public CaseHelpPort {
public:
    FormCheck(CheckPort& form, DocTreePort& tree, QPushButton* caseHelpBtn);
    ~FormCheck();

    workspace::CheckRules& rules() { return rules_; }
    const std::vector<std::string>& reSizeExistImgList() const { return reSizeExistImgList_; }
    // The steps the transfer calls (made on first use, over the form's case parts).
    control::CaseChecks& transferChecks();
    // The check-help button: the result dialog of the current case, and the
    // case sent when the operator asks for it (FormCheckHelp.cpp).
    void CaseHelpBtnClick();
    void setCaseHelpVisible(bool visible) override;

    // SelectionObserver
    void selectionShowing(const workspace::TreeClickView& view) override;
    void selectionDropped() override { setCaseHelpVisible(false); }

private:
    struct Parts;
    CheckPort& form_;
    DocTreePort& tree_;
    QPushButton* const CaseHelpBtn;
    workspace::CheckRules rules_;
    std::vector<std::string> reSizeExistImgList_;
    std::unique_ptr<Parts> parts_;
};

// The start-up steps with the check's own: the rules are loaded once the
// check-rule table has been read, and the check log is trimmed.
std::unique_ptr<control::StartupServices> WithCaseCheckSteps(std::unique_ptr<control::StartupServices> inner,
                                                             FormCheck& check);

}  // namespace dokarscan::form
