/*
 * Imports image files as scanned pages. importFile checks the file size, counts pages by signature
 * and checks each page's header size before importPage loads, deskews, reads barcodes, turns and,
 * for a double-width sheet, splits it. Each half is filed either into a case found from its
 * barcodes (fileCaseHalf, with openCase starting a case for a root import) or into the given
 * form's document folder (fileFormHalf). Both write under a pending name and commit through
 * PageCommit. state_ and firstPageCounter_ are reset per file and shared by these steps, which may
 * change the current case. The first page that fails ends the import, keeping what was written.
 */
#include "workspace/import/FileImport.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "control/server/FormIdentifiers.h"
#include "control/store/CaseParts.h"
#include "control/store/CaseRemoval.h"
#include "control/store/PageCommit.h"
#include "control/store/PendingPageNames.h"
#include "imaging/BarcodeReader.h"
#include "imaging/DeskewTransform.h"
#include "imaging/GraphicFormats.h"
#include "imaging/ImageUtilities.h"
#include "imaging/PageFaultWords.h"
#include "imaging/TJpegGraphic.h"
#include "imaging/TTiffGraphic.h"
#include "support/FolderHelpers.h"
#include "support/FormatMsg.h"
#include "support/MessageLookup.h"
#include "support/PathGuard.h"
#include "support/StringHelpers.h"
#include "workspace/import/FileImportUi.h"
#include "workspace/scan/FilingCompression.h"
#include "workspace/scan/FreePageName.h"

namespace dokarscan::workspace {

namespace fs = std::filesystem;
using imaging::Page;
using imaging::PixelFormat;
using imaging::TTiffCompression;
using support::FormatMsg;
using support::GetMsg;

namespace {

// Only the form id length and the file compression are passed on to the pipeline.
PipelineSettings pipelineSettingsFor(const FileImportSettings& s) {
    PipelineSettings p;
    p.formIdLen = s.filing.formIdLen;
    p.fileCompression = s.fileCompression;
    return p;
}

// Formats one number into a 64-byte buffer; snprintf cuts off anything longer.
std::string fixed(double value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

FileImport::FileImport(control::CaseParts& parts, FileImportUi& ui, FileImportSettings settings)
    : parts_(parts),
      ui_(ui),
      settings_(std::move(settings)),
      filing_(state_, parts.store, parts.lookup, parts.ops, parts.scope, settings_.filing),
      pipeline_(state_, filing_, parts.lookup, pipelineSettingsFor(settings_)) {}

std::int32_t FileImport::fileSizeLimitKb() const {
    // Zero means unset and gives the default limit.
    return settings_.fileSizeLimitKb == 0 ? kDefaultFileSizeLimitKb : settings_.fileSizeLimitKb;
}

std::string FileImport::sizeRefusal(std::uintmax_t fileSize) const {
    // A negative limit is taken as 0, which refuses every non-empty file; a limit of 2048 KB
    // allows up to 2,097,152 bytes.
    const auto limit = static_cast<std::uintmax_t>(std::max<std::int32_t>(fileSizeLimitKb(), 0)) * 1024u;
    if (fileSize <= limit) return {};
    // The text comes from the language file: its printf placeholders are
    // filled with numbers formatted here, never handed to printf.
    std::string text = GetMsg("目前檔案大小為 %.3f MB,已超過單一檔案匯入限制%1.f MB");
    // Each four-character placeholder becomes "%s" for FormatMsg. For example, a 3,145,728-byte
    // file against 2048 KB reads "3.000" MB over a limit of "2" MB.
    for (const char* placeholder : {"%.3f", "%1.f"})
        if (const size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, 4, "%s");
    return FormatMsg(text, {fixed(static_cast<double>(fileSize) / 1048576.0, "%.3f"),
                            fixed(static_cast<double>(fileSizeLimitKb()) / 1024.0, "%.0f")});
}

int FileImport::filePageCount(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(FormatMsg(GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    // By the signature alone: nothing is decoded before each page's size is checked.
    if (imaging::SignatureFormat(in).empty())
        throw std::runtime_error(FormatMsg(GetMsg("無法辨識的影像檔:%s"), {file.filename().string()}));
    // The page count is read from the same stream once the signature is known.
    return imaging::PageCountOfStream(in, file);
}

std::string FileImport::pageSizeRefusal(int width, int height) {
    // The area is computed in long long, so two large sides cannot overflow int before they are
    // compared.
    const bool fits =
        width <= kMaxPageSide && height <= kMaxPageSide && static_cast<long long>(width) * height <= kMaxPagePixels;
    if (fits) return {};
    return FormatMsg(GetMsg("影像過大(%s像素),超過可加入的頁面大小(A3 600dpi)"),
                     {std::to_string(width) + "x" + std::to_string(height)});
}

void FileImport::checkPageSize(const fs::path& file, int page) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(FormatMsg(GetMsg("無法開啟檔案\"%s\""), {file.string()}));
    const auto size = imaging::PageSizeOfStream(in, file, page);
    if (const std::string refusal = pageSizeRefusal(size.width, size.height); !refusal.empty())
        throw std::runtime_error(refusal);
}

std::string FileImport::stopMessage(const FileImportResult& result) {
    // Without an error there is no message, even when no page was written.
    if (result.error.empty()) return {};
    // The sentence, then what stopped the import on a line of its own.
    if (result.written.empty()) return GetMsg("檔案加入失敗") + "\n" + result.error;
    return FormatMsg(GetMsg("已加入%d頁,其餘頁面未加入"), {static_cast<int>(result.written.size())}) + "\n" +
           result.error;
}

void FileImport::readBarcodes(const Page& page) {
    // The barcode info is cleared first, so a page without barcodes never keeps the previous
    // page's results.
    state_.barcodeInfo = imaging::TQtxBarcodeinf{};
    if (page.format() == PixelFormat::Bw1) {
        imaging::ReadPageBarcodes(page, state_.barcodeInfo);
        return;
    }
    // Pages that are not black and white are read on a converted copy; the page itself keeps its
    // format.
    Page bw = page;
    imaging::ToBlackWhite(bw);
    imaging::ReadPageBarcodes(bw, state_.barcodeInfo);
}

int FileImport::firstTurnAngle(bool formLengthOnly) const {
    const auto& info = state_.barcodeInfo;
    // The angle comes from the first turned barcode; with formLengthOnly, only texts of the form
    // id length count, so with formIdLen 8 a 10-character barcode is skipped. 0 means no turn.
    for (int i = 0; i < info.Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (info.Angles[k] == 0) continue;
        if (formLengthOnly && static_cast<int>(info.Texts[k].size()) != settings_.filing.formIdLen) continue;
        return info.Angles[k];
    }
    return 0;
}

FileImportResult FileImport::importFile(const fs::path& file, ImportTarget target, const std::string& curCaseNo,
                                        const std::string& curDocDir, const std::string& curFormId) {
    FileImportResult result;
    // All scan state starts over for each file; the case number begins as the one shown and may
    // change as pages open cases.
    state_ = ScanState{};
    state_.caseNo = curCaseNo;
    result.caseNo = curCaseNo;
    firstPageCounter_ = 0;
    try {
        // file_size throws when the file is missing; the outer catch turns that into the result's
        // error.
        const std::string refusal = sizeRefusal(fs::file_size(file));
        if (!refusal.empty()) {
            result.sizeRefused = true;
            ui_.showMessage(refusal);
            return result;
        }
        // The case number is checked except for a root import, where openCase may take the case
        // from the pages' barcodes.
        if (target != ImportTarget::Root) support::requirePlainComponent(curCaseNo, "案件編號");
        if (target == ImportTarget::Form) support::requirePlainComponent(curDocDir, "文件資料夾");
        result.pageCount = filePageCount(file);
        for (int k = 1; k <= result.pageCount; ++k) {
            ui_.setBusyText(FormatMsg(GetMsg("檔案加入中,請稍候(%d/%d)"), {k, result.pageCount}));
            try {
                // The size is read from the page's header: a page no scanner
                // makes is refused before its pixels cost memory and time.
                checkPageSize(file, k);
                importPage(file, k, target, result, curDocDir, curFormId);
            } catch (const std::exception& e) {
                // The fault is rethrown with its page number, so the outer catch stops the whole
                // import at this page.
                throw std::runtime_error(FormatMsg(GetMsg("第%d頁:"), {k}) + imaging::PageFaultWords(e, file));
            }
        }
    } catch (const std::exception& e) {
        // The first page that cannot be filed ends the import.
        result.error = e.what();
    }
    // The case reported is the one the last page went into, even when the import stopped on an
    // error.
    result.caseNo = state_.caseNo;
    return result;
}

void FileImport::importPage(const fs::path& file, int page, ImportTarget target, FileImportResult& result,
                            const std::string& curDocDir, const std::string& curFormId) {
    // Only the requested page is decoded; it is deskewed before barcodes are read, so their angles
    // are measured on the straightened sheet.
    Page sheet = *imaging::LoadGraphicFile(file, page);
    imaging::DeskewImage(sheet);
    readBarcodes(sheet);
    if (const int angle = firstTurnAngle(true)) imaging::RotateImage(sheet, angle);
    // A double-width sheet: the right half first.
    std::vector<Page> halves;
    // halves[0] keeps the right half and halves[1] the left: with w = 5000, the first keeps
    // columns from 2500 on and the second those before 2500.
    if (pipeline_.ShouldSplitPage(sheet)) {
        const int w = sheet.width(), h = sheet.height();
        // The copy is pushed before the move, so both entries start as the whole sheet.
        halves.push_back(sheet);
        halves.push_back(std::move(sheet));
        imaging::CropImage(halves[0], {w / 2, 0, w, h});
        imaging::CropImage(halves[1], {0, 0, w / 2, h});
    } else {
        halves.push_back(std::move(sheet));
    }
    for (Page& half : halves) {
        if (target == ImportTarget::Form)
            fileFormHalf(half, curDocDir, curFormId, result);
        else
            fileCaseHalf(half, target == ImportTarget::Root, result);
    }
}

std::string FileImport::docDirFor(const std::string& formId) {
    auto& lookup = parts_.lookup;
    auto& ops = parts_.ops;
    std::string docNo = lookup.docNoOfForm(formId);
    // A form without a document number is filed into the attachments folder.
    if (docNo.empty()) return settings_.filing.attachDir;
    std::string docDir = ops.findDocDir(state_.caseNo, docNo);
    // In a supplementary e-scan, a folder of the document that still has room is chosen instead.
    if (settings_.filing.mode == control::ScanMode::Escan && settings_.filing.modeName == GetMsg("補件掃描"))
        docDir = ops.findDocDirWithRoom(state_.caseNo, docNo);
    // An undivided document always uses its document number as its folder name.
    if (!lookup.isDocDivided(docNo)) return docNo;
    // A divided document gets a new, uniquely named folder when none was found, or when this is a
    // part "01" form and the found folder already holds pages.
    if (docDir.empty() || (control::formPartOfCode(formId) == "01" && ops.getDocPageCount(state_.caseNo, docDir) > 0))
        return ops.makeUniqueDirName(parts_.store.caseFolder(state_.caseNo), docNo);
    return docDir;
}

void FileImport::fileCaseHalf(Page& half, bool root, FileImportResult& result) {
    auto& store = parts_.store;
    // Barcodes are read again on each half, since a split sheet's halves each carry their own.
    readBarcodes(half);
    if (const int angle = firstTurnAngle(true)) imaging::RotateImage(half, angle);
    const std::string formId = filing_.GetFormIDBarcode();
    if (root) openCase(formId);
    const fs::path caseFolder = store.caseFolder(state_.caseNo);
    // The case and the document's folder, listed before a page goes into them.
    fs::create_directories(caseFolder);
    const std::string docDir = docDirFor(formId);
    const fs::path docFolder = store.docFolder(state_.caseNo, docDir);
    fs::create_directories(docFolder);
    // Listed by the list, not by whether the folder exists: a folder a crash
    // left unlisted is listed now, before a page goes into it.
    if (docDir != settings_.filing.attachDir &&
        !support::ListContains(store.readList(store.caseDocNoFile(state_.caseNo)), docDir))
        store.editCaseDocList('A', 0, "1", docDir, state_.caseNo);
    store.saveCaseIndex(caseFolder);
    // As in a scan, the case is listed before a page goes into it.
    if (root && firstPageCounter_ == 0 && !support::ListContains(store.readList(store.caseListFile()), state_.caseNo)) {
        store.editCaseList('A', 0, state_.caseNo);
        ui_.addCaseNode(state_.caseNo);
        ui_.processEvents();
    }
    // Grey, palette and colour pages stay JPEG files.
    if (half.format() == PixelFormat::Palette8) imaging::GrayImage(half);
    const bool jpeg = half.format() == PixelFormat::Grey8 || half.format() == PixelFormat::Rgb24;
    const auto name =
        FreePageName::choose(store.readList(store.contextFile(state_.caseNo, docDir)), formId, jpeg ? ".jpg" : ".tif");
    if (!name.ok()) throw std::runtime_error(name.refusal);
    // The half is written under a pending name and then committed under its chosen name.
    writeHalf(half, control::pendingPagePath(docFolder, name.name), false);
    control::PageCommit(store).commit(state_.caseNo, docDir, name.name);
    result.written.push_back(docFolder / name.name);
    // Counts the pages filed into the current case; openCase sets it back to 0 when it starts a
    // case.
    ++firstPageCounter_;
}

void FileImport::openCase(const std::string& formId) {
    auto& store = parts_.store;
    bool opened = false;
    // A form that opens cases in this scan mode starts a new case from its case number barcode and
    // clears the viewers.
    if (parts_.lookup.isFormInScanMode(formId)) {
        firstPageCounter_ = 0;
        ui_.clearViewers();
        state_.caseNo = filing_.GetCaseNoBarcode();
        opened = true;
    }
    // With no case number from barcodes or from the caller, a new unassigned number is drawn; when
    // none is left, the page fails and the import stops.
    if (state_.caseNo.empty()) {
        if (!store.newUnassignedCaseNo(state_.caseNo)) {
            state_.caseNo.clear();
            throw std::runtime_error(GetMsg("未配號案件編號已用完,此頁未存檔"));
        }
        firstPageCounter_ = 0;
        opened = true;
    }
    const fs::path caseFolder = store.caseFolder(state_.caseNo);
    std::error_code ec;
    // Off the list before the folder goes, so a crash leaves it whole or gone.
    if (opened && fs::exists(caseFolder, ec)) control::CaseRemoval(store).remove(state_.caseNo);
}

void FileImport::fileFormHalf(Page& half, const std::string& docDir, const std::string& formId,
                              FileImportResult& result) {
    auto& store = parts_.store;
    const fs::path docFolder = store.docFolder(state_.caseNo, docDir);
    // The name is chosen before the page is processed, so a document with no free name refuses the
    // page without reading barcodes; form pages are always TIFF.
    const auto name = FreePageName::choose(store.readList(store.contextFile(state_.caseNo, docDir)), formId, ".tif");
    if (!name.ok()) throw std::runtime_error(name.refusal);
    readBarcodes(half);
    // Any turned barcode counts here, not only those of the form id length.
    if (const int angle = firstTurnAngle(false)) imaging::RotateImage(half, angle);
    if (half.format() == PixelFormat::Palette8) imaging::GrayImage(half);
    fs::create_directories(docFolder);
    writeHalf(half, control::pendingPagePath(docFolder, name.name), true);
    control::PageCommit(store).commit(state_.caseNo, docDir, name.name);
    result.written.push_back(docFolder / name.name);
}

void FileImport::writeHalf(Page& half, const fs::path& target, bool formNode) const {
    // The extension chosen by the filing step decides whether the page is written as JPEG or TIFF.
    if (target.extension() == ".jpg") {
        imaging::TJpegGraphic jpeg;
        jpeg.Assign(half);
        jpeg.Quality = kJpegFileQuality;
        jpeg.SaveToFile(target);
        return;
    }
    // Each page is a file of its own: the name is new, so nothing is appended to.
    imaging::TTiffGraphic tiff;
    tiff.Assign(half);
    // The last argument differs by target: PackBits for a form page, LZW for a case page.
    setFilingCompression(tiff, settings_.fileCompression,
                         formNode ? TTiffCompression::tcPackBits : TTiffCompression::tcLzw);
    tiff.SaveToFile(target);
}

}  // namespace dokarscan::workspace
