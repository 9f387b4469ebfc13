/*
 * Plays back a folder's images as a scanner's batches. listPages turns the folder into (file,
 * page) pairs, and open checks the folder and loads its fault script. dialogOptions and
 * applyDialogOptions leave a folder and a page limit, which the next startBatch uses and then
 * resets. nextPage, transferOutcome and morePages then walk pages_ through next_, with the pauses,
 * refusals, cancels, failures and early close requests the fault script sets.
 */
#include "platform/twain/VirtualSource.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "imaging/GraphicFormats.h"
#include "support/MessageLookup.h"
#include "support/StringHelpers.h"

namespace dokarscan::platform::twain {

namespace fs = std::filesystem;

VirtualSource::VirtualSource(const TW_IDENTITY& identity, fs::path folder)
    : DataSource(identity), folder_(std::move(folder)) {}

std::vector<std::pair<fs::path, int>> VirtualSource::listPages(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that cannot be read leaves the iterator at its end, so the result is an empty list
    // rather than an exception.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file(ec)) continue;
        // Extensions are compared upper-cased, so page.tif and PAGE.TIF both count.
        const std::string ext = support::AsciiUpper(e.path().extension().string());
        if (ext == ".TIF" || ext == ".TIFF" || ext == ".PNG" || ext == ".BMP") files.push_back(e.path());
    }
    // Sorting the full paths gives file-name order, e.g. a.tif before b.png.
    std::sort(files.begin(), files.end());
    std::vector<std::pair<fs::path, int>> pages;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        // A file whose page count comes back as zero or less still plays as one page; a three-page
        // TIFF f gives (f,1), (f,2), (f,3).
        const int count = std::max(1, imaging::PageCountOfStream(in, f));
        for (int p = 1; p <= count; ++p) pages.emplace_back(f, p);
    }
    return pages;
}

bool VirtualSource::open() {
    std::error_code ec;
    // A missing folder fails with TWCC_NODS before any fault script is read.
    if (!fs::is_directory(folder_, ec)) {
        setCondition(TWCC_NODS);
        return false;
    }
    faults_ = FaultScript::load(folder_);
    if (faults_.openRefused) {
        setCondition(TWCC_BUMMER);
        return false;
    }
    return true;
}

SourceOptions VirtualSource::dialogOptions() {
    // Each time the dialog is offered, the batch settings go back to the source's own folder and
    // no limit until applyDialogOptions changes them.
    playFolder_ = folder_;
    pageLimit_ = 0;
    SourceOption folder;
    folder.name = "folder";
    folder.title = support::GetMsg("影像資料夾");
    folder.kind = SourceOption::Kind::Text;
    folder.text = folder_.string();
    SourceOption pages;
    pages.name = "pages";
    pages.title = support::GetMsg("頁數");
    pages.kind = SourceOption::Kind::Number;
    // The offered count is kept so applyDialogOptions can tell whether the operator changed it.
    offeredPages_ = static_cast<int>(listPages(folder_).size());
    pages.value = offeredPages_;
    pages.min = 0;
    pages.max = 9999;
    return {folder, pages};
}

void VirtualSource::applyDialogOptions(const SourceOptions& options) {
    for (const SourceOption& o : options) {
        if (o.name == "folder" && !o.text.empty()) playFolder_ = o.text;
        // The count left as offered plays every page (of another folder too).
        if (o.name == "pages" && static_cast<int>(o.value) != offeredPages_)
            pageLimit_ = std::max(0, static_cast<int>(o.value));
        // A count of zero or less means no pages (-1) and overrides the limit set above; e.g. with
        // 12 offered, entering 5 gives 5, leaving 12 gives 0 (every page), and entering 0 gives
        // -1.
        if (o.name == "pages" && o.value <= 0) pageLimit_ = -1;
    }
}

bool VirtualSource::startBatch(TW_UINT16& notice) {
    // The folder is listed again for each batch, so files added since the dialog are played too.
    pages_ = listPages(playFolder_.empty() ? folder_ : playFolder_);
    if (pageLimit_ > 0 && pages_.size() > static_cast<std::size_t>(pageLimit_))
        pages_.resize(static_cast<std::size_t>(pageLimit_));
    if (pageLimit_ < 0) pages_.clear();
    // The dialog's choices hold for this batch only; the next batch starts from the source's
    // folder with every page.
    playFolder_.clear();
    pageLimit_ = 0;
    next_ = 0;
    // Image-info refusals are counted afresh for each batch.
    infoRefusalsLeft_ = faults_.imageInfoRefusals;
    // A source closed before its first page, or with nothing to play, asks to be closed.
    notice = (faults_.closeAfter == 0 || pages_.empty()) ? MSG_CLOSEDSREQ : MSG_XFERREADY;
    return true;
}

bool VirtualSource::refusesImageInfo() {
    // E.g. with two scripted refusals, the first two calls answer true and every later one false
    // until the next batch.
    if (infoRefusalsLeft_ <= 0) return false;
    --infoRefusalsLeft_;
    return true;
}

std::optional<imaging::Page> VirtualSource::nextPage() {
    if (next_ >= pages_.size()) return std::nullopt;
    const auto& [file, page] = pages_[next_++];
    // A slow scanner keeps the caller waiting as a real one does.
    // The operator may stop it meanwhile.
    const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(faults_.paceMs);
    constexpr auto kSlice = std::chrono::milliseconds(10);
    // The wait is cut into 10 ms slices so a stop is noticed quickly; with paceMs 25 it sleeps 10,
    // 10, then 5 ms, and the min keeps the last slice from passing due.
    while (faults_.paceMs > 0 && std::chrono::steady_clock::now() < due) {
        if (stopAsked()) return std::nullopt;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(kSlice, due - std::chrono::steady_clock::now()));
    }
    try {
        auto g = imaging::LoadGraphicFile(file, page);
        // The loaded graphic is copied out as a plain Page.
        return imaging::Page(static_cast<const imaging::Page&>(*g));
    } catch (const std::exception&) {
        setCondition(TWCC_OPERATIONERROR);
        return std::nullopt;
    }
}

DataSource::Outcome VirtualSource::transferOutcome(int index) {
    // An index that is both cancelAt and failAt gives Cancel, because Cancel is checked first.
    if (index == faults_.cancelAt) return Outcome::Cancel;
    if (index == faults_.failAt) return Outcome::Failure;
    return Outcome::Done;
}

bool VirtualSource::morePages(int transferred, TW_UINT16& notice) {
    // E.g. with closeAfter 3, the source asks to be closed after the third transfer even with
    // pages left; closeAfter 0 is handled in startBatch instead.
    if (faults_.closeAfter > 0 && transferred >= faults_.closeAfter) {
        notice = MSG_CLOSEDSREQ;
        return false;
    }
    return next_ < pages_.size();
}

}  // namespace dokarscan::platform::twain
