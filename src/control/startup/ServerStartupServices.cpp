#include "control/startup/ServerStartupServices.h"

#include "control/properties/SessionSync.h"
#include "control/server/ReplyConventions.h"
#include "control/server/ServerReads.h"
#include "control/startup/DownloadStartupSteps.h"
#include "control/store/CaseStore.h"
#include "support/HttpClient.h"
#include "support/HttpError.h"
#include "support/MessageLookup.h"

namespace dokarscan::control {

using support::GetMsg;

bool ServerStartupServices::downloadLanguageFile(ControlState& s) {
    auto& se = syncServerSession(s);
    const auto file = s.workDir / "Language.Lng";
    const bool ok = support::HttpDownloadFile(se.client, s.props.url + "Language.Lng", "", "", file, s.props.rewrite,
                                              se.memo, support::kMaxLanguageFileBytes);
    s.replyMemo = se.memo.text();
    ReplyRules rules;
    rules.anyFirstLineButOneSucceeds = true;
    ReplyStatus status = CheckReply(ok, se.memo, s.lastError, rules);
    if (status == ReplyStatus::TransportFailure) {
        // An error status leaves the server's error page in the file; a later
        // language write must not apply it. A failed connection kept the old file.
        if (support::LastHttpError.Code != -1) {
            std::error_code ec;
            std::filesystem::remove(file, ec);
        }
        return false;
    }
    if (status == ReplyStatus::Success && FileHoldsTag(file, kLoginPageTag)) {
        s.lastError = LoginExpiredText();
        status = ReplyStatus::LoginExpired;
    }
    if (status == ReplyStatus::LoginExpired) {
        // The file holds the login page; a later language write must not apply it.
        std::error_code ec;
        std::filesystem::remove(file, ec);
        return false;
    }
    return status == ReplyStatus::Success;
}

bool ServerStartupServices::getServerTime(ControlState& s) {
    const bool ok = keepSessionOutcome(s, GetServerTime(syncServerSession(s)));
    if (ok) {
        s.serverDate = s.session.clock.nowDate();
        s.serverTime = s.session.clock.nowTime();
    }
    return ok;
}

bool ServerStartupServices::getServerSampleList(ControlState& s) {
    return keepSessionOutcome(s, GetServerSampleList(syncServerSession(s), s.sampleFormIdList));
}

bool ServerStartupServices::loadTable(ControlState& s, int mode) {
    return keepSessionOutcome(s, LoadTable(syncServerSession(s), mode, s.tables.byMode(mode)));
}

void ServerStartupServices::applyServerData(ControlState& s) {
    BuildFormDocLists(s.tables);
    BuildInWarehouseDocList(s.tables);
    ReadServerParameters(s.tables.workInf, s.params, ScanDefaults::shared());
}

// Stand-in: the scanner layer's duplex probe comes with the scanning area.
void ServerStartupServices::detectDuplexSupport(ControlState&) {}

void ServerStartupServices::initCaseFiles(ControlState& s) {
    CaseStore(caseStoreSettingsOf(s)).initCaseFiles(s.props.caseId);
}

bool ServerStartupServices::downloadCase(ControlState& s, const std::filesystem::path& downloadDir, StartupUi& ui) {
    return StartupDownloadCase(s, downloadDir, ui);
}

void ServerStartupServices::prepareDownloadedCase(ControlState& s, const std::filesystem::path& downloadDir) {
    StartupPrepareDownloadedCase(s, downloadDir);
}

bool ServerStartupServices::downloadOmrSettings(ControlState& s) { return StartupDownloadOmrSettings(s); }
bool ServerStartupServices::downloadKeyinSettings(ControlState& s) { return StartupDownloadKeyinSettings(s); }

void ServerStartupServices::readScannerSettings(ControlState& s) {
    ReadWriteScannerIni('R', ScannerIniPath(s.settingsDir), s.scanner, ScanDefaults::shared());
}

bool ServerStartupServices::scanDuplex(const ControlState& s) const { return s.params.scanDuplex; }

// The check log belongs to the workspace's case check, whose steps the form
// adds to these (it trims the log there).
void ServerStartupServices::trimCheckLog(const std::filesystem::path&) {}

}  // namespace dokarscan::control
