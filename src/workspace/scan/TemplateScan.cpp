/*
 * Scans a form template and sends it to the server, in one order: the scan state is aimed at the
 * template folder, an identifier is asked for and checked, one acquisition appends every page into
 * "<formId>.tif", and a JPEG of page 1 is made and uploaded with it. The busy panel is shown at
 * the start and hidden on every way out. The folder, the server session and the list of
 * identifiers that already have templates come from the control's state.
 */
#include "workspace/scan/TemplateScan.h"

#include <algorithm>
#include <system_error>

#include "control/properties/ControlState.h"
#include "control/server/ReplyConventions.h"
#include "control/store/FormLookup.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "platform/ui/PromptService.h"
#include "support/FormatMsg.h"
#include "support/HttpClient.h"
#include "support/MessageLookup.h"
#include "support/PartFile.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/scan/ScanState.h"
#include "workspace/scan/TemplateScanUi.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using platform::ui::PromptService;
using support::FormatMsg;
using support::GetMsg;

TemplateScan::TemplateScan(control::ControlState& state, const control::FormLookup& lookup, PromptService& prompts,
                           TemplateScanUi& ui)
    : s_(state), lookup_(lookup), prompts_(prompts), ui_(ui) {}

void TemplateScan::SampleScanBtnClick(ScanState& scan) {
    // Template kind makes the pipeline append each page to one file; appending "" gives docPath
    // its trailing separator.
    scan.kind = ScanKind::Template;
    ui_.prepareViewers();
    scan.pageCount = 0;
    scan.docPath = s_.sampleDir / "";
    scan.caseNo.clear();
    ui_.setBusy(true, GetMsg("範本掃描中,請稍候"));
    const std::string formId = askFormId();
    // Empty means cancelled or a replacement declined; the work panels were not disabled yet.
    if (formId.empty()) {
        ui_.setBusy(false, {});
        return;
    }
    if (!canNameTemplate(formId)) {
        ui_.setWorkPanelsEnabled(true);
        ui_.setBusy(false, {});
        return;
    }
    if (!scanPages(scan, formId)) {
        ui_.setBusy(false, {});
        return;
    }
    sendScanned(formId);
    ui_.setBusy(false, {});
}

std::string TemplateScan::askFormId() {
    std::string formId =
        support::AsciiUpper(prompts_.inputBox(GetMsg("範本檔掃瞄輸入畫面"), GetMsg("請輸入文件編號"), ""));
    const auto& known = s_.sampleFormIdList;
    // Only a known identifier asks; any answer but Yes returns empty, as if nothing was typed.
    if (!formId.empty() && std::find(known.begin(), known.end(), formId) != known.end() &&
        prompts_.confirmWithoutIcon(formId + GetMsg("已有範本,是否取代?")) != PromptService::Answer::Yes)
        return {};
    return formId;
}

bool TemplateScan::canNameTemplate(const std::string& formId) {
    // The identifier names the template files: it must be one plain file name part.
    if (!support::isPlainComponent(formId) || !lookup_.isFormValid(formId, false, 0)) {
        prompts_.showMessage(FormatMsg(GetMsg("FormID:%s尚未註冊"), {formId}));
        return false;
    }
    // The identifier with ".tif" (or ".jpg") must fit one file name, or no
    // page could be filed: so must the part file each is first written to.
    if (formId.size() + 4 + support::PartFile::kNameSuffixBytes > kMaxFileNameBytes) {
        prompts_.showMessage(FormatMsg(GetMsg("FormID:%s過長,無法存成範本檔"), {formId}));
        return false;
    }
    return true;
}

bool TemplateScan::scanPages(ScanState& scan, const std::string& formId) {
    scan.pageFile = formId + ".tif";
    const fs::path tif = s_.sampleDir / scan.pageFile;
    ui_.setWorkPanelsEnabled(false);
    int pages = 0;
    try {
        // An escaping exception leaves pages at 0, so the scan counts as failed.
        pages = ui_.acquire(scan);
    } catch (const std::exception& e) {
        // The scan reports its own faults; one that escapes it is still told.
        ui_.setWorkPanelsEnabled(true);
        prompts_.showMessage(GetMsg("掃瞄過程發生錯誤:") + e.what());
    }
    std::error_code ec;
    // The error_code form turns a failed check into false instead of an exception.
    return pages != 0 && fs::is_regular_file(tif, ec);
}

void TemplateScan::sendScanned(const std::string& formId) {
    ui_.setBusy(true, GetMsg("範本傳送中,請稍候"));
    try {
        // A JPEG failure stops before either file is uploaded.
        makeJpeg(s_.sampleDir / (formId + ".tif"));
    } catch (const std::exception& e) {
        // A local failure, not the network's: nothing has been sent.
        prompts_.showMessage(GetMsg("範本JPG檔製作失敗,範本未傳送:") + e.what());
        return;
    }
    try {
        // A false result was already told by sendFile, so only success gets a message here.
        if (sendTemplate(formId)) prompts_.showMessage(GetMsg("傳送完成"));
    } catch (const std::exception& e) {
        prompts_.showMessage(GetMsg("傳送範本檔案時,網路發生錯誤!!") + e.what());
    }
}

fs::path TemplateScan::makeJpeg(const fs::path& tif) {
    // Only page 1 is loaded; the JPEG goes beside the TIFF with the extension replaced.
    auto page = imaging::LoadGraphicFile(tif, 1);
    imaging::TrueColorImage(*page);
    fs::path jpg = tif;
    jpg.replace_extension(".jpg");
    auto out = imaging::CreateGraphicForExtension(".jpg");
    out->Assign(*page);
    out->SaveToFile(jpg);
    return jpg;
}

bool TemplateScan::sendFile(const fs::path& file, const std::string& prefix) {
    control::ServerSession& session = s_.session;
    // A field list: a `data` value holding "&" goes whole.
    const support::HttpFields fields = {{"data", s_.props.data},
                                        {"verify", s_.props.verify},
                                        {"work_no", s_.props.workNo},
                                        {"file_name", file.filename().string()}};
    const bool ok = support::HttpUploadFile(session.client, session.url, kSampleService, fields, "file", file,
                                            session.rewrite, session.memo);
    // The upload's result and session.memo are judged by CheckReply with these rules.
    control::ReplyRules rules;
    rules.codeSeparator = " ";
    rules.anyFirstLineButOneSucceeds = true;
    std::string why;
    const control::ReplyStatus status = control::CheckReply(ok, session.memo, why, rules);
    if (status == control::ReplyStatus::Success) return true;
    // lastError keeps the reason without the ")" that a transport failure adds to the shown text.
    session.lastError = why;
    if (status == control::ReplyStatus::TransportFailure) why += ")";
    prompts_.showMessage(prefix + why);
    return false;
}

bool TemplateScan::sendTemplate(const std::string& formId) {
    const fs::path tif = s_.sampleDir / (formId + ".tif");
    const fs::path jpg = s_.sampleDir / (formId + ".jpg");
    if (!sendFile(tif, GetMsg("傳送範本檔案時,網路發生錯誤!!"))) return false;
    std::error_code ec;
    // A JPEG that is missing, or whose presence cannot be checked, is skipped without failing the
    // send.
    if (fs::exists(jpg, ec) && !sendFile(jpg, GetMsg("傳送範本檔案(JPG)時,網路發生錯誤!!"))) return false;
    // A second template for the same form in this session asks before it replaces the first.
    auto& known = s_.sampleFormIdList;
    // Recorded only after both uploads succeeded, and never twice.
    if (std::find(known.begin(), known.end(), formId) == known.end()) known.push_back(formId);
    return true;
}

}  // namespace dokarscan::workspace
