/*
 * Sends the cases listed in the control's tree to the server, one after another. TransBtnClick
 * checks the window's state and the receiving cut-off. runCases then takes each case through a
 * wholeness check, an upload folder build, the server's is-new query and the anchor and case
 * checks. UploadCase zips the folder, checks its pages and size, and asks the server whether to
 * send over HTTP, over FTP or not at all. It then sends the case, reports the used old cases in
 * ESCAN mode and removes the local case. A sending mark written before any transfer lets a later
 * run see that an earlier send may have arrived, while upload_ and transfer_ carry the fields and
 * transfer data of the case in hand.
 */
#include "control/transfer/CaseUploader.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "control/properties/ControlProperties.h"
#include "control/server/HtmlReply.h"
#include "control/server/ReplyConventions.h"
#include "control/server/ServerParameters.h"
#include "control/server/ServerReason.h"
#include "control/server/ServerSession.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseRemoval.h"
#include "control/store/CaseStore.h"
#include "control/store/CaseWholeness.h"
#include "control/store/CustomDocs.h"
#include "control/store/DocOperations.h"
#include "control/store/FormLookup.h"
#include "control/store/ServerFileNames.h"
#include "control/store/StoreFiles.h"
#include "control/store/UseCaseMarks.h"
#include "control/transfer/UploadDocTexts.h"
#include "control/transfer/UploadFolder.h"
#include "support/FormatMsg.h"
#include "support/FtpTransfer.h"
#include "support/HttpClient.h"
#include "support/HttpError.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"

namespace dokarscan::control {

namespace fs = std::filesystem;
using support::FormatMsg;
using support::GetMsg;
using support::JoinItems;

namespace {

// Service paths are appended to the session's URL, and kMegabyte turns the server's
// MAX_UPLOAD_SIZE, given in megabytes, into bytes.
constexpr const char* kIsNewService = "service/dokarc/DOKARC05/isnew";
constexpr const char* kCaseUploadService = "service/dokarc/DOKARC02/caseupload";
constexpr const char* kUseOtherService = "service/dokarc/DOKARC02/useOther";
constexpr long long kMegabyte = 1048576;
// These templates serve both the run's summary and its log, so the same text appears in both.
constexpr const char* kWithoutPagesText = "案件(%s)沒有任何影像,未上傳,案件保留於本機";
constexpr const char* kSentBeforeText = "案件(%s)已於先前的傳送送達後台,本機案件未刪除,請確認後自行刪除";

// "hh:mm:ss" as seconds of the day; throws when it is no time of day.
long long secondsOfTimeText(const std::string& text) {
    int h = 0, m = 0, s = 0;
    char tail = 0;
    // sscanf must fill exactly three fields, because a fourth successful conversion means text
    // follows the seconds: "08:30:00x" is refused, while "08:30:00" gives 8*3600+30*60 = 30600.
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &h, &m, &s, &tail) != 3 || h < 0 || h > 23 || m < 0 || m > 59 ||
        s < 0 || s > 59)
        throw std::runtime_error("The receiving cut-off \"" + text + "\" is not a time of day (hh:mm:ss).");
    return h * 3600LL + m * 60LL + s;
}

// The folder of an old case the case used: in the case's old-case folder, or
// beside the documents where stores of earlier versions kept it.
fs::path usedOldCaseFolder(const fs::path& caseFolder, const std::string& oldCaseNo) {
    // The newer layout wins whenever its folder exists at all; the earlier place is taken only
    // when that folder is absent and the earlier folder holds the use-case list file.
    fs::path folder = caseFolder / kOldCaseFolder / oldCaseNo;
    fs::path earlier = caseFolder / oldCaseNo;
    if (!existsAtAll(folder) && isFile(earlier / kUseCaseDatFile)) return earlier;
    return folder;
}

}  // namespace

CaseUploader::CaseUploader(UploadEnvironment env, UploadUi& ui, platform::ui::PromptService& prompts,
                           CaseChecks& checks)
    : env_(env), ui_(ui), prompts_(prompts), checks_(checks) {}

bool CaseUploader::IsBeforeCaseInTime() const {
    const std::string& cutOff = env_.params.caseInTime;
    // With no cut-off configured every time counts as before it, so no upload asks for
    // confirmation.
    if (cutOff.empty()) return true;
    // The clock text is read as digits whose last four are minutes and seconds, with whatever
    // comes before taken as hours: "253010" gives 25*3600+30*60+10 = 91810, which the modulo turns
    // into 5410, or 01:30:10.
    const std::string now = env_.session.clock.nowTime();
    // A time past midnight belongs to the next day.
    const long long serverSeconds =
        (std::stoll(now.substr(0, now.size() - 4)) * 3600 + std::stoll(now.substr(now.size() - 4, 2)) * 60 +
         std::stoll(now.substr(now.size() - 2))) %
        86400;
    // The cut-off must be strictly later, so at exactly the cut-off second the upload counts as
    // late.
    return secondsOfTimeText(cutOff) > serverSeconds;
}

// Ends a run that stopped early: it hides the busy panel and reloads the case list, so cases
// already removed by earlier sends disappear.
void CaseUploader::stopRun() {
    ui_.showBusy(false, {});
    ui_.refreshCaseList();
}

CaseUploader::RunResult CaseUploader::TransBtnClick() {
    RunResult result;
    if (!env_.infoLoaded) {
        prompts_.showMessage(GetMsg("資訊尚未下載完成,請稍候或重新進入"));
        return result;
    }
    ui_.log("按下上傳");
    ui_.prepareForTransfer();
    // Each of these checks stops the click with a message before anything is sent;
    // prepareForTransfer runs before the tree is asked about unassigned or unclassified cases.
    if (!ui_.hasNoUnassignedCase()) {
        prompts_.showMessage(GetMsg("尚有「無案件編號」之案件，無法上傳"));
        return result;
    }
    if (!ui_.hasNoUnclassifiedDoc()) {
        prompts_.showMessage(GetMsg("尚有未歸類文件,無法上傳"));
        return result;
    }
    if (ui_.caseNodes().empty()) {
        prompts_.showMessage(GetMsg("無影像需傳送"));
        return result;
    }
    try {
        // Only NSCAN asks about the receiving cut-off, and any answer but Yes leaves every case
        // untouched.
        if (env_.props.mode == ScanMode::Nscan && !IsBeforeCaseInTime()) {
            const std::string question =
                FormatMsg(GetMsg("己超過收件時間(%s),預定作業日為下個營業日,是否繼續上傳??"), {env_.params.caseInTime});
            if (prompts_.confirm(question) != platform::ui::PromptService::Answer::Yes) return result;
        }
        ui_.showBusy(true, GetMsg("資料上傳中,請稍候"));
        // A false from runCases means the failing step already showed its message and called
        // stopRun, so no summary follows and finished stays false.
        if (!runCases(result)) return result;
    } catch (const std::exception& e) {
        // What the form would do with an exception of a command: say it and end.
        support::FtpDisconnect();
        prompts_.showMessage(GetMsg("案件上傳時發生錯誤") + "\n" + e.what());
        stopRun();
        return result;
    }

    ui_.showBusy(false, {});
    // The sent count always shows; the counts of refused and failed cases appear only when above
    // zero, followed by each case kept as sent before and each case kept for lacking pages.
    std::string summary = FormatMsg(GetMsg("成功件【%d】件"), {result.sent});
    if (result.cannotUpload > 0) summary += "\r\n" + FormatMsg(GetMsg("無法上傳件【%d】件"), {result.cannotUpload});
    if (result.checkFailed > 0) {
        summary += "\r\n" + FormatMsg(GetMsg("檢核失敗件【%d】件，請先點選「案件編號」，再點選「問號」查看錯誤原因"),
                                      {result.checkFailed});
        // The failure texts of every case go to the log, while the message only points the
        // operator to the tree.
        ui_.log(support::LogText::lines("檢核失敗原因:", checks_.CollectAllCheckReasons()));
    }
    for (const std::string& caseNo : result.sentBefore)
        summary += "\r\n" + FormatMsg(GetMsg(kSentBeforeText), {caseNo});
    for (const std::string& caseNo : result.withoutPages)
        summary += "\r\n" + FormatMsg(GetMsg(kWithoutPagesText), {caseNo});

    // Exactly one sent case, in DSCAN or in ESCAN under the mode name tested here, replaces the
    // whole summary with a message naming that case.
    const bool oneSent = result.sent == 1;
    std::string special;
    if (oneSent && env_.props.mode == ScanMode::Dscan)
        special = lastSentCase_ + GetMsg("影像上傳完成。此案已進入下一流程");
    else if (oneSent && env_.props.mode == ScanMode::Escan && env_.props.modeName == GetMsg("補件掃描"))
        special = lastSentCase_ + GetMsg("影像已補件完成");
    prompts_.showMessage(!special.empty() ? special : GetMsg("傳送完成") + "\r\n" + summary);
    ui_.refreshCaseList();
    // In modes that download a case, a single sent case closes the page.
    if (oneSent && env_.props.mode.downloadsCase()) ui_.fireClosePage();
    result.finished = true;
    return result;
}

bool CaseUploader::runCases(RunResult& result) {
    const ScanModeText& mode = env_.props.mode;
    UploadFolder folder(env_.store, env_.lookup, env_.tables);
    for (const UploadUi::CaseNode& node : ui_.caseNodes()) {
        // The caption reads "case number-page count" and is split at its last dash, so "A-12-3"
        // gives case number "A-12"; a caption without a dash is taken whole.
        const size_t dash = node.caption.rfind('-');
        const std::string caseNo = dash == std::string::npos ? node.caption : node.caption.substr(0, dash);
        // The case number is checked before it is joined into any folder path below.
        support::requirePlainComponent(caseNo, "案件編號");
        // A damaged case stays as it is and, like any failed case, ends the run.
        if (const std::string fault = CaseWholeness(env_.store).fault(caseNo); !fault.empty()) {
            ui_.log(fault);
            checks_.recordRefusal(caseNo, fault);
            prompts_.showMessage(fault);
            stopRun();
            return false;
        }

        ui_.showBusy(true, caseNo + GetMsg("資料上傳中,請稍候"));
        folder.writeInWhFile(caseNo);
        const fs::path uploadDir = folder.buildUploadFolder(caseNo);
        // A crash or a full disk between a case's list line and its first page
        // leaves it empty; sent, it would take the case number at the server.
        if (hasNothingToSend(uploadDir)) {
            ui_.log(FormatMsg(GetMsg(kWithoutPagesText), {caseNo}));
            result.withoutPages.push_back(caseNo);
            // Such a case is only logged and listed, stays in the store, and the run goes on with
            // the next case.
            continue;
        }

        // Only NSCAN and DSCAN ask the server whether the case is new; every other mode treats
        // each case as new (0).
        const int isNew = mode.isOneOf({ScanMode::Nscan, ScanMode::Dscan}) ? CheckCaseIsNew(caseNo) : 0;
        if (isNew == -1) {
            prompts_.showMessage(env_.session.lastError + ".");
            stopRun();
            return false;
        }
        // A case the server calls not new is skipped and not sent; if its sending mark is present
        // it is also listed as delivered by an earlier send, for the operator to delete by hand.
        if (isNew == 1) {
            ++result.cannotUpload;
            if (wasSentBefore(caseNo)) {
                ui_.log(FormatMsg(GetMsg(kSentBeforeText), {caseNo}));
                result.sentBefore.push_back(caseNo);
            }
            continue;
        }

        // A failed anchor or case check only skips the case, and its reason stays with the case's
        // check results for the log.
        if (!checks_.CheckUploadAnchors(caseNo)) {
            ++result.checkFailed;
            continue;
        }
        // Every transfer checks the case anew: what an earlier run found, or
        // what the operator ignored in the result dialog, decides nothing here.
        if (mode == ScanMode::Fscan) {
            ui_.showBusy(true, caseNo + GetMsg("檢核中,請稍候"));
            if (!checks_.CheckCaseBeforeUpload(caseNo)) {
                ++result.checkFailed;
                continue;
            }
        }

        ui_.showBusy(true, caseNo + GetMsg("資料上傳中,請稍候"));
        // A failed upload ends the whole run here; cases sent earlier in the loop are already
        // removed from the store.
        if (!UploadCase(uploadDir, caseNo)) {
            stopRun();
            return false;
        }
        ++result.sent;
        // lastSentCase_ names the case in the one-case completion message.
        lastSentCase_ = caseNo;
    }
    return true;
}

// The reply's first line is a status, and anything but "0" carries the server's reason from the
// second line on; after "0", the second line must be "0" (new) or "1" (not new), and any other
// value is a failure.
int CaseUploader::CheckCaseIsNew(const std::string& caseNo) {
    ServerSession& s = env_.session;
    const support::HttpFields query = {
        {"data", env_.props.data}, {"verify", env_.props.verify}, {"case_no", caseNo}, {"work_no", env_.props.workNo}};
    // The memo is cleared first so that the reply to an earlier request is never read as this
    // one's.
    s.memo.clear();
    if (!support::HttpGetText(s.client, s.url + kIsNewService, query, s.rewrite, s.memo)) {
        s.lastError = TransportErrorText(",");
        return -1;
    }
    if (s.memo.line(0) != "0") {
        s.lastError = ServerReason(s.memo, 1) + "。";
        return -1;
    }
    if (s.memo.lineCount() < 2) {
        s.lastError = "OCX:Index Count error";
        return -1;
    }
    const std::string answer = s.memo.line(1);
    if (answer == "0") return 0;
    if (answer == "1") return 1;
    s.lastError = "OCX:Value error";
    return -1;
}

// The list files are written before they are read back: buildScanList precedes the scan-list read
// and writeFormCodeNameFile precedes the form-code read, so reordering these calls would read
// stale or absent lists.
UploadFields CaseUploader::buildFields(const fs::path& uploadDir, const std::string& caseNo) {
    UploadFolder folder(env_.store, env_.lookup, env_.tables);
    UploadDocTexts texts(env_.store, env_.docs, env_.customDocs, env_.useCase);

    std::vector<std::string> context;
    if (isFile(uploadDir / kContextFile)) context = folder.readList(uploadDir / kContextFile);

    UploadFields upload;
    upload.data = env_.props.data;
    upload.verify = env_.props.verify;
    upload.caseNo = caseNo;
    // The page count is the number of lines in the folder's page list, or 0 when there is no list.
    upload.casePage = std::to_string(context.size());
    if (ModeSendsMainForm(env_.props.mode.kind())) upload.formId = FindMainFormOfCase(context, env_.lookup);

    folder.buildScanList(uploadDir);
    folder.writeFormCodeNameFile(uploadDir, caseNo, context);
    folder.writeDocNoNameFile(uploadDir, caseNo);
    upload.docData = texts.buildDocData(caseNo);
    upload.docData1 = texts.buildCustomDocData(caseNo);
    upload.inDoc1 = texts.buildInDoc1(caseNo);
    upload.inDoc2 = texts.buildInDoc2(caseNo);
    upload.attach = texts.hasAttachPages(caseNo);
    // The callback shows the case's loan-document answer while the index loads, before
    // loanDocAnswer is read.
    env_.store.loadCaseIndex(uploadDir, [this](int item) { ui_.showAddCreditChoice(item); });
    upload.loanDoc = env_.store.loanDocAnswer();

    const std::vector<std::string> codes = FormCodesOfNameLines(folder.readList(uploadDir / kFormCodeNameFile));
    // Form codes are joined with "@#,", so codes A1 and B2 become "A1@#,B2"; lastAddFormId keeps
    // only the codes the case lacked when it was downloaded.
    upload.mustFormId = JoinItems(codes, "@#,");
    upload.lastAddFormId = JoinItems(CodesAddedSinceDownload(codes, env_.lastInitFormIds), "@#,");
    upload.formCode = ScanListFormCodes(folder.readList(uploadDir / kScanListFile));
    return upload;
}

void CaseUploader::copyFirstArchive(const fs::path& uploadDir, const std::string& caseNo) const {
    const fs::path download = env_.store.caseFolder(caseNo) / kDownloadFolder;
    try {
        // The first archive came from the server, which may spell its name otherwise.
        fs::path source = findServerFile(download, UploadFolder::kFirstArchiveName);
        // If no file is found under the server's spelling, the case-number archive in the download
        // folder is tried; when neither exists, nothing is copied.
        if (source.empty()) source = download / (caseNo + ".zip");
        if (isFile(source)) copyFileReplacing(source, uploadDir / UploadFolder::kFirstArchiveName);
    } catch (const std::exception&) {
        // The first archive only helps the server; the case goes without it.
    }
}

bool CaseUploader::withinSizeLimit(const fs::path& archive, const std::string& caseNo) {
    const std::string& limitText = env_.params.maxUploadSize;
    int limit = 0;
    // A limit that is not a whole number stops the run by exception rather than letting the case
    // through.
    if (!ParseWholeNumber(limitText, limit)) throw ServerParameterError("MAX_UPLOAD_SIZE", limitText);
    const auto size = static_cast<long long>(fs::file_size(archive));
    // For example, a limit of 20 allows up to 20971520 bytes, so a 25000000-byte archive is
    // refused and reported as 23.842 MB.
    if (size <= static_cast<long long>(limit) * kMegabyte) return true;
    char megabytes[64];
    std::snprintf(megabytes, sizeof megabytes, "%.3f", static_cast<double>(size) / kMegabyte);
    std::string text = GetMsg("%s目前上傳檔案大小為%.3fMB，已超過%sMB，無法上傳");
    // The megabytes are already formatted to three decimals and passed as text, so the template's
    // %.3f becomes a %s to take them.
    if (const size_t at = text.find("%.3f"); at != std::string::npos) text.replace(at, 4, "%s");
    prompts_.showMessage(FormatMsg(text, {caseNo, std::string(megabytes), limitText}));
    return false;
}

bool CaseUploader::UploadCase(const fs::path& uploadDir, const std::string& caseNo) {
    // This check is repeated because UploadCase is public and can be called without runCases.
    if (hasNothingToSend(uploadDir)) {
        prompts_.showMessage(FormatMsg(GetMsg(kWithoutPagesText), {caseNo}));
        return false;
    }
    // upload_ keeps this case's fields for the FTP notice posted after the archive is stored.
    upload_ = buildFields(uploadDir, caseNo);
    // For an external ESCAN case, the archive first received from the server is put into the
    // upload folder before zipping.
    if (env_.props.mode == ScanMode::Escan && env_.props.isExternal == "Y") copyFirstArchive(uploadDir, caseNo);

    UploadFolder::zipCaseFiles(uploadDir, uploadDir, UploadFolder::kArchiveName);
    const fs::path archive = uploadDir / UploadFolder::kArchiveName;
    // A case leaves the store only whole: every listed page must be in the archive.
    const std::vector<std::string> missing = UploadFolder::pagesMissingFromArchive(uploadDir, archive);
    if (!missing.empty()) {
        const UploadFolder folder(env_.store, env_.lookup, env_.tables);
        std::string names;
        for (const std::string& page : missing)
            names += (names.empty() ? "" : ", ") + folder.storePageOf(caseNo, uploadDir, page);
        prompts_.showMessage(FormatMsg(
            GetMsg("案件(%s)缺少影像檔(%s),無法上傳,請重新進入本作業,仍缺少時請洽系統管理員"), {caseNo, names}));
        return false;
    }
    // The size is checked only once the archive is known to be whole, and before the server is
    // asked for transfer data.
    if (!withinSizeLimit(archive, caseNo)) return false;

    // The server decides for each case whether it goes over HTTP, over FTP or not at all, and its
    // FTP folder also goes into the upload fields.
    if (!RequestCaseFtpsInfo(env_.session, transfer_, caseNo, "upload", env_.props.userUnit)) {
        prompts_.showMessage(GetMsg("取案件上傳資訊失敗!!") + env_.session.lastError);
        return false;
    }
    upload_.ftpImagePath = transfer_.ftpImagePath;

    // The mark is written before any byte leaves, so a crash during the send, or after the server
    // took the case, leaves it for the next run to see; NothingToSend writes no mark.
    if (transfer_.transferMode == TransferInfo::Http || transfer_.transferMode == TransferInfo::Ftp)
        noteSending(caseNo);
    bool sent = false;
    switch (transfer_.transferMode) {
        case TransferInfo::Http:
            sent = uploadOverHttp(archive, caseNo);
            break;
        case TransferInfo::Ftp:
            sent = uploadOverFtp(archive, caseNo);
            break;
        default:
            sent = true;  // the server needs nothing of this case
            break;
    }
    if (!sent) return false;

    if (env_.props.mode == ScanMode::Escan && !SendUseCaseInfo(env_.store.caseFolder(caseNo))) return false;
    // The local case is removed only after the transfer and, in ESCAN, the old-case reports have
    // all succeeded; any earlier false keeps the case along with its sending mark.
    removeSentCase(caseNo);
    return true;
}

bool CaseUploader::uploadOverHttp(const fs::path& archive, const std::string& caseNo) {
    ServerSession& s = env_.session;
    ui_.showBusy(true, caseNo + GetMsg("資料上傳中(Http),請稍候"));
    s.memo.clear();
    if (!support::HttpUploadFile(s.client, s.url, kCaseUploadService, upload_.fields(), "file", archive, s.rewrite,
                                 s.memo)) {
        const support::THttpError& e = support::LastHttpError;
        prompts_.showMessage(std::to_string(e.Code) + " " + e.Text + ".");
        return false;
    }
    // A first line of "1" is the server's refusal, with its reason on the following lines.
    if (s.memo.line(0) == "1") {
        prompts_.showMessage(ServerReason(s.memo, 1) + "。");
        return false;
    }
    // Any login page the system knows means the login has expired.
    if (ReplyHoldsTag(s.memo, kCaseLoginPageTag) || ReplyHoldsTag(s.memo, kLoginPageTag)) {
        prompts_.showMessage(GetMsg("閒置過久或被登出,請重新登入"));
        return false;
    }
    // A web page (an error page sent with status 200) is no acceptance either.
    if (ReplyIsHtmlPage(s.memo)) {
        prompts_.showMessage(FirstNonBlankLine(s.memo));
        return false;
    }
    // Silence is not acceptance: the case stays until the server answers.
    if (s.memo.lineCount() == 0) {
        prompts_.showMessage(FormatMsg(GetMsg("上傳案件(%s)時,伺服器沒有回覆,案件保留於本機"), {caseNo}));
        return false;
    }
    // Any other non-empty reply counts as acceptance.
    return true;
}

bool CaseUploader::uploadOverFtp(const fs::path& archive, const std::string& caseNo) {
    ui_.showBusy(true, caseNo + GetMsg("資料上傳中(Ftp),請稍候"));
    // This case's connection data go into the FTP library's shared settings before connecting.
    SetupFtpsClient(transfer_, env_.ftpLog);
    bool connected = false;
    if (!transfer_.hasConnectionData()) {
        // Without connection data no connection is tried, and the library's last error is set so
        // that the message below gives a reason.
        support::FtpLastError = GetMsg("伺服器未提供Ftp連線資料");
    } else {
        connected = support::FtpConnect();
    }
    if (!connected) {
        prompts_.showMessage(FormatMsg("無法連上Ftp主機,錯誤原因:%s", {support::FtpLastError}));
        support::FtpDisconnect();
        return false;
    }
    const bool stored = support::FtpUpload(transfer_.ftpImagePath, caseNo + ".zip", archive, env_.ftpLog);
    // The connection is closed whether or not the file was stored.
    support::FtpDisconnect();
    if (!stored) {
        prompts_.showMessage(
            FormatMsg(GetMsg("上傳案件(%s)時,發生錯誤,錯誤原因:%s"), {caseNo, support::FtpLastMessage}));
        return false;
    }
    // Storing the archive is not enough: the upload fields are then posted to the case-upload
    // service so that the server registers the case.
    if (!NotifyCaseUploaded(upload_)) {
        prompts_.showMessage(FormatMsg(GetMsg("通知案件(%s)Ftp上傳完成時,發生錯誤!!"), {caseNo}) +
                             env_.session.lastError);
        return false;
    }
    return true;
}

bool CaseUploader::NotifyCaseUploaded(const UploadFields& upload) {
    ServerSession& s = env_.session;
    s.memo.clear();
    if (!support::HttpPostMultipart(s.client, s.url + kCaseUploadService, upload.fields(), s.rewrite, s.memo)) {
        s.lastError = TransportErrorText(",");
        return false;
    }
    // Status "0" succeeds unless the reply is the login page, which means the session has expired;
    // any other first line is a refusal.
    if (s.memo.line(0) == "0") {
        if (!ReplyHoldsTag(s.memo, kLoginPageTag)) return true;
        s.lastError = LoginExpiredText();
        return false;
    }
    s.lastError = RefusalText(s.memo);
    return false;
}

// The old-case entries are tab-separated in the control's properties; an old case is reported only
// when its folder holds both the use-case list and the ini file, and the ini file is what gets
// uploaded.
bool CaseUploader::SendUseCaseInfo(const fs::path& caseFolder) {
    ServerSession& s = env_.session;
    for (const std::string& entry : support::SplitToNewList("\t", env_.props.oldCaseInfo)) {
        const std::vector<OldCaseInfo> parsed = parseOldCaseInfo(entry);
        if (parsed.empty()) {
            // An entry too short to report from: a case that used that old case
            // must not leave the store without its report.
            const std::vector<std::string> f = support::SplitToNewList("@#,", entry);
            // The entry's first field is taken as the old case number; an entry whose first field
            // is not a downloadable name, or whose folder lacks either file, is skipped.
            if (f.empty() || !isDownloadedName(f[0])) continue;
            const fs::path oldFolder = usedOldCaseFolder(caseFolder, f[0]);
            if (!isFile(oldFolder / kUseCaseDatFile) || !isFile(oldFolder / kUseCaseIniFile)) continue;
            s.lastError = GetMsg("錯誤原因:") + "the old case entry has fewer than six fields.";
            prompts_.showMessage(FormatMsg(GetMsg("傳送舊件編號(%s)檔案時,網路發生錯誤!!"), {f[0]}) + s.lastError);
            return false;
        }
        const OldCaseInfo& old = parsed.front();
        if (!isDownloadedName(old.caseNo)) continue;  // no folder can bear it, so it was never used
        const fs::path oldFolder = usedOldCaseFolder(caseFolder, old.caseNo);
        const fs::path ini = oldFolder / kUseCaseIniFile;
        if (!isFile(oldFolder / kUseCaseDatFile) || !isFile(ini)) continue;
        const support::HttpFields fields = {
            {"data", support::UrlEncodeUtf8(old.data)}, {"verify", old.verify}, {"other_case_no", old.caseNo}};
        s.memo.clear();
        const bool ok =
            support::HttpUploadFile(s.client, s.url, kUseOtherService, fields, "file", ini, s.rewrite, s.memo);
        std::string reason;
        ReplyRules rules;
        rules.anyFirstLineButOneSucceeds = true;
        rules.codeSeparator = " ";
        // Even a success passes only with a non-empty reply; on a failure, the reason is stored as
        // the session's last error and shown, and no later entry is sent.
        if (CheckReply(ok, s.memo, reason, rules) == ReplyStatus::Success) {
            if (s.memo.lineCount() > 0) continue;
            // An empty reply does not say the server took the report.
            reason = UnexpectedReplyText(s.memo);
        }
        s.lastError = reason;
        prompts_.showMessage(FormatMsg(GetMsg("傳送舊件編號(%s)檔案時,網路發生錯誤!!"), {old.caseNo}) + reason);
        return false;
    }
    return true;
}

void CaseUploader::noteSending(const std::string& caseNo) {
    const fs::path mark = env_.store.caseFolder(caseNo) / kSendingFile;
    // An existing mark is left untouched, so it still stands for the first unconfirmed send, and
    // only the log learns of the repeat.
    if (isFile(mark)) {
        ui_.log("case " + caseNo +
                " is sent again: an earlier send of it was not confirmed (refused, failed or cut "
                "short by a crash after the server took it), so the back office may receive it twice");
        return;
    }
    env_.store.writeList(mark, {caseNo});
}

bool CaseUploader::wasSentBefore(const std::string& caseNo) const {
    return isFile(env_.store.caseFolder(caseNo) / kSendingFile);
}

bool CaseUploader::hasNothingToSend(const fs::path& uploadDir) const {
    // Attached files travel with the case as its pages do.
    auto listsNothing = [this](const fs::path& list) {
        const std::vector<std::string> lines = env_.store.readList(list);
        // A list with no lines, or with only blank lines, lists nothing, because all_of holds on
        // an empty range.
        return std::all_of(lines.begin(), lines.end(), [](const std::string& l) { return l.empty(); });
    };
    // Both lists must be empty, so a case with attached files but no pages is still sent.
    return listsNothing(uploadDir / kContextFile) && listsNothing(uploadDir / kAttContextFile);
}

void CaseUploader::removeSentCase(const std::string& caseNo) { CaseRemoval(env_.store).remove(caseNo); }

}  // namespace dokarscan::control
