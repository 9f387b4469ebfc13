/*
 * These are the start-up steps that fetch a case from the server, rebuild it locally, and refresh
 * the OMR and key-in settings archives, all working on the shared ControlState.
 * StartupDownloadCase fetches into downloadDir and StartupPrepareDownloadedCase then rebuilds the
 * case from that same folder, so it must run only after a successful download. Both settings steps
 * hand their result to keepSessionOutcome, as the case download does.
 */
#include "control/startup/DownloadStartupSteps.h"

#include "control/properties/ControlState.h"
#include "control/properties/SessionSync.h"
#include "control/startup/SettingsArchives.h"
#include "control/startup/StartupSequence.h"
#include "control/store/CaseCounts.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseStore.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/WarehouseScope.h"
#include "control/transfer/CaseDownload.h"
#include "control/transfer/CaseRestore.h"
#include "support/ReplyMemo.h"
#include "support/TLogFile.h"

namespace dokarscan::control {

namespace fs = std::filesystem;

namespace {

// Each call opens the check log afresh and writes one line behind the same time and case prefix
// that StartupSequence uses.
void logLine(const ControlState& s, const std::string& text) {
    support::TLogFile log;
    log.SetLogFile(s.logFile.string());
    log.WriteLog(StartupSequence::logPrefix(s.curCaseNo) + text);
}

}  // namespace

bool StartupDownloadCase(ControlState& s, const fs::path& downloadDir, StartupUi& ui) {
    support::ReplyMemo ftpLog;
    // The busy text is set before the busy state is switched on, so the indicator shows this
    // transfer's text.
    auto showBusy = [&s, &ui](const std::string& text) {
        s.busyText = text;
        ui.setBusy(true);
    };
    // The session's lines are shown whether the transfer worked or not: they
    // tell the operator why it failed.
    auto showLog = [&ftpLog, &ui] {
        if (ftpLog.lineCount() > 0) ui.appendTransferLog(ftpLog.lines());
    };
    // ftpLog gathers the session's lines and showBusy is the transfer's way to report progress.
    CaseDownload download({syncServerSession(s), s.props.data, s.props.verify, s.props.userUnit, ftpLog, showBusy});
    bool ok = false;
    try {
        ok = download.DownloadCase(downloadDir, s.props.caseId);
    } catch (...) {
        showLog();
        throw;
    }
    showLog();
    // The reason is copied even on success, so an earlier failure's text does not linger.
    s.downloadError = download.downloadError();
    return keepSessionOutcome(s, ok);
}

void StartupPrepareDownloadedCase(ControlState& s, const fs::path& downloadDir) {
    // FormLookup, CustomDocs and DocOperations all share this one store, so each must be built
    // after the objects it takes.
    CaseStore store(caseStoreSettingsOf(s));
    FormLookup lookup(formLookupSourcesOf(s), store);
    CustomDocs customDocs(store);
    DocOperations docs(store, lookup, customDocs);
    const std::string& caseNo = s.props.caseId;

    // Restore messages go to the check log with the case prefix.
    CaseRestore restore(store, lookup, docs, s.existImgList, [&s](const std::string& line) { logLine(s, line); });
    restore.RestoreCaseFromDownload(downloadDir, store.caseFolder(caseNo));
    if (s.props.isOldCase == "Y") {
        // The form id is replaced before writeDocCopies, so the copies carry the new id.
        if (s.props.workNo == "HLN") docs.replaceFormIdInCase(caseNo, "10000001011112A", "11000001011112A");
        docs.writeDocCopies(caseNo);
    }
    // Runs after the restore, so it works on the restored case.
    docs.createDocDirsFromList(caseNo);
    // A case the server holds no pages of has no form list.
    if (s.props.mode == ScanMode::Escan && fs::exists(downloadDir / kFormCodeNameFile)) {
        WarehouseScope scope(s.tables, store, lookup);
        CaseCounts(store, lookup, scope).loadLastInitFormIdList(downloadDir, s.lastInitFormIdList);
    }
}

bool StartupDownloadOmrSettings(ControlState& s) {
    SettingsArchives archives(syncServerSession(s));
    return keepSessionOutcome(s, archives.DownloadOmrSettings(s.omrSiteDir));
}

bool StartupDownloadKeyinSettings(ControlState& s) {
    SettingsArchives archives(syncServerSession(s));
    return keepSessionOutcome(s, archives.DownloadKeyinSettings(s.keyinSiteDir));
}

}  // namespace dokarscan::control
