#pragma once

#include <functional>
#include <string>

#include "control/transfer/CaseUploader.h"

namespace dokarscan::control {
class CaseStore;
}

namespace dokarscan::workspace {

class CaseCheck;
class UploadAnchors;

// The anchor fitting and the case check as the transfer runs them. A case
// the check cannot judge, or whose page cannot be read, gets a blocking
// record with the reason and is not sent; the run goes on with the next case.
class TransferCaseChecks : public control::CaseChecks {
public:
    using Log = std::function<void(const std::string& text)>;
    TransferCaseChecks(const control::CaseStore& store, UploadAnchors& anchors, CaseCheck& check, Log log);

    bool CheckUploadAnchors(const std::string& caseNo) override;
    bool CheckCaseBeforeUpload(const std::string& caseNo) override;
    std::vector<std::string> CollectAllCheckReasons() override;
    // Replaces the case's check results with the refusal; a case without its
    // folder keeps nothing (the message names it).
    void recordRefusal(const std::string& caseNo, const std::string& reason) override;

private:
    void recordBlocking(const std::string& caseNo, const std::string& reason);

    const control::CaseStore& store_;
    UploadAnchors& anchors_;
    CaseCheck& check_;
    Log log_;
};

}  // namespace dokarscan::workspace
