#include "control/ServerStartupServices.h"

#include <ctime>
#include <fstream>

#include "control/CommaText.h"
#include "control/StartupStandIns.h"
#include "support/MessageLookup.h"

namespace dokarscan::control {

using support::GetMsg;

namespace {

const char* const kLoginTag = "<script type=\"text/javascript\" src=\"scripts/PV00/login.js\"></script>";

std::vector<std::string> replyLines(const std::string& memo) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < memo.size()) {
        auto p = memo.find_first_of("\r\n", start);
        if (p == std::string::npos) {
            lines.push_back(memo.substr(start));
            break;
        }
        lines.push_back(memo.substr(start, p - start));
        start = p + ((memo[p] == '\r' && p + 1 < memo.size() && memo[p + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Seconds from the local time of day to hhmmss.
int32_t secondsUntil(const std::string& hhmmss) {
    const int target =
        std::stoi(hhmmss.substr(0, 2)) * 3600 + std::stoi(hhmmss.substr(2, 2)) * 60 + std::stoi(hhmmss.substr(4, 2));
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return target - (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

}  // namespace

bool ServerStartupServices::downloadLanguageFile(ControlState& s) {
    const auto r = standin::HttpDownloadFile(s.props.url + "Language.Lng", "", "", s.workDir / "Language.Lng",
                                             s.props.rewrite, s.replyMemo);
    if (!r.ok) {
        s.lastError = GetMsg("錯誤代碼:") + std::to_string(r.code) + "," + r.text;
        // The file holds the error page now; a later language write must not apply it.
        std::error_code ec;
        std::filesystem::remove(s.workDir / "Language.Lng", ec);
        return false;
    }
    if (standin::ReplyLine(s.replyMemo, 0) == "1") {
        s.lastError = GetMsg("錯誤原因:") + standin::ReplyLine(s.replyMemo, 1);
        return false;
    }
    if (s.replyMemo.find(kLoginTag) != std::string::npos) {
        s.lastError = GetMsg("錯誤原因:") + GetMsg("閒置過久或被登出,請重新登入");
        std::error_code ec;
        std::filesystem::remove(s.workDir / "Language.Lng", ec);
        return false;
    }
    return true;
}

bool ServerStartupServices::getServerTime(ControlState& s) {
    const auto r = standin::HttpGetText(s.props.url + "service/dokarc/DOKARC01/servertimeforocx", "", s.props.rewrite,
                                        s.replyMemo);
    if (!standin::CheckReply(r, s.replyMemo, s.lastError)) return false;
    const auto stamp = standin::ReplyLine(s.replyMemo, 1);
    if (stamp.size() < 14) throw std::runtime_error("'" + stamp + "' is not a valid server time");
    s.serverTime = stamp.substr(8, 6);
    s.serverDate = stamp.substr(0, 8);
    s.clockOffset = secondsUntil(s.serverTime);
    return true;
}

bool ServerStartupServices::getServerSampleList(ControlState& s) {
    const auto r = standin::HttpGetText(s.props.url + "service/dokarc/DOKARC01/serversampleforocx",
                                        "work_no=" + s.props.workNo, s.props.rewrite, s.replyMemo);
    if (!standin::CheckReply(r, s.replyMemo, s.lastError)) return false;
    s.sampleFormIdList = SplitCommaText(standin::ReplyLine(s.replyMemo, 1));
    return true;
}

bool ServerStartupServices::loadTable(ControlState& s, int mode) {
    // Stand-in query: the column list and the time stamp travel unciphered until
    // the server-data area's table reader replaces this.
    const auto& columns = ServerTables::columnsFor(mode);
    const std::string query = "checktime=" + s.serverDate + s.serverTime + "&mode=" + std::to_string(mode) +
                              "&col=" + columns + "&work_no=" + s.props.workNo;
    const auto r =
        standin::HttpGetText(s.props.url + "service/dokarc/DOKARC01/tables", query, s.props.rewrite, s.replyMemo);
    if (!standin::CheckReply(r, s.replyMemo, s.lastError)) return false;
    StoreTableRows(columns, replyLines(s.replyMemo), s.tables.byMode(mode));
    return true;
}

void ServerStartupServices::applyServerData(ControlState& s) {
    BuildFormDocLists(s.tables);
    BuildInWarehouseDocList(s.tables);
    ReadServerParameters(s.tables.workInf, s.params, ScanDefaults::shared());
}

// Stand-in: the scanner layer's duplex probe comes with the scanning area.
void ServerStartupServices::detectDuplexSupport(ControlState&) {}

void ServerStartupServices::initCaseFiles(ControlState& s) {
    // Stand-in for the case store's InitCaseFiles: an empty Context.dat in the
    // case folder and CaseList.dat naming the page's case.
    std::ofstream(s.caseRoot / s.props.caseId / "Context.dat", std::ios::binary | std::ios::trunc);
    std::ofstream(s.caseRoot / "CaseList.dat", std::ios::binary | std::ios::trunc) << s.props.caseId << "\r\n";
}

// Stand-in: the case download comes with the download area.
bool ServerStartupServices::downloadCase(ControlState&, const std::filesystem::path&) { return true; }

// Stand-in: rebuilding the downloaded documents comes with the download area.
void ServerStartupServices::prepareDownloadedCase(ControlState&, const std::filesystem::path&) {}

// Stand-ins: the settings archives come with the settings-archive area.
bool ServerStartupServices::downloadOmrSettings(ControlState&) { return true; }
bool ServerStartupServices::downloadKeyinSettings(ControlState&) { return true; }

void ServerStartupServices::readScannerSettings(ControlState& s) {
    ReadWriteScannerIni('R', ScannerIniPath(s.settingsDir), s.scanner, ScanDefaults::shared());
}

bool ServerStartupServices::scanDuplex(const ControlState& s) const { return s.params.scanDuplex; }

// Stand-in: trimming the check log comes with the check-results area.
void ServerStartupServices::trimCheckLog(const std::filesystem::path&) {}

}  // namespace dokarscan::control
