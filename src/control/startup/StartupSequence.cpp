#include "control/startup/StartupSequence.h"

#include <cstdio>
#include <system_error>

#include "control/server/ServerReads.h"
#include "control/startup/StartupFolders.h"
#include "control/store/CaseStore.h"
#include "control/store/CaseWorkFolders.h"
#include "control/store/StoreRecovery.h"
#include "control/store/UnlistedPages.h"
#include "support/Clock.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/LocalSettings.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/TLogFile.h"

namespace dokarscan::control {

using support::GetMsg;

namespace {

void createFolders(const std::filesystem::path& dir) {
    std::string path = dir.string();
    support::ForceDirectories(path);
}

// The modes whose start-up keeps only the page's case.
bool clearsCaseRoot(const ScanModeText& mode) {
    return mode.isOneOf({ScanMode::Rscan, ScanMode::Dscan, ScanMode::Escan, ScanMode::Fscan});
}

}  // namespace

StartupSequence::StartupSequence(ControlState& state, StartupUi& ui, StartupServices& services)
    : s_(state), ui_(ui), services_(services) {}

std::string StartupSequence::versionText(const std::string& fileVersion) { return "Ver" + fileVersion; }

std::string StartupSequence::logPrefix(const std::string& caseNo) {
    const auto t = support::toLocalTime(support::Clock::system().now());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return std::string(buf) + "  caseNo=" + caseNo + "  ";
}

void StartupSequence::log(const std::string& text) {
    support::TLogFile logFile1;
    logFile1.SetLogFile(s_.logFile.string());
    logFile1.WriteLog(logPrefix(s_.curCaseNo) + text);
}

bool StartupSequence::stop(const std::string& message, bool busyOff) {
    ui_.showMessage(message);
    if (busyOff) ui_.setBusy(false);
    return false;
}

void StartupSequence::run() {
    auto& p = s_.props;
    // A fresh session: nothing selected or loaded, the server's defaults until it says otherwise.
    s_.clearPageSelection = true;
    s_.infoLoaded = false;
    s_.params.maxUploadSize = "10";
    s_.params.fileCompression = 50;
    s_.ftpBaseDir.clear();
    s_.attachDir = p.isInWh == "Y" ? "Attach" : "S_Attach";
    // The window laid out for the mode, with version and user in the status bar.
    ui_.layoutToolbarForMode(p.mode.kind());
    ui_.layoutOneViewer();
    ui_.setStatusPanel(0, versionText(ui_.fileVersionText()));
    ui_.setStatusPanel(1, "Login User:" + p.userName);
    ui_.setStatusPanel(0, ui_.statusPanel(0) + "(test)");
    if (p.printyn == "Y") ui_.showPrintLabel();
    ui_.applyScanDefaultsAndResetViewers();
    // Without the server's address nothing can be loaded.
    if (p.url.empty()) {
        stop(GetMsg("URL cannot be empty,please contact system administrator"), false);
        return;
    }
    if (p.url.back() != '/') p.url += '/';
    // The work folder under the local application data.
    s_.workDir = std::filesystem::path(support::LocalAppDataPath()) / "QTX" / "LN_DOKAR" / "";
    createFolders(s_.workDir);
    // The language file first, so every later message is in the server's words.
    if (!services_.downloadLanguageFile(s_)) {
        // The transport detail (often the network library's own English text) on a line of its own.
        stop("Language File error!!\n" + s_.lastError, true);
        return;
    }
    ui_.applyLanguage();
    // The properties the host must set.
    if (p.workNo.empty()) {
        stop(GetMsg("業務別不能為空白,請洽詢程式人員"), false);
        return;
    }
    if (p.caseNoLen == 0) ui_.showMessage(GetMsg("案件編號長度限制不能為空白,請洽詢程式人員"));
    // Busy while the server's data loads.
    s_.listsCreated = true;
    s_.busyText = GetMsg("資料載入中,請稍候");
    ui_.setBusy(true);
    // The server's clock, tables and parameters.
    if (!readFromServer()) return;
    services_.applyServerData(s_);
    // Without the local path the case store has no place.
    if (s_.params.localPath.empty()) {
        stop(GetMsg("本機暫存路徑不得為空白"), true);
        ui_.disableWorkPanels();
        return;
    }
    // Whether the scanner can scan both sides.
    services_.detectDuplexSupport(s_);
    // The case store's folders, mended after a crash, and the check log.
    if (!prepareFolders()) return;
    s_.logFile = s_.workDir / "DOKARCheck.log";
    services_.trimCheckLog(s_.logFile);
    log("OCX取表data結束");
    for (const std::string& note : mendedNotes_) log(note);
    // The modes that keep only the page's case clear the case root whole below, pages moved aside included.
    if (movedAside_ > 0 && !clearsCaseRoot(p.mode))
        ui_.showMessage(
            support::FormatMsg(GetMsg("上次作業未正常結束,有%d個未列入清單的影像檔案或資料夾已移至「%s」,請檢查"),
                               {movedAside_, (s_.caseRoot / UnlistedPages::kFolderName).string()}));
    // Busy again for the cases, with the user in the status bar.
    s_.busyText = GetMsg("資料載入中,請稍候");
    ui_.setBusy(true);
    ui_.setStatusPanel(1, "登入人員:" + p.userName);
    // The case the mode works on: downloaded, restored or new.
    if (!preparePageCase()) return;
    // The check and key-in settings of the forms.
    if (!services_.downloadOmrSettings(s_))
        return (void)stop(GetMsg("下載檢核定位檔案時,網路發生錯誤!!") + s_.lastError, true);
    if (!services_.downloadKeyinSettings(s_))
        return (void)stop(GetMsg("下載登打定位檔案時,網路發生錯誤!!") + s_.lastError, true);
    // The server's hint for the operator.
    if (!s_.params.scanHint.empty()) ui_.showScanHint(support::FormatMsg(s_.params.scanHint, {s_.params.caseInTime}));
    // The scanner's settings and the duplex choice.
    services_.readScannerSettings(s_);
    ui_.setDuplexCheck(services_.scanDuplex(s_));
    // The tree of cases, the first case selected where the mode works on one.
    if (p.mode != ScanMode::SampleScan) ui_.rebuildTree();
    if (p.mode.isOneOf({ScanMode::Rscan, ScanMode::Escan, ScanMode::Fscan})) ui_.selectFirstCase();
    // Loaded: the window is the operator's, and the start-up is logged.
    s_.infoLoaded = true;
    ui_.setBusy(false);
    log("OCX初始化結束");
    for (const auto& line : p.startupLogLines(s_.params.maxUploadSize)) log(line);
}

bool StartupSequence::readFromServer() {
    if (!services_.getServerTime(s_)) return stop(GetMsg(kServerTimeFailure) + s_.lastError, true);
    if (s_.props.mode == ScanMode::SampleScan && !services_.getServerSampleList(s_))
        return stop(GetMsg(kSampleListFailure) + s_.lastError, true);
    for (int mode = ServerTables::kFirstMode; mode <= ServerTables::kLastMode; ++mode) {
        if (!services_.loadTable(s_, mode)) return stop(GetMsg(TableLoadFailure(mode)) + s_.lastError, true);
    }
    return true;
}

bool StartupSequence::prepareFolders() {
    auto& p = s_.props;
    const std::filesystem::path dataRoot = support::LocalSettings::current().dataRoot;
    if (!s_.dataRootLock) {
        s_.dataRootLock = support::DataRootLock::acquire(dataRoot);
        if (!s_.dataRootLock) {
            stop("Another control is using the data folder \"" + dataRoot.string() + "\"; this one stays out of it.",
                 true);
            return false;
        }
    }
    const auto mapped = support::mapServerLocalPath(s_.params.localPath, dataRoot);
    const auto f = StartupFolders::derive(mapped, p.workNo, p.userUnit, p.mode.text());
    s_.omrSiteDir = f.omrSiteDir;
    s_.keyinSiteDir = f.keyinSiteDir;
    s_.sampleDir = f.sampleDir;
    s_.settingsDir = f.settingsDir;
    s_.caseRoot = f.caseRoot;
    s_.localPath = f.caseRoot;
    createFolders(s_.omrSiteDir);
    createFolders(s_.keyinSiteDir);
    createFolders(s_.caseRoot);
    createFolders(s_.sampleDir);
    CaseStore store(s_);
    const StoreRecovery::Report mended = StoreRecovery::run(dataRoot, store);
    if (mended.leftoversRemoved > 0 || mended.renamingsFinished > 0)
        mendedNotes_.push_back("store mended: " + std::to_string(mended.leftoversRemoved) + " leftovers removed, " +
                               std::to_string(mended.renamingsFinished) + " renamings and moves finished");
    for (const std::string& line : mended.unlisted) mendedNotes_.push_back("store mended: " + line);
    for (const std::string& line : mended.pagesMended) mendedNotes_.push_back("store mended: " + line);
    movedAside_ = mended.movedAside;
    support::RemoveEmptySubDirs(s_.caseRoot.string());
    return true;
}

bool StartupSequence::preparePageCase() {
    auto& p = s_.props;
    const auto& m = p.mode;
    if (!clearsCaseRoot(m)) return true;
    // The page's case becomes a folder of its own: it must be one plain name.
    support::requirePlainComponent(p.caseId, "案件編號(caseid)");
    // The server holds the case: the root goes whole, whatever lies in it.
    support::DeleteDirectory(s_.caseRoot.string());
    createFolders(s_.caseRoot);
    const auto caseDir = s_.caseRoot / p.caseId;
    createFolders(caseDir);
    services_.initCaseFiles(s_);
    const auto downloadDir = caseDir / kDownloadFolder / "";
    createFolders(downloadDir);
    if (!m.downloadsCase()) return true;
    s_.busyText = GetMsg("案件下載中,請稍候");
    ui_.setBusy(true);
    if (!services_.downloadCase(s_, downloadDir, ui_))
        return stop(p.caseId + GetMsg("載入異動影像時,網路發生錯誤") + s_.downloadError, true);
    services_.prepareDownloadedCase(s_, downloadDir);
    return true;
}

}  // namespace dokarscan::control
