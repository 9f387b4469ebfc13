/*
 * Checks a case's upload folder against the server's rules before upload. CheckCaseBeforeUpload
 * resets the per-case state and removes old results. runRules then reads the folder's context list
 * and runs, where the mode allows, the page-count and related-document rules, the valid-form rule,
 * the maximum-page rule and an optional CheckFormSettings callback. Blocking failures fail the
 * check and keep their records, and the others keep only their reason as a memo. Both are written
 * in one call at the end, also when a rule throws.
 */
#include "workspace/check/CaseCheck.h"

#include <algorithm>

#include "control/server/FormIdentifiers.h"
#include "control/server/ServerParameters.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseParts.h"
#include "control/store/FileDigest.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFields.h"
#include "control/transfer/UploadFolder.h"
#include "support/CommaText.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "workspace/check/CaseCheckError.h"
#include "workspace/check/CheckResultFiles.h"
#include "workspace/check/CheckRules.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using control::formCodeOfFile;
using support::FormatMsg;
using support::GetMsg;
using support::ListContains;

namespace {

// Rule numbers as CheckRules knows them; runs() asks whether a rule applies in the current mode.
enum Rule { kDocPages = 1, kDependent = 2, kExclusive = 3, kValidForm = 9, kMaxPages = 10 };

// A server value the check must read as a whole number.
int wholeNumber(const std::string& text, const std::string& what) {
    int n = 0;
    // A value that does not parse stops the check with a CaseCheckError naming the field and the
    // text.
    if (!control::ParseWholeNumber(text, n))
        throw CaseCheckError(FormatMsg(GetMsg("%s不是整數(%s),無法檢核"), {what, text}));
    return n;
}

}  // namespace

CaseCheck::CaseCheck(const control::ControlState& state, const control::CaseParts& parts, const CheckRules& rules,
                     const std::vector<std::string>& reSizeExistImgList, Log log)
    : state_(state), parts_(parts), rules_(rules), reSizeExistImgList_(reSizeExistImgList), log_(std::move(log)) {}

fs::path CaseCheck::uploadDirOf(const std::string& caseNo) const {
    return parts_.store.caseFolder(caseNo) / control::UploadFolder::kFolderName;
}

void CaseCheck::log(const support::LogText& text) const {
    // Logging is optional; with no log function the text is dropped.
    if (log_) log_(text);
}

void CaseCheck::progress(const std::string& page) const {
    if (OnProgress) OnProgress(caseNo_, page);
}

bool CaseCheck::runs(int rule) const { return rules_.runs(rule, state_.props.mode.text()); }

std::vector<std::string> CaseCheck::uploadList(const std::string& caseNo, const char* name) const {
    const fs::path file = uploadDirOf(caseNo) / name;
    if (!control::isFile(file)) throw CaseCheckError(FormatMsg(GetMsg("上傳資料夾缺少%s,無法檢核"), {name}));
    return control::readListFile(file);
}

bool CaseCheck::onServer(const fs::path& uploadDir, const std::string& page) const {
    return parts_.lookup.isExistingServerImage(uploadDir / page);
}

bool CaseCheck::resizedOnServer(const fs::path& uploadDir, const std::string& page) const {
    // A page counts as on the server in another size when its MD5 is in reSizeExistImgList_. An
    // empty list or a missing file gives false without hashing.
    if (reSizeExistImgList_.empty() || !control::isFile(uploadDir / page)) return false;
    return ListContains(reSizeExistImgList_, control::GetFileMD5(uploadDir / page));
}

bool CaseCheck::leftOutAsServerPage(const fs::path& uploadDir, const std::string& page) const {
    // Only warehouse category "N" leaves server pages out; otherwise every page is checked.
    return state_.props.whCategory == "N" && (onServer(uploadDir, page) || resizedOnServer(uploadDir, page));
}

void CaseCheck::recordFailure(int rule, CheckRecord record) {
    const CheckRuleInfo& r = rules_.rule(rule);
    // Blocking rules keep the whole record and fail the check; other rules keep only the reason
    // text as a memo line.
    record.Ingnore = r.Ignorable;
    record.Del = false;
    if (r.Blocking) {
        blocking_.push_back(std::move(record));
        passed_ = false;
    } else {
        memo_.push_back(std::move(record.Reason));
    }
}

void CaseCheck::recordMessage(int rule, std::initializer_list<support::FormatArg> args, const std::string& before) {
    // The document rules' failures carry no page fields.
    CheckRecord r;
    // The `before` text leads the formatted rule message, as checkDocPages does with the document
    // number.
    r.Reason = before + FormatMsg(rules_.rule(rule).Message, args);
    recordFailure(rule, std::move(r));
}

void CaseCheck::writeResults() {
    // Moved out and cleared first, so a second call writes nothing held from before.
    std::vector<CheckRecord> blocking = std::move(blocking_);
    std::vector<std::string> memo = std::move(memo_);
    blocking_.clear();
    memo_.clear();
    CheckResultFiles::AddCheckResults(caseFolder_, blocking, memo);
}

bool CaseCheck::CheckCaseBeforeUpload(const std::string& caseNo) {
    // Every per-case field is reset here, so one CaseCheck can check cases one after another.
    passed_ = true;
    caseFolder_ = parts_.store.caseFolder(caseNo);
    caseNo_ = caseNo;
    progress("");
    // Old results are removed before the rules run, so what is written afterwards belongs to this
    // check.
    CheckResultFiles::removeForNewCheck(caseFolder_);
    omrFiles_.clear();
    blocking_.clear();
    memo_.clear();
    // The failures are kept until the check ends, then written at once; those
    // found before a rule could not be judged are written too.
    try {
        runRules(caseNo);
    } catch (...) {
        writeResults();
        throw;
    }
    writeResults();
    return passed_;
}

void CaseCheck::runRules(const std::string& caseNo) {
    const fs::path u = uploadDirOf(caseNo);
    // A missing context list throws CaseCheckError here, before any rule has run.
    const std::vector<std::string> context = uploadList(caseNo, control::kContextFile);
    const std::string mainForm = control::FindMainFormOfCase(context, parts_.lookup);
    log(" " + state_.props.modeName + " " + caseNo + " MainFormID=" + mainForm);
    // Without a main form, the page-count, dependent and exclusive document rules are all skipped.
    if (!mainForm.empty()) {
        BuildDocVersionList(u);
        log(support::LogText::lines(" " + caseNo + " DocNo_VerinCase.Text=", docVersions_));
        if (runs(kDocPages)) checkDocPages(caseNo);
        checkRelatedDocs(caseNo, mainForm);
    }
    checkValidForms(caseNo);
    log(support::LogText::lines("最大頁數A段 " + caseNo + " OMRFileList.Text=", omrFiles_));
    BuildOmrFileList(caseNo);
    if (runs(kMaxPages)) checkMaxPages(caseNo);
    // A false from the callback fails the check without a record from this class.
    if (CheckFormSettings && !CheckFormSettings(*this, caseNo)) passed_ = false;
}

void CaseCheck::BuildDocVersionList(const fs::path& uploadDir) {
    docVersions_.clear();
    for (const std::string& page : control::readListFile(uploadDir / control::kContextFile)) {
        // Entries are "docNo_version", each once in first-seen order. Pages without a form code,
        // and in category "N" pages already on the server, are left out.
        if (leftOutAsServerPage(uploadDir, page)) continue;
        const std::string fc = formCodeOfFile(page);
        if (fc.empty()) continue;
        const std::string entry = parts_.lookup.docNoOfForm(fc) + "_" + control::docVersionOfForm(fc);
        if (!ListContains(docVersions_, entry)) docVersions_.push_back(entry);
    }
}

int CaseCheck::GetDocFormPages(const std::string& docNo, const std::string& version) const {
    control::SelectedRow row;
    if (!control::SelectTableRow(state_.tables.docInf, "FORM_PAGES", row, 0, docNo + "," + version,
                                 "DOC_NO,DOC_VERSION"))
        return 0;
    const std::string value = control::GetSelectedValue(row, "FORM_PAGES");
    // No row or an empty value gives 0, which checkDocPages takes as nothing to check.
    if (value.empty()) return 0;
    return wholeNumber(value, "FORM_PAGES " + docNo + "_" + version);
}

int CaseCheck::CheckCaseDocNoPage(const std::string& caseNo, const std::string& docNo, const std::string& version,
                                  int formPages) const {
    const fs::path u = uploadDirOf(caseNo);
    const std::vector<std::string> pages = uploadList(caseNo, control::kContextFile);
    const std::vector<std::string> folders = uploadList(caseNo, control::kDocDirFile);
    // Stricter than leftOutAsServerPage: both warehouse fields must match, and pages on the server
    // only in another size still count.
    const bool skipServerPages = state_.props.whCategory == "N" && state_.props.isInWh == "Y";
    int count = 0;
    std::string copyNo;  // the first numbered copy met; only it counts
    // Each part "01" up to the form's page count is counted at most once, by the first matching
    // page. Example: 3 form pages with only parts 01 and 03 present give 2.
    for (int k = 1; k <= formPages; ++k) {
        const std::string part = control::zeroPad(k, 2);
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string& page = pages[i];
            if (skipServerPages && onServer(u, page)) continue;
            const std::string folder = i < folders.size() ? folders[i] : std::string();
            // For a folder longer than eight characters that names the document, the text in its
            // parentheses is the copy. copyNo takes the first such text while it is still empty. A
            // page of another copy ends the search for this part before its own form is compared.
            if (folder.size() > 8 && folder.find(docNo) != std::string::npos) {
                const size_t open = folder.find('('), close = folder.find(')', open == std::string::npos ? 0 : open);
                const std::string n = open != std::string::npos && close != std::string::npos
                                          ? folder.substr(open + 1, close - open - 1)
                                          : std::string();
                if (copyNo.empty()) copyNo = n;
                if (n != copyNo) break;
            }
            const std::string fc = formCodeOfFile(page);
            const std::string line = "CheckCaseDocNoPage caseno=" + caseNo + "," + version + "," +
                                     control::docVersionOfForm(fc) + "," + docNo + "," + parts_.lookup.docNoOfForm(fc) +
                                     "," + part + "," + control::formPartOfCode(fc);
            log(line);
            if (control::docVersionOfForm(fc) == version && parts_.lookup.docNoOfForm(fc) == docNo &&
                control::formPartOfCode(fc) == part) {
                ++count;
                log(line);
                break;
            }
        }
    }
    return count;
}

void CaseCheck::checkDocPages(const std::string& caseNo) {
    for (const std::string& entry : docVersions_) {
        const size_t bar = entry.find('_');
        const std::string d = entry.substr(0, bar);
        const std::string v = bar == std::string::npos ? std::string() : entry.substr(bar + 1);
        const int f = GetDocFormPages(d, v);
        const int n = CheckCaseDocNoPage(caseNo, d, v, f);
        log(caseNo + ",MainDocNo=" + d + ",MainVersion=" + v + ",MainFormPage=" + std::to_string(f) +
            ",CaseFormPage=" + std::to_string(n));
        // Example: a document of 4 form pages with parts 01, 02 and 04 present records a failure
        // with 4 and 3, led by the document number.
        if (f > 0 && n != f) recordMessage(kDocPages, {f, n}, d);
    }
}

bool CaseCheck::CaseHasDoc(const std::string& caseNo, const std::string& docNo) const {
    for (const std::string& page : uploadList(caseNo, control::kContextFile)) {
        const std::string fc = formCodeOfFile(page);
        if (!fc.empty() && parts_.lookup.docNoOfForm(fc) == docNo) return true;
    }
    return false;
}

// A document counts as stored on the server when the upload folder holds
// pages of it and every one of them is a page the server already has.
bool CaseCheck::docStoredOnServer(const std::string& caseNo, const std::string& docNo) const {
    const fs::path u = uploadDirOf(caseNo);
    bool any = false;
    for (const std::string& page : uploadList(caseNo, control::kContextFile)) {
        const std::string fc = formCodeOfFile(page);
        if (fc.empty() || parts_.lookup.docNoOfForm(fc) != docNo) continue;
        // One page that is neither on the server nor there in another size decides false.
        if (!onServer(u, page) && !resizedOnServer(u, page)) return false;
        any = true;
    }
    return any;
}

void CaseCheck::checkRelatedDocs(const std::string& caseNo, const std::string& mainForm) {
    const std::string d = parts_.lookup.docNoOfForm(mainForm);
    const std::string v = control::docVersionOfForm(mainForm);
    control::SelectedRow row;
    std::vector<std::string> dependent, exclusive;
    // The row is looked up by the main form's document number and version. With no row, both lists
    // stay empty and neither rule records anything.
    if (control::SelectTableRow(state_.tables.dmFormInf, "DEPE_FORM_ID,MUTEX_FORM_ID", row, 0, d + "," + v,
                                "MAIN_FORM_ID,DOC_VERSION")) {
        dependent = support::SplitCommaText(control::GetSelectedValue(row, "DEPE_FORM_ID"));
        exclusive = support::SplitCommaText(control::GetSelectedValue(row, "MUTEX_FORM_ID"));
    }
    // A dependent document of the case is in the upload folder, stored on the
    // server or not, so CaseHasDoc already excuses the stored ones.
    if (runs(kDependent))
        for (const std::string& doc : dependent)
            if (!doc.empty() && !CaseHasDoc(caseNo, doc))
                recordMessage(kDependent, {parts_.lookup.getDocName(caseNo, doc)});
    // An exclusive document present in the case fails unless, in category "N", all its pages are
    // already on the server.
    if (runs(kExclusive))
        for (const std::string& doc : exclusive)
            if (!doc.empty() && CaseHasDoc(caseNo, doc) &&
                !(state_.props.whCategory == "N" && docStoredOnServer(caseNo, doc)))
                recordMessage(kExclusive, {parts_.lookup.getDocName(caseNo, doc)});
}

void CaseCheck::checkValidForms(const std::string& caseNo) {
    const fs::path u = uploadDirOf(caseNo);
    for (const std::string& page : uploadList(caseNo, control::kContextFile)) {
        progress(page);
        const std::string fc = formCodeOfFile(page);
        // Judged per page, so each page of an invalid form records its own failure; the case's
        // custom form IDs are accepted.
        if (runs(kValidForm) && !parts_.lookup.isFormValid(fc, true, 0) && !parts_.customDocs.isCustomFormId(u, fc))
            recordMessage(kValidForm, {parts_.lookup.getFormName(caseNo, fc)});
    }
}

void CaseCheck::BuildOmrFileList(const std::string& caseNo) {
    const fs::path u = uploadDirOf(caseNo);
    for (const std::string& page : uploadList(caseNo, control::kContextFile)) {
        progress(page);
        const bool server = onServer(u, page), resized = resizedOnServer(u, page);
        log(page + " ISExistImg=" + (server ? "True" : "False"));
        log(page + " reSizeExistImgList=" + (resized ? "True" : "False"));
        // One page per form code is kept: the first one not left out as a server page. Pages
        // without a form code are each kept and later skipped by checkMaxPages.
        if (state_.props.whCategory == "N" && (server || resized)) continue;
        const std::string fc = formCodeOfFile(page);
        const bool formListed = !fc.empty() && std::any_of(omrFiles_.begin(), omrFiles_.end(),
                                                           [&](const auto& p) { return formCodeOfFile(p) == fc; });
        if (!formListed) omrFiles_.push_back(page);
    }
}

int CaseCheck::GetFormMaxPage(const std::string& formCode) const {
    control::SelectedRow row;
    if (!control::SelectTableRow(state_.tables.formInf, "T1.MAX_PAGE", row, 0, formCode, "T1.FORM_ID")) return 0;
    const std::string value = control::GetSelectedValue(row, "T1.MAX_PAGE");
    // No row gives 0 and turns the rule off for that form; an empty limit counts as 9999.
    if (value.empty()) return 9999;
    return wholeNumber(value, "T1.MAX_PAGE " + formCode);
}

int CaseCheck::CountUploadFormPages(const std::string& caseNo, const std::string& formCode) const {
    const fs::path u = uploadDirOf(caseNo);
    int n = 0;
    for (const std::string& page : uploadList(caseNo, control::kContextFile)) {
        if (formCodeOfFile(page) != formCode) continue;
        // Pages that are on the server only in another size are still counted here.
        if (state_.props.whCategory == "N" && onServer(u, page)) continue;
        ++n;
    }
    return n;
}

void CaseCheck::checkMaxPages(const std::string& caseNo) {
    log(support::LogText::lines("最大頁數B段 " + caseNo + " OMRFileList.Text=", omrFiles_));
    // The whole rule is skipped when the mode name equals the language text for "異動件".
    if (state_.props.modeName == GetMsg("異動件")) return;
    const fs::path u = uploadDirOf(caseNo);
    for (const std::string& page : omrFiles_) {
        if (state_.props.whCategory == "N" && onServer(u, page)) continue;
        const std::string fc = formCodeOfFile(page);
        if (fc.empty()) continue;
        const int most = GetFormMaxPage(fc);
        // Example: a limit of 2 with three pages of the form not on the server records the form
        // name and 2.
        if (most > 0 && CountUploadFormPages(caseNo, fc) > most)
            recordMessage(kMaxPages, {parts_.lookup.getFormName(caseNo, fc), most});
    }
}

}  // namespace dokarscan::workspace
