/*
 * Adapts the anchor fitting and the case check to the transfer's CaseChecks interface, turning
 * their failures into a false result and a blocking record in the case folder. Each failure is
 * logged, when a log was given, and written through CheckResultFiles. An anchor failure first
 * clears earlier results; a check that does not pass keeps them and records the upload digest
 * instead. recordRefusal clears in the same order but only logs its own errors.
 */
#include "workspace/check/TransferCaseChecks.h"

#include "control/store/CaseStore.h"
#include "control/store/StoreFiles.h"
#include "workspace/check/CaseCheck.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/UploadAnchors.h"
#include "workspace/check/UploadDigest.h"

namespace dokarscan::workspace {

TransferCaseChecks::TransferCaseChecks(const control::CaseStore& store, UploadAnchors& anchors, CaseCheck& check,
                                       Log log)
    : store_(store), anchors_(anchors), check_(check), log_(std::move(log)) {}

// The log comes before the record, so the reason is still logged when writing the record throws;
// the record is added with its blocking flag set.
void TransferCaseChecks::recordBlocking(const std::string& caseNo, const std::string& reason) {
    if (log_) log_(caseNo + " " + reason);
    CheckRecord r;
    r.Reason = reason;
    CheckResultFiles::AddCheckResult(store_.caseFolder(caseNo), r, true);
}

bool TransferCaseChecks::CheckUploadAnchors(const std::string& caseNo) {
    try {
        // Only CaseCheckError is caught here; any other exception from the fitting goes on to the
        // caller.
        anchors_.CheckUploadAnchors(caseNo);
        return true;
    } catch (const CaseCheckError& e) {
        // The failure replaces whatever an earlier check said about the case.
        CheckResultFiles::removeForNewCheck(store_.caseFolder(caseNo));
        recordBlocking(caseNo, e.what());
        return false;
    }
}

bool TransferCaseChecks::CheckCaseBeforeUpload(const std::string& caseNo) {
    try {
        // Any std::exception, whether from the check or from recording the digest, blocks the case
        // in the catch below.
        const bool passed = check_.CheckCaseBeforeUpload(caseNo);
        // The result dialog may send the folder later as it stands now.
        if (!passed) UploadDigest::Record(store_.caseFolder(caseNo));
        return passed;
    } catch (const std::exception& e) {
        recordBlocking(caseNo, e.what());
        return false;
    }
}

void TransferCaseChecks::recordRefusal(const std::string& caseNo, const std::string& reason) {
    const std::filesystem::path caseFolder = store_.caseFolder(caseNo);
    // A missing or linked case folder gets no record, and nothing is logged for it.
    if (!control::isDirectoryNotLink(caseFolder)) return;
    try {
        CheckResultFiles::removeForNewCheck(caseFolder);
        CheckRecord r;
        r.Reason = reason;
        CheckResultFiles::AddCheckResult(caseFolder, r, true);
    } catch (const std::exception& e) {
        // A refusal that cannot be written is only logged; the caller is not told.
        if (log_) log_(caseNo + " refusal not recorded: " + e.what());
    }
}

std::vector<std::string> TransferCaseChecks::CollectAllCheckReasons() {
    return CheckResultFiles::CollectAllCheckReasons(store_);
}

}  // namespace dokarscan::workspace
