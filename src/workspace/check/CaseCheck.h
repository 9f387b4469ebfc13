#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/FormatMsg.h"
#include "support/LogText.h"
#include "workspace/check/CheckResultFiles.h"

namespace dokarscan::control {
struct CaseParts;
struct ControlState;
}  // namespace dokarscan::control

namespace dokarscan::workspace {

class CheckRules;

// The case check before an "FSCAN" case is sent: the document rules 1, 2, 3,
// 9 and 10 on the case's upload folder, then the form-setting rules. Every
// failure is recorded in the case's check results; the check passes when no
// failure of a blocking rule was recorded.
class CaseCheck {
public:
    using Log = std::function<void(const support::LogText& text)>;
    // The per-page form-setting rules: false when it recorded a
    // blocking failure.
    using FormSettingRules = std::function<bool(CaseCheck& check, const std::string& caseNo)>;
    // Told often while a case is checked: the case and the page in hand
    // (empty between pages).
    using Progress = std::function<void(const std::string& caseNo, const std::string& page)>;

    // `log` writes one line of the check log (the caller adds the prefix).
    CaseCheck(const control::ControlState& state, const control::CaseParts& parts, const CheckRules& rules,
              const std::vector<std::string>& reSizeExistImgList, Log log);

    // The whole check of one case. Throws CaseCheckError when a server value
    // it needs is not a whole number or the upload folder lacks a list.
    bool CheckCaseBeforeUpload(const std::string& caseNo);

    // FORM_PAGES of the document version; 0 without row or value.
    int GetDocFormPages(const std::string& docNo, const std::string& version) const;
    // How many of the parts "01" to formPages of the document version the
    // case's upload pages hold (only the first copy of a divided document).
    int CheckCaseDocNoPage(const std::string& caseNo, const std::string& docNo, const std::string& version,
                           int formPages) const;
    bool CaseHasDoc(const std::string& caseNo, const std::string& docNo) const;
    // T1.MAX_PAGE of the form; 9999 when empty, 0 (no maximum) without row.
    int GetFormMaxPage(const std::string& formCode) const;
    int CountUploadFormPages(const std::string& caseNo, const std::string& formCode) const;
    void BuildDocVersionList(const std::filesystem::path& uploadDir);
    void BuildOmrFileList(const std::string& caseNo);

    const std::vector<std::string>& DocNo_VerinCase() const { return docVersions_; }
    const std::vector<std::string>& OMRFileList() const { return omrFiles_; }

    // Records a failure of rule n with the rule's flags; a blocking one fails
    // the check. The records are written when the check ends.
    void recordFailure(int rule, CheckRecord record);
    const control::ControlState& state() const { return state_; }
    const CheckRules& rules() const { return rules_; }
    std::filesystem::path uploadDirOf(const std::string& caseNo) const;
    void log(const support::LogText& text) const;

    // The form-setting rules (FormSettingCheck::Run, wired by the owner);
    // without them the check ends after rule 10.
    FormSettingRules CheckFormSettings;
    // Who shows the check's progress; nobody when empty.
    Progress OnProgress;
    // Tells OnProgress that `page` of the case being checked is in hand.
    void progress(const std::string& page) const;

private:
    void runRules(const std::string& caseNo);
    void writeResults();
    std::vector<std::string> uploadList(const std::string& caseNo, const char* name) const;
    bool onServer(const std::filesystem::path& uploadDir, const std::string& page) const;
    bool resizedOnServer(const std::filesystem::path& uploadDir, const std::string& page) const;
    bool leftOutAsServerPage(const std::filesystem::path& uploadDir, const std::string& page) const;
    bool docStoredOnServer(const std::string& caseNo, const std::string& docNo) const;
    void checkDocPages(const std::string& caseNo);
    void checkRelatedDocs(const std::string& caseNo, const std::string& mainForm);
    void checkValidForms(const std::string& caseNo);
    void checkMaxPages(const std::string& caseNo);
    bool runs(int rule) const;
    // Records a failure of a document rule, its reason the rule's message filled
    // in and put after `before`.
    void recordMessage(int rule, std::initializer_list<support::FormatArg> args, const std::string& before = {});

    const control::ControlState& state_;
    const control::CaseParts& parts_;
    const CheckRules& rules_;
    const std::vector<std::string>& reSizeExistImgList_;
    Log log_;
    std::vector<std::string> docVersions_;
    std::vector<std::string> omrFiles_;
    std::filesystem::path caseFolder_;  // of the case being checked
    std::string caseNo_;
    bool passed_ = true;
    std::vector<CheckRecord> blocking_;  // this check's records, written at its end
    std::vector<std::string> memo_;      // reasons of its failures that do not block
};

}  // namespace dokarscan::workspace
