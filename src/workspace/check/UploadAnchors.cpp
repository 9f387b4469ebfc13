/*
 * Fits the upload copies of anchored forms to their registered size. CheckUploadAnchors walks the
 * pages of the upload folder's context list. For each page, CheckPageAnchor looks up the form's
 * size and anchor kind, loads page 1 and finds the marks on a black-and-white copy. It then sizes
 * the page; when the sizing yields a message, it rewrites the file and appends a line to the
 * resize list. The marks of the last page measured stay in marks_ for the case check to read.
 * searchOf repeats CheckPageAnchor's early decisions without loading the page.
 */
#include "workspace/check/UploadAnchors.h"

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseFileNames.h"
#include "control/store/CaseParts.h"
#include "control/store/FileDigest.h"
#include "control/store/ListFile.h"
#include "control/store/StoreFiles.h"
#include "control/transfer/UploadFolder.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PageFaultWords.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"
#include "support/TimeHelpers.h"
#include "workspace/check/CaseCheckError.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using support::ListContains;

UploadAnchors::UploadAnchors(const control::ControlState& state, const control::CaseParts& parts,
                             std::vector<std::string>& reSizeExistImgList, const support::Clock& clock)
    : state_(state), parts_(parts), reSizeExistImgList_(reSizeExistImgList), clock_(clock) {}

// Callers uppercase the code first; an unknown or empty code leaves kind as the caller set it, so
// GetFormAnchorKind keeps its "NONE" default and formFit keeps its empty kind and returns false.
void UploadAnchors::AnchorCodeToKind(const std::string& code, std::string& kind) {
    if (code == "0") kind = "NONE";
    if (code == "1") kind = "ANCHOR";
    if (code == "2") kind = "FRAME";
}

std::string UploadAnchors::GetFormAnchorKind(const std::string& formCode) const {
    std::string kind = "NONE";
    control::SelectedRow row;
    if (control::SelectTableRow(state_.tables.formInf, "T1.ANCHOR", row, 0, formCode, "T1.FORM_ID"))
        AnchorCodeToKind(support::AsciiUpper(control::GetSelectedValue(row, "T1.ANCHOR")), kind);
    return kind;
}

void UploadAnchors::resetPoints() { marks_.topLeft = marks_.topRight = marks_.bottomLeft = {}; }

// The form code is taken from the page's file name; a page fits only with a known ANCHOR or FRAME
// kind and both a height and a width in the form table.
bool UploadAnchors::formFit(const std::string& page, std::string& kind, std::string& height, std::string& width) const {
    const std::string formCode = control::formCodeOfFile(page);
    if (formCode.empty()) return false;
    control::SelectedRow row;
    if (!control::SelectTableRow(state_.tables.formInf, "T1.FORM_HEIGHT,T1.FORM_WIDTH,T1.ANCHOR", row, 0, formCode,
                                 "T1.FORM_ID"))
        return false;
    height = control::GetSelectedValue(row, "T1.FORM_HEIGHT");
    width = control::GetSelectedValue(row, "T1.FORM_WIDTH");
    AnchorCodeToKind(support::AsciiUpper(control::GetSelectedValue(row, "T1.ANCHOR")), kind);
    return (kind == "ANCHOR" || kind == "FRAME") && !height.empty() && !width.empty();
}

UploadAnchors::PageSearch UploadAnchors::searchOf(const std::string& caseNo, const std::string& page) const {
    PageSearch search;
    std::string kind, height, width;
    if (!formFit(page, kind, height, width)) return search;
    const fs::path path = parts_.store.caseFolder(caseNo) / control::UploadFolder::kFolderName / page;
    if (!control::isFile(path)) return search;
    search.reads = true;
    // With whCategory "N", a page the server already holds is read but not searched, so kind stays
    // empty, just as CheckPageAnchor returns before FindAnchors for it.
    if (state_.props.whCategory == "N" && parts_.lookup.isExistingServerImage(path)) return search;
    search.kind = kind;
    return search;
}

void UploadAnchors::CheckPageAnchor(const std::string& caseNo, const std::string& page, bool fit) {
    // Points are cleared first, so a skipped page leaves (0,0) rather than the previous page's
    // marks.
    resetPoints();
    std::string kind, height, width;
    if (!formFit(page, kind, height, width)) return;

    const fs::path uploadDir = parts_.store.caseFolder(caseNo) / control::UploadFolder::kFolderName;
    const fs::path path = uploadDir / page;
    // The upload refuses a case whose listed page is missing, with its own message.
    if (!control::isFile(path)) return;
    std::unique_ptr<imaging::FileGraphic> graphic;
    try {
        graphic = imaging::LoadGraphicFile(path, 1);
    } catch (const std::exception& e) {
        // Thrown as CaseCheckError so that TransferCaseChecks turns it into a blocking record for
        // the case.
        throw CaseCheckError(support::FormatMsg(support::GetMsg("影像檔%s無法讀取:"), {page}) + "\n" +
                             imaging::PageFaultWords(e, path));
    }
    const bool onServer = parts_.lookup.isExistingServerImage(path);
    // A page the server already holds is not changed.
    if (state_.props.whCategory == "N" && onServer) return;

    // Marks are searched on a copy; graphic keeps the page's own pixel format for saving.
    imaging::Page bw = *graphic;
    if (bw.format() != imaging::PixelFormat::Bw1) imaging::ToBlackWhite(bw);
    imaging::FindAnchors(bw, kind, marks_);
    if (!fit) return;
    const std::string message =
        imaging::CheckFormSize(bw, marks_.topLeft, marks_.topRight, height, width, marks_.bottomLeft);
    // When the sizing left bw at another size, the original is scaled to the same size so the
    // saved file matches; the marks are then searched again so marks_ describes the fitted page.
    if (graphic->width() != bw.width() || graphic->height() != bw.height())
        imaging::ResizeImage(*graphic, bw.width(), bw.height());
    imaging::FindAnchors(bw, kind, marks_);
    // An empty message means nothing to record: the file is saved and the resize list extended
    // only when there is one.
    if (message.empty()) return;

    // A server page is noted only when the digest of the file before saving is not yet listed; the
    // digest added afterwards is that of the saved file.
    const bool noted = onServer && !ListContains(reSizeExistImgList_, control::GetFileMD5(path));
    graphic->SaveToFile(path);
    if (noted) reSizeExistImgList_.push_back(control::GetFileMD5(path));
    // One fixed date format, whatever the machine's locale: "yyyymmdd hh:mm:ss".
    std::vector<std::string> lines = control::readListFile(uploadDir / control::kResizeFile);
    // Each line holds the page name, a comma, the sizing message, a backspace as separator and the
    // time of fitting.
    lines.push_back(page + "," + message + "\b" + support::LogDateTime(clock_));
    control::writeListFile(uploadDir / control::kResizeFile, lines);
}

void UploadAnchors::CheckUploadAnchors(const std::string& caseNo) {
    const fs::path uploadDir = parts_.store.caseFolder(caseNo) / control::UploadFolder::kFolderName;
    // The anchor-error file goes before any page is walked, so none is left from an earlier run.
    control::removeFile(uploadDir / control::kAnchorErrorFile);
    for (const std::string& page : control::readListFile(uploadDir / control::kContextFile)) {
        // Progress is told before the page is fitted, so a page that throws has already been
        // shown.
        if (OnProgress) OnProgress(caseNo, page);
        CheckPageAnchor(caseNo, page);
    }
}

}  // namespace dokarscan::workspace
