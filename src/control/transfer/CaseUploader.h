#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "control/transfer/TransferInfo.h"
#include "control/transfer/UploadFields.h"
#include "platform/ui/PromptService.h"
#include "support/LogText.h"

namespace dokarscan::support {
class ReplyMemo;
}

namespace dokarscan::control {

class CaseStore;
class CustomDocs;
class DocOperations;
class FormLookup;
class UseCaseMarks;
struct ControlProperties;
struct ServerParameters;
struct ServerSession;
struct ServerTables;

// What the transfer asks of the control's window and its document tree.
class UploadUi {
public:
    struct CaseNode {
        std::string caption;  // case number, "-", page count
    };

    virtual ~UploadUi() = default;
    // Clears the page viewers and thumbnails, hides the check-help button,
    // forgets the current case folder and resets the loan-document choice.
    virtual void prepareForTransfer() = 0;
    virtual bool hasNoUnassignedCase() const = 0;
    virtual bool hasNoUnclassifiedDoc() const = 0;
    // The case nodes under the tree's root, in tree order.
    virtual std::vector<CaseNode> caseNodes() const = 0;
    // Shows the busy panel with the text, or hides it.
    virtual void showBusy(bool on, const std::string& text) = 0;
    virtual void refreshCaseList() = 0;
    // Fires OnClosePage when an event sink is connected.
    virtual void fireClosePage() = 0;
    // Shows the loan-document answer of the case being sent (0 "Y", 1 "N", -1 none).
    virtual void showAddCreditChoice(int item) {}
    // One log line (the form adds its prefix).
    virtual void log(const support::LogText& text) = 0;
};

// The anchor measurement and the case check that run before a case is packed.
class CaseChecks {
public:
    virtual ~CaseChecks() = default;
    // False when the case cannot be sent (the reason is recorded in its check
    // results); the run goes on with the next case.
    virtual bool CheckUploadAnchors(const std::string& caseNo) = 0;
    virtual bool CheckCaseBeforeUpload(const std::string& caseNo) = 0;
    // The open failure texts of every case, in order.
    virtual std::vector<std::string> CollectAllCheckReasons() = 0;
    // Records why the upload refused a damaged case where the tree shows a
    // case's check result, when the case still has a folder to hold it.
    virtual void recordRefusal(const std::string& caseNo, const std::string& reason) = 0;
};

// The form's state that the transfer reads, taken when the transfer starts.
// All references outlive the uploader.
struct UploadEnvironment {
    ServerSession& session;
    const ControlProperties& props;
    const ServerParameters& params;
    const ServerTables& tables;
    CaseStore& store;
    const FormLookup& lookup;
    const CustomDocs& customDocs;
    const UseCaseMarks& useCase;
    const DocOperations& docs;
    const std::vector<std::string>& lastInitFormIds;  // form codes of the case as downloaded
    support::ReplyMemo& ftpLog;                       // log of the FTP(S) steps
    bool infoLoaded = false;                          // the start-up has finished
};

// The transfer of the local cases to the server.
class CaseUploader {
public:
    CaseUploader(UploadEnvironment env, UploadUi& ui, platform::ui::PromptService& prompts, CaseChecks& checks);

    struct RunResult {
        int sent = 0;
        int cannotUpload = 0;  // the server says the case is not new
        int checkFailed = 0;
        // Cases kept because they have neither a page nor an attached file, and
        // cases the server called not new that an earlier, unconfirmed send had
        // already delivered.
        std::vector<std::string> withoutPages;
        std::vector<std::string> sentBefore;
        bool finished = false;  // the summary was shown
    };

    // The transfer button: every case of the tree, one after the other, then the
    // summary. A failed case ends the run at that case after its message; cases
    // sent before stay sent. An exception of a step ends the run with its
    // message.
    RunResult TransBtnClick();

    // True while the server's time of day is before the receiving cut-off (or
    // there is none).
    bool IsBeforeCaseInTime() const;
    // 0 new, 1 not new, -1 failure with the reason in the session's last error.
    int CheckCaseIsNew(const std::string& caseNo);
    // Packs and sends one case as the server says and deletes it locally once
    // the server has it. Shows its own failure messages; false leaves the case.
    bool UploadCase(const std::filesystem::path& uploadDir, const std::string& caseNo);
    bool NotifyCaseUploaded(const UploadFields& upload);
    // Reports each old case the case used; false (after a message) at the first
    // failure. `caseFolder` is the case's folder.
    bool SendUseCaseInfo(const std::filesystem::path& caseFolder);

    const TransferInfo& transferInfo() const { return transfer_; }
    // The upload form of the last case packed.
    const UploadFields& lastFields() const { return upload_; }

private:
    bool runCases(RunResult& result);
    UploadFields buildFields(const std::filesystem::path& uploadDir, const std::string& caseNo);
    bool uploadOverHttp(const std::filesystem::path& archive, const std::string& caseNo);
    bool uploadOverFtp(const std::filesystem::path& archive, const std::string& caseNo);
    bool withinSizeLimit(const std::filesystem::path& archive, const std::string& caseNo);
    void copyFirstArchive(const std::filesystem::path& uploadDir, const std::string& caseNo) const;
    void removeSentCase(const std::string& caseNo);
    // Marks the case as being sent (kSendingFile); a mark already there means
    // an earlier send may have reached the server, which the log is told.
    void noteSending(const std::string& caseNo);
    bool wasSentBefore(const std::string& caseNo) const;
    // True when the built upload folder lists neither a page nor an attached
    // file: such a case is never sent.
    bool hasNothingToSend(const std::filesystem::path& uploadDir) const;
    void stopRun();

    UploadEnvironment env_;
    UploadUi& ui_;
    platform::ui::PromptService& prompts_;
    CaseChecks& checks_;
    TransferInfo transfer_;
    UploadFields upload_;
    std::string lastSentCase_;
};

}  // namespace dokarscan::control
